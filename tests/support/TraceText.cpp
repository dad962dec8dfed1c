/*
 * Turns each trace record into at most one line of text, in a fixed wording that tests compare or
 * search literally. Kinds switched off in the options return before anything is stored, which
 * TimedTrace relies on when it pairs a time with each new line.
 */
#include "TraceText.h"

namespace testing_support {

namespace {
// Building a std::string from a null pointer is undefined, so a name a record lacks becomes empty
// text.
std::string str(const char* s) { return s ? s : ""; }
std::string at(int code) { return std::string("@").append(std::to_string(code)); }
}  // namespace

void TraceText::Record(const KxTraceRecord& r) {
    std::string line;
    switch (r.kind) {
    case KxTraceKind::Offered:
        if (!options_.offered) return;
        line = "offer " + str(r.machine) + " " + str(r.to) + " " + at(r.code);
        break;
    case KxTraceKind::Guard:
        if (!options_.guards) return;
        line = "guard " + str(r.from) + ">" + str(r.to) + " " + at(r.code) + " = " + std::to_string(r.number);
        break;
    // For example "fire MainState>PowerEntry @34 k1": the states left and reached, the event code,
    // then the record's number.
    case KxTraceKind::Fired:
        line = "fire " + str(r.from) + ">" + str(r.to) + " " + at(r.code) + " k" + std::to_string(r.number);
        break;
    case KxTraceKind::Left: line = "exit " + str(r.from); break;
    case KxTraceKind::Entered: line = "enter " + str(r.to); break;
    case KxTraceKind::NoBranch: line = "nobranch " + str(r.from) + " '" + str(r.text) + "'"; break;
    case KxTraceKind::Sent: line = "send " + str(r.to) + " " + at(r.code); break;
    case KxTraceKind::Dropped: line = "drop " + at(r.code); break;
    case KxTraceKind::RecordAdded:
        if (!options_.records) return;
        line = "record+ " + str(r.machine);
        break;
    case KxTraceKind::RecordRemoved:
        if (!options_.records) return;
        line = "record- " + str(r.machine);
        break;
    case KxTraceKind::Message: line = str(r.text); break;
    case KxTraceKind::Attribute: line = "attr " + str(r.from) + "=" + str(r.text); break;
    case KxTraceKind::Skill: line = "skill " + str(r.from) + " " + str(r.text) + " " + std::to_string(r.number); break;
    }
    // The prefix gives "dev1: enter OffState". A null or empty name adds none, so such a line
    // lacks the ": enter " that RunRecord looks for.
    if (options_.actor && r.actor && *r.actor) line = str(r.actor) + ": " + line;
    lines_.push_back(std::move(line));
}

}  // namespace testing_support
