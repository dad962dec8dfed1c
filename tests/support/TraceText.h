#pragma once
// A trace sink for tests: each record as one short line, so that a scenario's expected
// trace reads like the machine's life.
#include <string>
#include <vector>

#include "rootcore/KxTrace.h"

namespace testing_support {

struct TraceOptions {
    bool offered = false;  // "offer" lines are noisy; most tests leave them out
    bool guards = true;
    bool records = false;
    bool actor = false;  // prefix each line with the actor's instance name
};

class TraceText : public KxTraceSink {
public:
    explicit TraceText(TraceOptions o = {}) : options_(o) { previous_ = kxtrace::SetSink(this); }
    ~TraceText() override { kxtrace::SetSink(previous_); }
    void Record(const KxTraceRecord& r) override;
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    TraceOptions options_;
    KxTraceSink* previous_;
    std::vector<std::string> lines_;
};

}  // namespace testing_support
