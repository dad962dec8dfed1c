#include "host/JsonTrace.h"

#include <cinttypes>
#include <string_view>

#include "data/DataFile.h"

namespace host {

std::string JsonString(const char* s) {
    std::string out = "\"";
    const std::string_view text = s ? s : "";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Names come from data files: a byte that is not UTF-8 becomes U+FFFD, so that
            // the trace stays valid JSON whatever the data holds.
            const std::size_t n = kxdata::Utf8Length(text, i);
            if (n == 0) {
                out += "\\ufffd";
            } else {
                out.append(text.substr(i, n));
                i += n - 1;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

JsonTrace::JsonTrace(std::FILE* out) : out_(out) {
    SetDetailed(false);
    previous_ = kxtrace::SetSink(this);
}
JsonTrace::~JsonTrace() {
    kxtrace::SetSink(previous_);
    if (out_) std::fflush(out_);
}

void JsonTrace::WriteRaw(const char* kind, const std::string& members) {
    if (!out_) return;
    std::fprintf(out_, "{\"t\":%.4f,\"kind\":%s%s%s}\n", time_, JsonString(kind).c_str(), members.empty() ? "" : ",",
                 members.c_str());
}

void JsonTrace::Record(const KxTraceRecord& r) {
    auto str = [](const char* key, const char* v) { return std::string("\"") + key + "\":" + JsonString(v); };
    auto num = [](const char* key, long v) { return std::string("\"") + key + "\":" + std::to_string(v); };
    const std::string actor = str("actor", r.actor);
    switch (r.kind) {
    case KxTraceKind::Fired:
        WriteRaw("state", actor + "," + str("machine", r.machine) + "," + str("from", r.from) + "," + str("to", r.to) +
                              "," + num("code", r.code) + "," + num("transitionKind", r.number));
        break;
    case KxTraceKind::Sent:
        WriteRaw("send", str("from", r.from) + "," + str("to", r.to) + "," + num("code", r.code));
        break;
    case KxTraceKind::Dropped: WriteRaw("drop", num("code", r.code)); break;
    case KxTraceKind::NoBranch:
        WriteRaw("nobranch", actor + "," + str("machine", r.machine) + "," + str("node", r.from) + "," +
                                 str("branch", r.text));
        break;
    case KxTraceKind::Message:
        // The recorded devices, and where a run stands (spaces loaded, stores saved, its end).
        if (r.machine && (std::string_view(r.machine) == "ui" || std::string_view(r.machine) == "sound" ||
                          std::string_view(r.machine) == "space" || std::string_view(r.machine) == "store" ||
                          std::string_view(r.machine) == "run"))
            WriteRaw(r.machine, str("name", r.from) + "," + str("op", r.to) + "," + str("text", r.text));
        else
            WriteRaw("message", actor + "," + str("text", r.text));
        break;
    case KxTraceKind::Attribute:
        WriteRaw("attr", actor + "," + str("name", r.from) + "," + str("value", r.text));
        break;
    case KxTraceKind::Skill:
        WriteRaw("skill", actor + "," + str("name", r.from) + "," + str("event", r.text) + "," + num("mode", r.number));
        break;
    case KxTraceKind::RecordAdded:
    case KxTraceKind::RecordRemoved:
        WriteRaw(r.kind == KxTraceKind::RecordAdded ? "record" : "unrecord", actor + "," + str("machine", r.machine));
        break;
    case KxTraceKind::Offered:
        if (detailed_) WriteRaw("offer", actor + "," + str("machine", r.machine) + "," + str("state", r.to) + "," + num("code", r.code));
        break;
    case KxTraceKind::Guard:
        if (detailed_)
            WriteRaw("guard", actor + "," + str("machine", r.machine) + "," + str("from", r.from) + "," + str("to", r.to) +
                                  "," + num("code", r.code) + "," + num("answer", r.number));
        break;
    case KxTraceKind::Entered:
        if (detailed_) WriteRaw("enter", actor + "," + str("machine", r.machine) + "," + str("node", r.to) + "," + num("code", r.code));
        break;
    case KxTraceKind::Left:
        if (detailed_) WriteRaw("exit", actor + "," + str("machine", r.machine) + "," + str("node", r.from) + "," + num("code", r.code));
        break;
    }
}

}  // namespace host
