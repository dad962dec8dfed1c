#pragma once
// Rootcore: the base of every named framework object (behaviours, machines, nodes).
#include <string>

class KxNamedObject {
public:
    KxNamedObject() = default;
    explicit KxNamedObject(const char* name) { setName(name); }
    virtual ~KxNamedObject() = default;
    KxNamedObject(const KxNamedObject&) = delete;
    KxNamedObject& operator=(const KxNamedObject&) = delete;

    // A null name is kept as the empty name.
    void setName(const char* name) { name_ = name ? name : ""; }
    // Never null; valid until the next setName.
    const char* getName() const { return name_.c_str(); }

private:
    std::string name_;
};
