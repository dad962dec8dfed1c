// The host's trace lines, kind by kind, and the JSON string literals in them: what a reader of
// the trace relies on, so that a faster writer writes the same bytes. Without --detailed the
// trace does not take the machines' steps, so that delivery may read its plans.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "host/JsonTrace.h"
#include "rootcore/KxTrace.h"

namespace {

// Pins the exact bytes of the host's trace: first the escaping of single strings, then whole
// records sent through kxtrace::Emit. A host::JsonTrace receives the emitted records while it
// lives and writes them to a temporary file, which written() reads back. The expected text is kept
// in pieces that follow the order of kEveryKind, so the plain trace is the detailed one with the
// pieces for the steps left out.
struct Literal {
    const char* name;
    const char* text;  // null: no text
    const char* json;
};
const Literal kLiterals[] = {
    {"Plain", "seat1", "\"seat1\""},
    {"Null", nullptr, "\"\""},
    {"Empty", "", "\"\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"LineBreaksAndTabs", "a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
    {"OtherControlBytes", "\x01x\x1f", "\"\\u0001x\\u001f\""},
    {"DeleteStaysAsItIs", "a\x7f", "\"a\x7f\""},
    {"Utf8StaysAsItIs", "caf\xc3\xa9 \xe2\x82\xac!", "\"caf\xc3\xa9 \xe2\x82\xac!\""},
    {"ALoneByteIsReplaced", "a\xff" "b", "\"a\\ufffdb\""},
    {"ACutSequenceAtTheEnd", "ab\xc3", "\"ab\\ufffd\""},
    {"ACutSequenceBeforeAscii", "\xe2\x82x", "\"\\ufffd\\ufffdx\""},
};

void PrintTo(const Literal& l, std::ostream* os) { *os << l.name; }

class JsonLiteral : public testing::TestWithParam<Literal> {};
TEST_P(JsonLiteral, IsEscapedAsTheTraceWritesIt) { EXPECT_EQ(host::JsonString(GetParam().text), GetParam().json); }
INSTANTIATE_TEST_SUITE_P(Table, JsonLiteral, testing::ValuesIn(kLiterals),
                         [](const testing::TestParamInfo<Literal>& i) { return std::string(i.param.name); });

// What one trace writes for the records given, read back from its file.
std::string written(bool detailed, const std::vector<KxTraceRecord>& records) {
    // The file has no name to clean up and disappears when it is closed.
    std::FILE* f = std::tmpfile();
    // This text matches no expected trace, so the comparison fails and shows why.
    if (!f) return "(no file)";
    {
        // The inner block ends the trace before its file is read. The trace leaves the file open,
        // so rewinding, reading and closing it remain the job of this function.
        host::JsonTrace trace(f);
        trace.SetDetailed(detailed);
        // Times are written with four decimals: 1.5 becomes 1.5000, and 12.34567 below is rounded
        // to 12.3457.
        trace.SetTime(1.5);
        for (const KxTraceRecord& r : records) kxtrace::Emit(r);
        trace.SetTime(12.34567);
        // The second argument goes into the line as finished JSON, with its quotes already in
        // place.
        trace.WriteRaw("done", "\"dropped\":0");
    }
    std::string out;
    // A stream that was written to must be repositioned before it is read, and this also goes back
    // to the first byte.
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The actor's name holds a quote, so each expected line that shows the actor also checks the
// escaping of names.
KxTraceRecord record(KxTraceKind kind, const char* machine, const char* from, const char* to, const char* text,
                     int code, int number) {
    KxTraceRecord r{kind};
    r.actor = "bike\"1";
    r.machine = machine;
    r.from = from;
    r.to = to;
    r.text = text;
    r.code = code;
    r.number = number;
    return r;
}

// The order counts: the expected pieces are joined in the same order. The three Message records
// show the choice made by machine: \"ui\" gets a kind of its own with name and op, while another
// machine or none gives a plain message with just actor and text.
const std::vector<KxTraceRecord> kEveryKind = {
    record(KxTraceKind::Offered, "Bike", nullptr, "Idle", nullptr, 3, 0),
    record(KxTraceKind::Guard, "Bike", "Idle", "Ride", "t", 3, 1),
    record(KxTraceKind::Fired, "Bike", "Idle", "Ride", "t", 3, 0),
    record(KxTraceKind::Left, "Bike", "Idle", nullptr, nullptr, 3, 0),
    record(KxTraceKind::Entered, "Bike", nullptr, "Ride", nullptr, 3, 0),
    record(KxTraceKind::NoBranch, "Bike", "Pick", nullptr, "ToA", -1, 0),
    record(KxTraceKind::Sent, nullptr, "bike1", "*", nullptr, 60001, 0),
    record(KxTraceKind::Dropped, nullptr, nullptr, nullptr, nullptr, -7, 0),
    record(KxTraceKind::RecordAdded, "Bike", nullptr, nullptr, nullptr, -1, 0),
    record(KxTraceKind::RecordRemoved, "Bike", nullptr, nullptr, nullptr, -1, 0),
    record(KxTraceKind::Message, "ui", "panel", "show", "ui show panel", -1, 0),
    record(KxTraceKind::Message, "mixer", "x", "y", "a\nb", -1, 0),
    record(KxTraceKind::Message, nullptr, nullptr, nullptr, "plain", -1, 0),
    record(KxTraceKind::Attribute, nullptr, "Speed", nullptr, "2.5", -1, 0),
    record(KxTraceKind::Skill, nullptr, "Jump", nullptr, "start", -1, 2),
};

// The same field of a record appears under different keys by kind: to is written as state for an
// offer, and number as answer for a guard.
const char* const kSteps =
    "{\"t\":1.5000,\"kind\":\"offer\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"state\":\"Idle\",\"code\":3}\n"
    "{\"t\":1.5000,\"kind\":\"guard\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"from\":\"Idle\",\"to\":\"Ride\","
    "\"code\":3,\"answer\":1}\n";
// The record's text \"t\" does not appear here, and number is written as transitionKind.
const char* const kFiring =
    "{\"t\":1.5000,\"kind\":\"state\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"from\":\"Idle\",\"to\":\"Ride\","
    "\"code\":3,\"transitionKind\":0}\n";
// Both kinds write node, but exit takes it from the from field and enter from to.
const char* const kExitAndEntry =
    "{\"t\":1.5000,\"kind\":\"exit\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"node\":\"Idle\",\"code\":3}\n"
    "{\"t\":1.5000,\"kind\":\"enter\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"node\":\"Ride\",\"code\":3}\n";
// Fields that a kind does not use are left out: the drop has just its code, and the nobranch line
// omits the code of -1.
const char* const kTheRest =
    "{\"t\":1.5000,\"kind\":\"nobranch\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\",\"node\":\"Pick\",\"branch\":\"ToA\"}\n"
    "{\"t\":1.5000,\"kind\":\"send\",\"from\":\"bike1\",\"to\":\"*\",\"code\":60001}\n"
    "{\"t\":1.5000,\"kind\":\"drop\",\"code\":-7}\n"
    "{\"t\":1.5000,\"kind\":\"record\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\"}\n"
    "{\"t\":1.5000,\"kind\":\"unrecord\",\"actor\":\"bike\\\"1\",\"machine\":\"Bike\"}\n"
    "{\"t\":1.5000,\"kind\":\"ui\",\"name\":\"panel\",\"op\":\"show\",\"text\":\"ui show panel\"}\n"
    "{\"t\":1.5000,\"kind\":\"message\",\"actor\":\"bike\\\"1\",\"text\":\"a\\nb\"}\n"
    "{\"t\":1.5000,\"kind\":\"message\",\"actor\":\"bike\\\"1\",\"text\":\"plain\"}\n"
    "{\"t\":1.5000,\"kind\":\"attr\",\"actor\":\"bike\\\"1\",\"name\":\"Speed\",\"value\":\"2.5\"}\n"
    "{\"t\":1.5000,\"kind\":\"skill\",\"actor\":\"bike\\\"1\",\"name\":\"Jump\",\"event\":\"start\",\"mode\":2}\n"
    "{\"t\":12.3457,\"kind\":\"done\",\"dropped\":0}\n";

TEST(HostTrace, DetailedWritesEveryKindAndTakesTheSteps) {
    EXPECT_EQ(written(true, kEveryKind), std::string(kSteps) + kFiring + kExitAndEntry + kTheRest);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        host::JsonTrace trace(f);
        trace.SetDetailed(true);
        // Steps() is asked while the trace is alive, since it answers for the trace now in place.
        EXPECT_TRUE(kxtrace::Steps());
    }
    std::fclose(f);
}

TEST(HostTrace, PlainLeavesTheStepsOutAndDoesNotTakeThem) {
    // The same records go in as in the detailed test, so the missing lines are due to the setting
    // alone.
    EXPECT_EQ(written(false, kEveryKind), std::string(kFiring) + kTheRest);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        host::JsonTrace trace(f);
        EXPECT_TRUE(kxtrace::On());
        // SetDetailed is not called here, so this also fixes the default: tracing is on but the
        // steps are not taken.
        EXPECT_FALSE(kxtrace::Steps());
        for (KxTraceKind k : {KxTraceKind::Offered, KxTraceKind::Guard, KxTraceKind::Entered, KxTraceKind::Left})
            EXPECT_FALSE(trace.Wants(k));
        EXPECT_TRUE(trace.Wants(KxTraceKind::Fired));
        EXPECT_TRUE(trace.Wants(KxTraceKind::NoBranch));
    }
    // Once the trace is destroyed, tracing is off again, so no record can reach the file after it
    // is closed.
    EXPECT_FALSE(kxtrace::On());
    std::fclose(f);
}

}  // namespace
