/*
 * Holds two process-wide tables of named settings and saves them to text files or loads them back.
 * Each value keeps the type it was set with, and the Get overloads convert between bool, int,
 * float and numeric text where that makes sense. Reads go through find and writes through put,
 * which settles what a legal key is. Save turns entries into fields with lineOf and applyLine
 * reverses that, so the two must be changed together.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <variant>

#include "Internal.h"
#include "data/DataFile.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxInfo.h"

namespace {

using Value = std::variant<bool, int, float, std::string>;

// The transparent comparator lets find look up a string_view without building a string for each
// read.
struct Store {
    const char* name;
    std::map<std::string, Value, std::less<>> values;
    std::string file;
};

Store& storeOf(KxInfoStore s) {
    static Store stores[2] = {{"ConfigState", {}, {}}, {"GameState", {}, {}}};
    // Any selector other than GameState lands in the first store. The tables are created on first
    // use, so static initializers elsewhere may already call in.
    return stores[s == GameState ? 1 : 0];
}

const Value* find(KxInfoStore s, const char* key) {
    if (!key) return nullptr;
    const Store& st = storeOf(s);
    auto it = st.values.find(std::string_view(key));
    // The pointer leads into the map, so it holds until that key is erased or the store is
    // cleared.
    return it == st.values.end() ? nullptr : &it->second;
}

// Only plain decimal texts count as numbers: strtod alone would also take blanks, hex,
// "inf" and "nan", which no one writing a setting means as a number.
bool isPlainNumber(const std::string& text) {
    // A filter on characters alone: a text like "1-2" passes it and is left for the number reader
    // to judge.
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos;
}

// Gives the numeric meaning of a value. Text can fail here; the other three types convert without
// fail.
bool asDouble(const Value& v, double& out) {
    if (const bool* b = std::get_if<bool>(&v)) {
        out = *b ? 1.0 : 0.0;
    } else if (const int* i = std::get_if<int>(&v)) {
        out = *i;
    } else if (const float* f = std::get_if<float>(&v)) {
        out = *f;
    } else {
        const std::string& text = std::get<std::string>(v);
        return isPlainNumber(text) && kxdata::ReadDouble(text, out);
    }
    return true;
}

void put(KxInfoStore s, const char* key, Value value) {
    // An empty key is refused because applyLine rejects one, and a saved file containing it could
    // not be loaded again.
    if (!key || !*key) return;
    storeOf(s).values.insert_or_assign(std::string(key), std::move(value));
}

// The fields of one store line.
std::vector<std::string> lineOf(const std::string& key, const Value& v) {
    std::vector<std::string> fields{"set", key};
    if (const bool* b = std::get_if<bool>(&v)) {
        fields.insert(fields.end(), {"b", *b ? "1" : "0"});
    } else if (const int* i = std::get_if<int>(&v)) {
        fields.insert(fields.end(), {"i", std::to_string(*i)});
    } else if (const float* f = std::get_if<float>(&v)) {
        fields.insert(fields.end(), {"f", kxdata::FormatFloat(*f)});
    } else {
        // A line break cannot sit inside a field: each line of the text is a field of its own.
        fields.push_back("s");
        const std::string& text = std::get<std::string>(v);
        std::size_t start = 0;
        for (;;) {
            std::size_t end = text.find('\n', start);
            // Splitting keeps empty pieces, so nothing is lost: "a\n" becomes the fields "a" and
            // "", which applyLine joins back into "a\n".
            fields.push_back(text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return fields;
}

// One line of a store file into the store; false with what was expected.
bool applyLine(Store& st, const kxdata::Line& line, std::string& what) {
    const auto& f = line.fields;
    if (line.key() != "set") {
        what = "\"set\" instead of \"" + kxdata::Excerpt(line.key()) + "\"";
        return false;
    }
    if (f.size() < 2 || f[1].empty()) {
        what = "a key after set";
        return false;
    }
    if (f.size() < 3) {
        what = "a type letter (b, i, f or s) after the key";
        return false;
    }
    const std::string& type = f[2];
    if (type != "b" && type != "i" && type != "f" && type != "s") {
        what = "a type letter b, i, f or s instead of \"" + kxdata::Excerpt(type) + "\"";
        return false;
    }
    if (f.size() < 4) {
        what = "a value after the type";
        return false;
    }
    // Text alone may have further fields, since they are its later lines.
    if (type != "s" && f.size() > 4) {
        what = "nothing after the value";
        return false;
    }
    const std::string& text = f[3];
    Value value;
    if (type == "b") {
        if (text != "0" && text != "1") {
            what = "0 or 1 for a bool instead of \"" + kxdata::Excerpt(text) + "\"";
            return false;
        }
        value = text == "1";
    } else if (type == "i") {
        long n;
        // The bounds are those of int, which makes the narrowing cast below exact even where long
        // is wider.
        if (!kxdata::ReadInt(text, INT_MIN, INT_MAX, n)) {
            what = "an integer from -2147483648 to 2147483647 instead of \"" + kxdata::Excerpt(text) + "\"";
            return false;
        }
        value = static_cast<int>(n);
    } else if (type == "f") {
        float x;
        if (!kxdata::ReadFloat(text, x)) {
            what = "a finite float instead of \"" + kxdata::Excerpt(text) + "\"";
            return false;
        }
        value = x;
    } else {
        std::string joined = text;
        for (std::size_t i = 4; i < f.size(); ++i) joined += "\n" + f[i];
        value = std::move(joined);
    }
    st.values.insert_or_assign(f[1], std::move(value));
    return true;
}

}  // namespace

bool KxInfo::Get(KxInfoStore store, const char* key, bool& out) {
    const Value* v = find(store, key);
    if (!v) return false;
    if (const bool* b = std::get_if<bool>(v)) {
        out = *b;
        return true;
    }
    double d;
    if (!asDouble(*v, d)) return false;
    // Any number except 0 is true, so 0.5 is true as well. Text must be numeric: "1" works, while
    // "true" makes the call fail.
    out = d != 0.0;
    return true;
}

bool KxInfo::Get(KxInfoStore store, const char* key, int& out) {
    const Value* v = find(store, key);
    if (!v) return false;
    if (const int* i = std::get_if<int>(v)) {
        out = *i;
        return true;
    }
    double d;
    if (!asDouble(*v, d)) return false;
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    d = std::trunc(d);
    // Converting a double outside the range of int is undefined, so it is refused first. Written
    // as a negation, the test refuses NaN too.
    if (!(d >= INT_MIN && d <= INT_MAX)) return false;
    out = static_cast<int>(d);
    return true;
}

bool KxInfo::Get(KxInfoStore store, const char* key, float& out) {
    const Value* v = find(store, key);
    if (!v) return false;
    // Text takes its own path, which leaves bool, int and float for the conversion below. A large
    // int can lose its last digits there: 16777217 becomes 16777216.
    if (const std::string* text = std::get_if<std::string>(v))
        return isPlainNumber(*text) && kxdata::ReadFloat(*text, out);
    double d = 0.0;
    asDouble(*v, d);  // a bool, an int or a float always converts
    out = static_cast<float>(d);
    return true;
}

// Strict about the type: a number is not turned into text, and out keeps its content on failure.
bool KxInfo::Get(KxInfoStore store, const char* key, std::string& out) {
    const Value* v = find(store, key);
    const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
    if (!text) return false;
    out = *text;
    return true;
}

bool KxInfo::Get(KxInfoStore store, const char* key, char* out, std::size_t size) {
    if (!out || size == 0) return false;
    const Value* v = find(store, key);
    const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
    if (!text) return false;
    // Text too long for the buffer is cut to leave room for the terminator, and the call still
    // succeeds: "hello" in a buffer of 4 becomes "hel".
    const std::size_t n = std::min(text->size(), size - 1);
    std::memcpy(out, text->data(), n);
    out[n] = '\0';
    return true;
}

bool KxInfo::Has(KxInfoStore store, const char* key) { return find(store, key) != nullptr; }

void KxInfo::Set(KxInfoStore store, const char* key, bool value) { put(store, key, value); }
void KxInfo::Set(KxInfoStore store, const char* key, int value) { put(store, key, value); }

void KxInfo::Set(KxInfoStore store, const char* key, float value) {
    // A value that cannot be written would make the next load of the saved file fail.
    if (std::isfinite(value)) put(store, key, value);
}

void KxInfo::Set(KxInfoStore store, const char* key, double value) {
    // The range is checked before the cast, because a double beyond the limits of float has no
    // defined conversion. A refused value leaves the earlier one in place.
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max())
        put(store, key, static_cast<float>(value));
}

void KxInfo::Set(KxInfoStore store, const char* key, const char* value) {
    // A null text removes the key, whereas an empty text is stored as a value.
    if (!value) {
        Set(store, key);
        return;
    }
    put(store, key, std::string(value));
}

void KxInfo::Set(KxInfoStore store, const char* key, const std::string& value) { put(store, key, value); }

// The form without a value erases the key; an absent key is no error.
void KxInfo::Set(KxInfoStore store, const char* key) {
    if (!key) return;
    Store& st = storeOf(store);
    auto it = st.values.find(std::string_view(key));
    if (it != st.values.end()) st.values.erase(it);
}

bool KxInfo::Save(KxInfoStore store) {
    const Store& st = storeOf(store);
    // Each save says where it went and whether it got there.
    auto note = [&](bool ok) {
        // A dash stands for the file name when none has been set.
        kxinternal::NoteDevice("store", st.name, "save", (st.file.empty() ? "-" : st.file) + (ok ? " ok" : " failed"));
        return ok;
    };
    if (st.file.empty()) {
        KxPlatformMessage("%s: no file to save to", st.name);
        return note(false);
    }
    kxdata::Writer w;
    w.Comment(std::string(st.name) + ": set <key> <type b, i, f or s> <value>");
    // The map iterates in key order, so equal contents give the same lines in the same order.
    for (const auto& [key, value] : st.values) w.Add(lineOf(key, value));
    std::string error;
    if (!kxdata::SaveAtomically(st.file, w.Text(), error)) {
        KxPlatformFailure("%s: %s", st.name, error.c_str());
        return note(false);
    }
    return note(true);
}

// Merges the file into the store: keys it names are replaced and others stay, so call Clear first
// for a fresh start. Lines are applied as they are read, and those ahead of a bad line remain in
// effect when the call fails. The path is not remembered for Save; SetFile does that.
bool KxInfo::Load(KxInfoStore store, const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return false;
    Store& st = storeOf(store);
    for (const kxdata::Line& line : doc.Lines()) {
        std::string what;
        if (!applyLine(st, line, what)) {
            error = doc.Error(line, what);
            return false;
        }
    }
    return true;
}

void KxInfo::SetFile(KxInfoStore store, const std::string& path) { storeOf(store).file = path; }

const std::string& KxInfo::GetFile(KxInfoStore store) { return storeOf(store).file; }

// Empties the values and keeps the file path, so a later Save still has its target.
void KxInfo::Clear(KxInfoStore store) { storeOf(store).values.clear(); }

// Returns sorted copies, so the caller may change the store while going through them.
std::vector<std::string> KxInfo::Keys(KxInfoStore store) {
    std::vector<std::string> keys;
    for (const auto& entry : storeOf(store).values) keys.push_back(entry.first);
    return keys;
}
