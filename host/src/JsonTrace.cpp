/*
 * Turns trace records into JSON Lines on a C stream. While a JsonTrace exists it is the installed
 * trace sink: Record picks a kind name for the record, beginLine starts the line with the current
 * time, Members appends the fields, and endLine closes and writes it. WriteRaw takes the same path
 * for lines whose members the caller has already formatted. The line is built in line_, which is
 * reused from one record to the next, and the time is whatever SetTime stored last.
 */
#include "host/JsonTrace.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <string_view>

#include "data/DataFile.h"

namespace host {

namespace {
// Appends s as a JSON string literal (quotes included).
void appendJsonString(std::string& out, const char* s) {
    out += '"';
    const std::string_view text = s ? s : "";
    // For a"b the quote at index 1 flushes the a, sets plain to 2 and writes the escape; the last
    // flush then adds the b.
    std::size_t plain = 0;  // start of the run of bytes that go out as they are
    auto flush = [&](std::size_t end) {
        out.append(text.data() + plain, end - plain);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
        if (c >= 0x80) {
            // Names come from data files: a byte that is not UTF-8 becomes U+FFFD, so that
            // the trace stays valid JSON whatever the data holds.
            const std::size_t n = kxdata::Utf8Length(text, i);
            // Zero means no valid sequence starts here. Otherwise the loop's own ++i covers one of
            // the n bytes, so a two-byte character moves i by one here.
            if (n != 0) {
                i += n - 1;
                continue;
            }
            flush(i);
            out += "\\ufffd";
            plain = i + 1;
            continue;
        }
        flush(i);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    flush(text.size());
    out += '"';
}

// The members of a record, each after a comma but the first.
struct Members {
    std::string& out;
    bool first = true;
    // The key goes out without escaping, so it must be a plain name such as the literals Record
    // passes.
    void key(const char* k) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += k;
        out += "\":";
    }
    Members& str(const char* k, const char* v) {
        key(k);
        appendJsonString(out, v);
        return *this;
    }
    Members& num(const char* k, long v) {
        key(k);
        // A 64-bit long needs at most 20 characters with its sign, so to_chars cannot run out of
        // room.
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        out.append(buf, end);
        return *this;
    }
};
}  // namespace

std::string JsonString(const char* s) {
    std::string out;
    appendJsonString(out, s);
    return out;
}

JsonTrace::JsonTrace(std::FILE* out) : out_(out) {
    // The time text and the detail flag are set before the sink is installed, so a record that
    // arrives at once finds both ready.
    SetTime(0.0);
    SetDetailed(false);
    previous_ = kxtrace::SetSink(this);
}
JsonTrace::~JsonTrace() {
    // Puts back the sink that was there before, so nested traces must be destroyed in the reverse
    // order of their construction.
    kxtrace::SetSink(previous_);
    if (out_) std::fflush(out_);
}

// Formats the time once for all the lines that follow: 1.5 becomes 1.5000. snprintf returns the
// length it wanted, which for a huge value exceeds the buffer, hence the cap at 63.
void JsonTrace::SetTime(double t) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.4f", t);
    timeText_.assign(buf, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1) : 0);
}

// The start of a line: the time and the kind, with the comma before the members.
void JsonTrace::beginLine(const char* kind) {
    line_.assign("{\"t\":");
    line_ += timeText_;
    line_ += ",\"kind\":";
    appendJsonString(line_, kind);
}

void JsonTrace::endLine() {
    line_ += "}\n";
    // The result is not looked at here: a failed write stays in the stream's error flag, which the
    // stream's owner can test at the end.
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

// members must be finished JSON members without a leading comma, such as "updates":300, since they
// are copied in unescaped.
void JsonTrace::WriteRaw(const char* kind, const std::string& members) {
    if (!out_) return;
    beginLine(kind);
    if (!members.empty()) {
        line_ += ',';
        line_ += members;
    }
    endLine();
}

void JsonTrace::Record(const KxTraceRecord& r) {
    if (!out_) return;
    // Each kind written is listed here; any other is not written, and costs nothing.
    const char* kind = nullptr;
    bool device = false;
    switch (r.kind) {
    case KxTraceKind::Fired: kind = "state"; break;
    case KxTraceKind::Sent: kind = "send"; break;
    case KxTraceKind::Dropped: kind = "drop"; break;
    case KxTraceKind::NoBranch: kind = "nobranch"; break;
    case KxTraceKind::Message: {
        // The recorded devices, and where a run stands (spaces loaded, stores saved, its end).
        const std::string_view m = r.machine ? r.machine : "";
        device = m == "ui" || m == "sound" || m == "space" || m == "store" || m == "run";
        kind = device ? r.machine : "message";
        break;
    }
    case KxTraceKind::Attribute: kind = "attr"; break;
    case KxTraceKind::Skill: kind = "skill"; break;
    case KxTraceKind::RecordAdded: kind = "record"; break;
    case KxTraceKind::RecordRemoved: kind = "unrecord"; break;
    case KxTraceKind::Offered: kind = detailed_ ? "offer" : nullptr; break;
    case KxTraceKind::Guard: kind = detailed_ ? "guard" : nullptr; break;
    case KxTraceKind::Entered: kind = detailed_ ? "enter" : nullptr; break;
    case KxTraceKind::Left: kind = detailed_ ? "exit" : nullptr; break;
    }
    if (!kind) return;
    beginLine(kind);
    // This comma is written before any member, so each kind named above needs a case below that
    // adds at least one.
    line_ += ',';
    Members m{line_};
    switch (r.kind) {
    case KxTraceKind::Fired:
        m.str("actor", r.actor).str("machine", r.machine).str("from", r.from).str("to", r.to).num("code", r.code).num(
            "transitionKind", r.number);
        break;
    case KxTraceKind::Sent: m.str("from", r.from).str("to", r.to).num("code", r.code); break;
    case KxTraceKind::Dropped: m.num("code", r.code); break;
    case KxTraceKind::NoBranch:
        m.str("actor", r.actor).str("machine", r.machine).str("node", r.from).str("branch", r.text);
        break;
    case KxTraceKind::Message:
        if (device)
            m.str("name", r.from).str("op", r.to).str("text", r.text);
        else
            m.str("actor", r.actor).str("text", r.text);
        break;
    case KxTraceKind::Attribute: m.str("actor", r.actor).str("name", r.from).str("value", r.text); break;
    case KxTraceKind::Skill:
        m.str("actor", r.actor).str("name", r.from).str("event", r.text).num("mode", r.number);
        break;
    case KxTraceKind::RecordAdded:
    case KxTraceKind::RecordRemoved: m.str("actor", r.actor).str("machine", r.machine); break;
    case KxTraceKind::Offered:
        m.str("actor", r.actor).str("machine", r.machine).str("state", r.to).num("code", r.code);
        break;
    case KxTraceKind::Guard:
        m.str("actor", r.actor).str("machine", r.machine).str("from", r.from).str("to", r.to).num("code", r.code).num(
            "answer", r.number);
        break;
    case KxTraceKind::Entered:
        m.str("actor", r.actor).str("machine", r.machine).str("node", r.to).num("code", r.code);
        break;
    case KxTraceKind::Left:
        m.str("actor", r.actor).str("machine", r.machine).str("node", r.from).num("code", r.code);
        break;
    }
    endLine();
}

}  // namespace host
