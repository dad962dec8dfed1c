// The configuration stores, the localised texts and the small free functions of the stage
// framework.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <variant>

#include "TraceText.h"
#include "crt/KxRand.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxUtil.h"
#include "stagecore/Localize.h"

namespace fs = std::filesystem;
using testing_support::TraceText;

namespace {

// A fresh directory, removed with everything in it afterwards.
class TempDir {
public:
    // mkdtemp replaces the X's in place, so it gets a string of its own instead of a literal.
    // path_ is set only once the directory exists.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kxstores-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    // Gives the owner back the rights to each subdirectory first, because remove_all cannot delete
    // the entries of a directory without write permission, such as the "readonly" one made below.
    // The calls given ec report trouble there instead of throwing out of a destructor.
    ~TempDir() {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    // Joins the names and creates nothing, so it also serves for paths that are meant to be
    // missing.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Replaces what the file held. Binary mode keeps line breaks and NUL bytes as given, and the
// temporary stream closes at the end of the statement, so the file is complete when the call
// returns.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so the tests that check for kept contents
// compare against a text that is not empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A set makes the comparison independent of the order in which the system lists entries. It holds
// the names directly inside dir and does not descend.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Every test starts from two empty stores that save nowhere.
class Stores : public testing::Test {
protected:
    // The stores are reached through static functions and outlive a fixture, so they are reset on
    // both sides: before, against what ran earlier, and after, so that nothing remains for later
    // tests.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        for (KxInfoStore s : {ConfigState, GameState}) {
            KxInfo::Clear(s);
            KxInfo::SetFile(s, "");
        }
    }
    // GoogleTest builds a new fixture object for each test, so each one works in its own
    // directory.
    TempDir dir;
};

// --- typed values -------------------------------------------------------------------------

using Value = std::variant<bool, int, float, std::string>;
enum class As { Bool, Int, Float, Text };  // in the order of Value's alternatives

// The cast holds only while both lists keep one order: Value(2.0f) has index 2, which is
// As::Float. A new alternative also needs a place in As, a branch in Describe and a case in GetAs.
As KindOf(const Value& v) { return static_cast<As>(v.index()); }

std::string Describe(const Value& v) {
    // Serves the failure messages. The type is part of the text because 1, 1.0f and true would all
    // print as 1, and texts are quoted so that empty ones and blanks at the ends can be seen.
    return std::visit(
        [](const auto& x) {
            std::ostringstream out;
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) out << "bool " << x;
            if constexpr (std::is_same_v<T, int>) out << "int " << x;
            if constexpr (std::is_same_v<T, float>) out << "float " << x;
            if constexpr (std::is_same_v<T, std::string>) out << "text \"" << x << "\"";
            return out.str();
        },
        v);
}

void SetValue(KxInfoStore s, const char* key, const Value& v) {
    // The visitor is instantiated per alternative, so the overload of KxInfo::Set follows the type
    // held: Value(true) is stored as a bool and Value(1) as an int.
    std::visit([&](const auto& x) { KxInfo::Set(s, key, x); }, v);
}

// Reads key as the type; a failed read is checked to leave two different prior values alone.
std::optional<Value> GetAs(KxInfoStore s, const char* key, As as) {
    // The type of first selects the overload of KxInfo::Get. One prior value would not be enough
    // to show that a failed read wrote nothing, since the read might write just that value. For
    // bool, a stray false shows against the prior true, and a stray true against the prior false.
    auto read = [&](auto first, auto second) -> std::optional<Value> {
        auto out = first;
        if (KxInfo::Get(s, key, out)) return Value(out);
        EXPECT_EQ(out, first) << key << ": a failed read changed the value";
        out = second;
        EXPECT_FALSE(KxInfo::Get(s, key, out));
        EXPECT_EQ(out, second) << key << ": a failed read changed the value";
        return std::nullopt;
    };
    switch (as) {
    case As::Bool: return read(true, false);
    case As::Int: return read(111, -222);
    case As::Float: return read(1.5f, -2.5f);
    case As::Text: return read(std::string("before"), std::string("other"));
    }
    // Reached only with a value outside the four enumerators; it gives the function a result on
    // every path.
    return std::nullopt;
}

TEST_F(Stores, MissingKeyLeavesEveryKindOfValue) {
    KxInfo::Set(GameState, "Present", 5);
    KxInfo::Set(GameState, "Gone", 5);
    // Set without a value removes the key, so "Gone" tests a key that once existed, beside
    // "Missing", which never did.
    KxInfo::Set(GameState, "Gone");
    // "present" differs from the stored "Present" in case alone, so this also pins that keys are
    // case-sensitive. The cast lets the list deduce one element type, which a bare nullptr beside
    // string literals would prevent.
    for (const char* key : {"Missing", "Gone", "present", static_cast<const char*>(nullptr)}) {
        for (As as : {As::Bool, As::Int, As::Float, As::Text}) {
            SCOPED_TRACE(key ? key : "null key");
            EXPECT_FALSE(GetAs(GameState, key, as).has_value());
        }
        EXPECT_FALSE(KxInfo::Has(GameState, key));
    }
}

// Pins the whole conversion table: numbers and bools turn into each other, a text converts if all
// of it is a finite decimal number that fits, and nothing but a text reads as a text.
TEST_F(Stores, ValuesReadInTheirTypeAndConvertWhereSensible) {
    struct Case {
        Value written;
        As as;
        std::optional<Value> read;  // nullopt: the read answers false
    };
    // Floats become ints by dropping the fraction, towards zero: 2.75 gives 2 and -2.75 gives -2.
    // The text "2.5" read as an int takes the same way and gives 2. 1e10 is beyond the int range,
    // where a plain C++ cast would be undefined, so the read has to refuse it. Texts are spelled
    // std::string(...) because under the first C++17 rules a literal, being a pointer, could
    // select the bool alternative.
    const Case cases[] = {
        // each type as itself
        {true, As::Bool, true},
        {false, As::Bool, false},
        {-7, As::Int, -7},
        {2.75f, As::Float, 2.75f},
        {std::string("M1010"), As::Text, std::string("M1010")},
        {std::string(""), As::Text, std::string("")},
        // bool, int and float into each other
        {true, As::Int, 1},
        {true, As::Float, 1.0f},
        {false, As::Int, 0},
        {7, As::Bool, true},
        {0, As::Bool, false},
        {7, As::Float, 7.0f},
        {0.5f, As::Bool, true},
        {0.0f, As::Bool, false},
        {2.75f, As::Int, 2},
        {-2.75f, As::Int, -2},
        {1e10f, As::Int, std::nullopt},
        {-1e10f, As::Int, std::nullopt},
        // a text that is wholly a number
        {std::string("42"), As::Int, 42},
        {std::string("-42"), As::Float, -42.0f},
        {std::string("2.5"), As::Float, 2.5f},
        {std::string("2.5"), As::Int, 2},
        {std::string("1e3"), As::Int, 1000},
        {std::string("0"), As::Bool, false},
        {std::string("1"), As::Bool, true},
        // texts that are not (wholly) numbers
        {std::string("abc"), As::Int, std::nullopt},
        {std::string("12abc"), As::Int, std::nullopt},
        {std::string(" 12"), As::Int, std::nullopt},
        {std::string("0x10"), As::Int, std::nullopt},
        {std::string(""), As::Int, std::nullopt},
        {std::string("nan"), As::Float, std::nullopt},
        {std::string("inf"), As::Float, std::nullopt},
        {std::string("true"), As::Bool, std::nullopt},
        {std::string("1e50"), As::Float, std::nullopt},
        {std::string("99999999999"), As::Int, std::nullopt},
        // numbers never read as texts
        {5, As::Text, std::nullopt},
        {5.0f, As::Text, std::nullopt},
        {true, As::Text, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.written));
        // The cases share one key, so each Set also has to replace a value that is often of
        // another type.
        SetValue(GameState, "Key", c.written);
        std::optional<Value> read = GetAs(GameState, "Key", c.as);
        EXPECT_EQ(read.has_value(), c.read.has_value());
        // Both optionals are checked before they are dereferenced; if just one is empty, the line
        // above has already reported it.
        if (read && c.read) {
            EXPECT_EQ(*read, *c.read) << Describe(*read) << " instead of " << Describe(*c.read);
        }
    }
}

TEST_F(Stores, ValuesThatCannotBeSavedAreNotStored) {
    // A valid value goes in first, so the test tells a refused Set, which leaves 1.0, from one
    // that would remove the key or overwrite it.
    KxInfo::Set(GameState, "Gamma", 1.0f);
    KxInfo::Set(GameState, "Gamma", NAN);
    KxInfo::Set(GameState, "Gamma", INFINITY);
    KxInfo::Set(GameState, "Gamma", 1e300);  // a double beyond every float
    float gamma = 0;
    EXPECT_TRUE(KxInfo::Get(GameState, "Gamma", gamma));
    EXPECT_EQ(gamma, 1.0f);

    KxInfo::Set(GameState, "", 3);
    KxInfo::Set(GameState, nullptr, 3);
    // Comparing the whole key list shows that neither the empty nor the null key left an entry.
    EXPECT_EQ(KxInfo::Keys(GameState), std::vector<std::string>{"Gamma"});
}

// "P0Space" exists in both stores with different values, so removing it from one shows whether
// they are really separate.
TEST_F(Stores, ClearingRemovesKeysOfOneStoreOnly) {
    KxInfo::Set(GameState, "P0Space", "M1010");
    KxInfo::Set(GameState, "P0Time", 1735300000);
    KxInfo::Set(GameState, "HighSpace", "M1020");
    KxInfo::Set(ConfigState, "P0Space", "elsewhere");

    KxInfo::Set(GameState, "P0Space");
    // The cast picks the text overload; a bare nullptr would not name a type.
    KxInfo::Set(GameState, "P0Time", static_cast<const char*>(nullptr));  // no text: cleared too
    // Removing a key that is not there has to pass without effect.
    KxInfo::Set(GameState, "NeverSet");
    std::string space = "kept";
    EXPECT_FALSE(KxInfo::Get(GameState, "P0Space", space));
    EXPECT_EQ(space, "kept");
    EXPECT_FALSE(KxInfo::Has(GameState, "P0Time"));
    EXPECT_TRUE(KxInfo::Has(GameState, "HighSpace"));
    EXPECT_TRUE(KxInfo::Get(ConfigState, "P0Space", space));
    EXPECT_EQ(space, "elsewhere");

    KxInfo::Clear(GameState);
    EXPECT_TRUE(KxInfo::Keys(GameState).empty());
    EXPECT_TRUE(KxInfo::Has(ConfigState, "P0Space"));
}

// The size counts the terminating NUL: size 6 holds five letters and the NUL, size 7 the whole of
// "ABCDEF". A cut text still answers true, so a caller cannot tell from the result that something
// was lost.
TEST_F(Stores, BoundedTextReadTerminatesAndCuts) {
    KxInfo::Set(ConfigState, "AudioDir", "ABCDEF");
    KxInfo::Set(ConfigState, "Number", 12);
    struct Case {
        std::size_t size;
        const char* expected;
    };
    const Case cases[] = {{1, ""}, {2, "A"}, {6, "ABCDE"}, {7, "ABCDEF"}, {12, "ABCDEF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buf[16];
        // The filler shows writes beyond the size passed in. Checking starts at c.size, so with
        // size 12 the bytes after the text's NUL and inside the buffer may hold anything.
        std::memset(buf, '#', sizeof buf);
        ASSERT_TRUE(KxInfo::Get(ConfigState, "AudioDir", buf, c.size));
        EXPECT_STREQ(buf, c.expected);
        for (std::size_t i = c.size; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << "written past the buffer at " << i;
    }
    // Room for no byte at all, no buffer, a number and a missing key each answer false, and the
    // buffer has to keep "xy" through all of them.
    char buf[4] = "xy";
    EXPECT_FALSE(KxInfo::Get(ConfigState, "AudioDir", buf, 0));
    EXPECT_FALSE(KxInfo::Get(ConfigState, "AudioDir", static_cast<char*>(nullptr), 4));
    EXPECT_FALSE(KxInfo::Get(ConfigState, "Number", buf, sizeof buf));
    EXPECT_FALSE(KxInfo::Get(ConfigState, "Missing", buf, sizeof buf));
    EXPECT_STREQ(buf, "xy");
}

// --- saving and loading -------------------------------------------------------------------

TEST_F(Stores, SaveWritesOneLinePerKeyInNameOrder) {
    const std::string path = dir.File("GameState.txt");
    KxInfo::SetFile(GameState, path);
    // The keys are set out of order on purpose. Sorting goes by byte, which puts "P0Time" before
    // "Play Help", because '0' comes before 'l'.
    KxInfo::Set(GameState, "P0Time", 1735300000);
    KxInfo::Set(GameState, "Gamma", 1.5f);
    KxInfo::Set(GameState, "Play Help", "two\nlines");
    KxInfo::Set(GameState, "P0Space", "M1010");
    KxInfo::Set(GameState, "Shadows", true);
    TraceText trace;
    ASSERT_TRUE(KxInfo::Save(GameState));
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"store save GameState " + path + " ok"});
    // Each line of a text becomes a word of its own, so "two\nlines" is saved as: two lines. A
    // text with real blanks has to be written differently, or it would load back with line breaks
    // in their place. A key with a blank is quoted, and a bool is written as 1 or 0.
    EXPECT_EQ(ReadFile(path),
              "# GameState: set <key> <type b, i, f or s> <value>\n"
              "set Gamma f 1.5\n"
              "set P0Space s M1010\n"
              "set P0Time i 1735300000\n"
              "set \"Play Help\" s two lines\n"
              "set Shadows b 1\n");
}

TEST_F(Stores, SavedStoreLoadsBackExactly) {
    // The texts contain what the file format itself uses: quotes, backslashes, the comment sign,
    // blanks at the ends and line breaks, some of them last. The numbers are the ends of their
    // ranges, and 1/3, which needs enough digits to come back as the same float.
    const std::vector<std::pair<std::string, Value>> values = {
        {"UIFile", std::string("UILayout.txt")},
        {"Spaces", std::string(" two  blanks and a tail ")},
        {"Quotes", std::string("say \"hi\" \"")},
        {"Backslashes", std::string("C:\\dir\\file\\")},
        {"EscapedQuote", std::string("\\\"")},
        {"Hash", std::string("#not a comment")},
        {"Empty", std::string("")},
        {"Lines", std::string("one\n\ntwo\n")},
        {"OnlyBreak", std::string("\n")},
        {"Key with \"quotes\" and blanks", 3},
        {"IntMin", INT_MIN},
        {"IntMax", INT_MAX},
        {"Zero", 0},
        {"FloatMax", FLT_MAX},
        {"FloatLowest", -FLT_MAX},
        {"FloatTiny", std::numeric_limits<float>::denorm_min()},
        {"Third", 1.0f / 3.0f},
        {"NegativeZero", -0.0f},
        {"On", true},
        {"Off", false},
    };
    for (const auto& [key, value] : values) SetValue(GameState, key.c_str(), value);
    const std::string first = dir.File("first.txt"), second = dir.File("second.txt");
    KxInfo::SetFile(GameState, first);
    ASSERT_TRUE(KxInfo::Save(GameState));

    // Without this, the reads below could be answered by the values set above instead of those
    // from the file.
    KxInfo::Clear(GameState);
    std::string error;
    ASSERT_TRUE(KxInfo::Load(GameState, first, error)) << error;
    // The loop below looks up the expected keys alone, so the count is what would reveal an extra
    // one, for example from a text broken over two lines.
    EXPECT_EQ(KxInfo::Keys(GameState).size(), values.size());
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        const As as = KindOf(value);
        std::optional<Value> read = GetAs(GameState, key.c_str(), as);
        ASSERT_TRUE(read.has_value());
        if (as == As::Float) {  // bit for bit: -0 and the smallest float included
            const float a = std::get<float>(*read), b = std::get<float>(value);
            // Comparing with == would not do, since -0.0f equals 0.0f.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " instead of " << b;
        } else {
            EXPECT_EQ(*read, value) << Describe(*read);
        }
    }
    // The types came back too: the second save is the first, byte for byte.
    KxInfo::SetFile(GameState, second);
    ASSERT_TRUE(KxInfo::Save(GameState));
    // GetAs converts, so it cannot notice a changed type: a 0 loaded as a float would still read
    // as the int 0. Saved again, it would carry the letter f instead of i, and the files would
    // differ.
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

// Two loads in a row act as layers. Gamma goes from 1 to 2.5, HighSpace is added, and Mouse, which
// the second file does not mention, keeps the 0.25 of the first.
TEST_F(Stores, LoadAddsToTheStoreAndKeepsTheSaveFile) {
    const std::string defaults = dir.File("defaults.txt"), saved = dir.File("saved.txt");
    WriteFile(defaults, "set Gamma f 1\nset Mouse f 0.5\nset Mouse f 0.25  # the later line wins\n");
    WriteFile(saved, "set Gamma f 2.5\nset HighSpace s M1020\n");
    // Loading must not redirect saving: after reading two other files the store still has to save
    // to user.txt, or a save would overwrite the defaults.
    KxInfo::SetFile(GameState, dir.File("user.txt"));
    std::string error;
    ASSERT_TRUE(KxInfo::Load(GameState, defaults, error)) << error;
    ASSERT_TRUE(KxInfo::Load(GameState, saved, error)) << error;
    float gamma = 0, mouse = 0;
    std::string high;
    EXPECT_TRUE(KxInfo::Get(GameState, "Gamma", gamma));
    EXPECT_TRUE(KxInfo::Get(GameState, "Mouse", mouse));
    EXPECT_TRUE(KxInfo::Get(GameState, "HighSpace", high));
    EXPECT_EQ(gamma, 2.5f);
    EXPECT_EQ(mouse, 0.25f);
    EXPECT_EQ(high, "M1020");
    EXPECT_EQ(KxInfo::GetFile(GameState), dir.File("user.txt"));
    EXPECT_FALSE(KxInfo::Has(ConfigState, "Gamma"));
}

// Loading applies line by line and stops at the first bad one without undoing anything: "Before"
// is set, while "A" and "After" are not. An open quote is the exception, since it keeps even the
// earlier lines from taking effect.
TEST_F(Stores, BadStoreFileNamesFileLineAndWhatWasExpected) {
    struct Case {
        const char* what;
        // A string_view carries its length, so the cases with a NUL byte reach the file whole; a C
        // string would end there.
        std::string_view badLine;
        const char* message;
        bool keepsEarlierLines = true;
    };
    using namespace std::string_view_literals;
    // The literal with the NUL is written in two pieces because \0 followed by 5 would be read as
    // one octal escape. The number cases lie just past a limit: 2147483648 is one above the
    // largest int, and 3.4028236e38 is slightly above the largest float, about 3.4028235e38.
    const Case cases[] = {
        {"NUL inside a float", "set Gamma f 1\0" "5"sv, "a finite float instead of \"1\\x005\""},
        {"NUL after an integer", "set A i 7\0"sv, "an integer from -2147483648 to 2147483647 instead of \"7\\x00\""},
        {"hex float", "set A f 0x1p3", "a finite float instead of \"0x1p3\""},
        {"unknown line key", "put A i 1", "\"set\" instead of \"put\""},
        {"bad type letter", "set A x 1", "a type letter b, i, f or s instead of \"x\""},
        {"type as a word", "set A int 1", "a type letter b, i, f or s instead of \"int\""},
        {"integer with letters", "set A i 12x", "an integer from -2147483648 to 2147483647 instead of \"12x\""},
        {"integer too large", "set A i 2147483648",
         "an integer from -2147483648 to 2147483647 instead of \"2147483648\""},
        {"integer as a float", "set A i 1.5", "an integer from -2147483648 to 2147483647 instead of \"1.5\""},
        {"float with two points", "set A f 1.5.2", "a finite float instead of \"1.5.2\""},
        {"float just too large", "set A f 3.4028236e38", "a finite float instead of \"3.4028236e38\""},
        {"float not a number", "set A f nan", "a finite float instead of \"nan\""},
        {"bool as a word", "set A b true", "0 or 1 for a bool instead of \"true\""},
        {"bool as 2", "set A b 2", "0 or 1 for a bool instead of \"2\""},
        {"no key", "set", "a key after set"},
        {"empty key", "set \"\" i 1", "a key after set"},
        {"no type", "set A", "a type letter (b, i, f or s) after the key"},
        {"no value", "set A i", "a value after the type"},
        {"no text", "set A s", "a value after the type"},
        {"two values", "set A i 1 2", "nothing after the value"},
        {"open quote", "set A s \"abc", "a closing quote", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "Before" remains from the previous case and would otherwise hide a load that applied
        // nothing.
        KxInfo::Clear(ConfigState);
        const std::string path = dir.File("bad.txt");
        // The bad line is line 4: blank and comment lines count.
        WriteFile(path, std::string("set Before i 1\n\n# a comment\n") + std::string(c.badLine) + "\nset After i 1\n");
        std::string error;
        EXPECT_FALSE(KxInfo::Load(ConfigState, path, error));
        EXPECT_EQ(error, path + ":4: " + c.message);
        EXPECT_EQ(KxInfo::Has(ConfigState, "Before"), c.keepsEarlierLines);
        EXPECT_FALSE(KxInfo::Has(ConfigState, "A"));
        EXPECT_FALSE(KxInfo::Has(ConfigState, "After"));
    }
}

TEST_F(Stores, UnreadableStoreFileChangesNothing) {
    KxInfo::Set(ConfigState, "Hints", true);
    // On Linux a directory can be opened for reading and fails at the read itself, so this reaches
    // another failure than the missing file does.
    fs::create_directory(dir.File("a directory"));
    for (const std::string& path : {dir.File("missing.txt"), dir.File("a directory")}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(KxInfo::Load(ConfigState, path, error));
        EXPECT_EQ(error, path + ": cannot be read");
        EXPECT_EQ(KxInfo::Keys(ConfigState), std::vector<std::string>{"Hints"});
    }
}

// A failed save answers false, says why and leaves what was there: no file replaced, no
// temporary file left behind.
TEST_F(Stores, FailedSaveLeavesTheExistingFile) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> prepare;  // answers the path to save to
    };
    // The saved Gamma is 2 and this text says 1, so a replaced file shows in its contents.
    const std::string old = "set Gamma f 1\n";
    const Case cases[] = {
        {"the path is a directory",
         [](const TempDir& d) {
             fs::create_directory(d.File("GameState.txt"));
             WriteFile(d.File("GameState.txt/inside"), "kept\n");
             return d.File("GameState.txt");
         }},
        // Fails whatever the rights of the test: no temporary name fits beside a name this long.
        {"the name leaves no room for a temporary file",
         [&old](const TempDir& d) {
             // 255 bytes is the usual limit for one file name on Linux, so the file itself can be
             // created, but not a name made by appending to it.
             const std::string path = d.File(std::string(255, 'G'));
             WriteFile(path, old);
             return path;
         }},
        {"the directory is missing", [](const TempDir& d) { return d.File("missing/GameState.txt"); }},
    };
    KxInfo::Set(GameState, "Gamma", 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case prepares its own directory, so the list of names compared below holds nothing
        // from the other cases.
        TempDir d;
        const std::string path = c.prepare(d);
        // True for the long name alone: the first case prepares a directory and the last one
        // nothing. It has to be taken before the save, which is what might change it.
        const bool wasFile = fs::is_regular_file(path);
        const std::set<std::string> before = Names(d.Path());
        KxInfo::SetFile(GameState, path);
        TraceText trace;
        EXPECT_FALSE(KxInfo::Save(GameState));
        // The next lines index into the list, so a different count has to end the test here.
        ASSERT_EQ(trace.Lines().size(), 2u);
        // rfind with position 0 tests for a prefix. The reason after it is left open, as it
        // differs with the kind of failure.
        EXPECT_EQ(trace.Lines()[0].rfind("GameState: " + path + ": ", 0), 0u) << trace.Lines()[0];
        EXPECT_EQ(trace.Lines()[1], "store save GameState " + path + " failed");
        EXPECT_EQ(Names(d.Path()), before);
        if (wasFile) {
            EXPECT_EQ(ReadFile(path), old);
        }
    }
    // With an empty path the trace shows "-" in its place, so the line keeps its number of words.
    KxInfo::SetFile(GameState, "");
    TraceText trace;
    EXPECT_FALSE(KxInfo::Save(GameState)) << "no file set";
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"GameState: no file to save to", "store save GameState - failed"}));
}

// A save that fails is kept as a failure for the host; having no file to save to is not one.
TEST_F(Stores, AFailedSaveIsKeptAsAFailureForTheHost) {
    TraceText trace;
    KxInfo::Set(GameState, "Gamma", 2.0f);
    // The record of failures outlives a single test, so it is emptied before counting and again at
    // the end.
    kxfault::Clear();
    EXPECT_FALSE(KxInfo::Save(GameState));
    EXPECT_EQ(kxfault::Count(), 0);
    KxInfo::SetFile(GameState, dir.File("missing/GameState.txt"));
    EXPECT_FALSE(KxInfo::Save(GameState));
    EXPECT_EQ(kxfault::Failures(),
              std::vector<std::string>{"GameState: " + dir.File("missing/GameState.txt") + ": cannot be written"});
    kxfault::Clear();
}

// A run killed during its save leaves "GameState.txt.tmp<pid>"; the next save removes those
// of processes that are gone and leaves a living process's save in progress alone.
TEST_F(Stores, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    // The child gives a pid that was just in use and is free again. It leaves through _exit, which
    // runs no destructors or exit handlers, so it cannot delete the directory it shares with the
    // parent. Until waitpid has collected it, the ended child would still occupy its pid.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // now a pid of no process
    const std::string path = dir.File("GameState.txt");
    // Process 1 exists as long as the system or container runs, so its file stands for a save in
    // progress.
    const std::string dead = path + ".tmp" + std::to_string(child), living = path + ".tmp1";
    // The last two must survive as well: "abc" is no pid, and the other file carries the dead pid
    // but belongs to Other.txt, not to the file being saved.
    for (const std::string& f : {dead, living, path + ".tmpabc", dir.File("Other.txt.tmp") + std::to_string(child)})
        WriteFile(f, "half a save\n");
    KxInfo::SetFile(GameState, path);
    KxInfo::Set(GameState, "Gamma", 2.0f);
    ASSERT_TRUE(KxInfo::Save(GameState));
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"GameState.txt", "GameState.txt.tmp1", "GameState.txt.tmpabc",
                                                           "Other.txt.tmp" + std::to_string(child)}));
}

// Without write permission on the directory no entry can be created or renamed there, yet the file
// inside stays writable. A save that wrote straight into the existing file would therefore succeed
// here, and the test shows that it does not.
TEST_F(Stores, FailedSaveIntoReadOnlyDirectoryLeavesTheExistingFile) {
    const std::string sub = dir.File("readonly"), path = sub + "/GameState.txt";
    fs::create_directory(sub);
    WriteFile(path, "set Gamma f 1\n");
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    // A privileged user such as root writes regardless of these rights, and the save would then
    // succeed.
    if (::access(sub.c_str(), W_OK) == 0) GTEST_SKIP() << "these rights write into a read-only directory";
    KxInfo::SetFile(GameState, path);
    KxInfo::Set(GameState, "Gamma", 2.0f);
    TraceText trace;
    EXPECT_FALSE(KxInfo::Save(GameState));
    EXPECT_EQ(ReadFile(path), "set Gamma f 1\n");
    EXPECT_EQ(Names(sub), std::set<std::string>{"GameState.txt"});
}

TEST_F(Stores, ShippedSettingsLoadWithTheirDefaults) {
    std::string error;
    // KX_DATA_DIR has to be a string literal, because the path is joined with it at compile time.
    ASSERT_TRUE(KxInfo::Load(ConfigState, KX_DATA_DIR "/config/ConfigState.txt", error)) << error;
    ASSERT_TRUE(KxInfo::Load(GameState, KX_DATA_DIR "/config/GameState.txt", error)) << error;
    struct Case {
        KxInfoStore store;
        const char* key;
        Value expected;
    };
    const Case cases[] = {
        {ConfigState, "UIFile", std::string("UILayout.txt")},
        {ConfigState, "PuzzleEditor", false},
        {ConfigState, "Hints", true},
        {ConfigState, "MusicSupport", true},
        {ConfigState, "MusicBuffer", 2.0f},
        {ConfigState, "GoalAnimTime", 5.0f},
        {ConfigState, "RewardAnimTime", 3.0f},
        {ConfigState, "ToolBoxLayout", std::string("4x5")},
        {GameState, "Brightness", 0.0f},
        {GameState, "Gamma", 1.0f},
        {GameState, "Mouse", 0.5f},
        {GameState, "MusicVolume", 0.3f},
        {GameState, "VoiceVolume", 0.4f},
        {GameState, "SoundVolume", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The read converts where it can, so this pins the values and not the type letters in the
        // files: a bool stored as the integer 1 would pass too.
        std::optional<Value> read = GetAs(c.store, c.key, KindOf(c.expected));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.expected) << Describe(*read);
    }
    // Keys whose mere presence changes the game: an automatic puzzle load at start-up, and
    // the visual settings, applied only when all five are stored.
    for (const char* key : {"AutoLoadPuzzle"}) EXPECT_FALSE(KxInfo::Has(ConfigState, key)) << key;
    for (const char* key : {"Shadows", "EnvAnimation", "EnvBackdrop", "LightMaps", "TextureDeg"})
        EXPECT_FALSE(KxInfo::Has(GameState, key)) << key;
}

// --- localised texts ----------------------------------------------------------------------

class Texts : public testing::Test {
protected:
    // The texts are shared by the whole program through static functions, so each test starts and
    // ends without any.
    void SetUp() override { Localize::Clear(); }
    void TearDown() override { Localize::Clear(); }
    TempDir dir;
};

TEST_F(Texts, LookupsAnswerTheTextOrEmpty) {
    const std::string path = dir.File("English.txt");
    // Several strings after a key are joined with line breaks, and an empty one makes an empty
    // line: the three parts of "Play Help" give two paragraphs.
    WriteFile(path,
              "text AdvNew \"New adventure\"\n"
              "text \"Play Help\" \"Build it.\" \"\" \"Then press Go.\"\n"
              "text Blank \"\"\n"
              "file R4401go3 R4401go3.wav\n");
    std::string error;
    ASSERT_TRUE(Localize::Load(path, error)) << error;
    struct Case {
        const char* key;
        std::string text, file;
    };
    // Texts and cue files are looked up apart, so "R4401go3" has a file but no text. A blank text
    // and a missing key give the same answer, so callers cannot tell them apart.
    const Case cases[] = {
        {"AdvNew", "New adventure", ""},
        {"Play Help", "Build it.\n\nThen press Go.", ""},
        {"Blank", "", ""},
        {"R4401go3", "", "R4401go3.wav"},
        {"advnew", "", ""},  // case counts
        {"Missing", "", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "null");
        EXPECT_EQ(Localize::GetText(c.key), c.text);
        EXPECT_EQ(Localize::FileName(c.key), c.file);
    }
    Localize::Clear();
    EXPECT_EQ(Localize::GetText("AdvNew"), "");
    EXPECT_EQ(Localize::FileName("R4401go3"), "");
}

TEST_F(Texts, BadLanguageFileNamesFileLineAndWhatWasExpected) {
    struct Case {
        const char* badLine;
        const char* message;
        bool keepsEarlierLines = true;
    };
    // A key given as "" counts as no key at all. As in the store files, an open quote also keeps
    // the lines before it from being applied.
    const Case cases[] = {
        {"txt Key \"a text\"", "\"text\" or \"file\" instead of \"txt\""},
        {"text", "a key after text"},
        {"text \"\" x", "a key after text"},
        {"text Key", "the text after the key"},
        {"file", "a cue after file"},
        {"file Cue", "one file name after the cue"},
        {"file Cue a.wav b.wav", "one file name after the cue"},
        {"text Key \"open", "a closing quote", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badLine);
        // Each case writes the same "Before" and "After" keys, so what an earlier case loaded has
        // to go first.
        Localize::Clear();
        const std::string path = dir.File("bad.txt");
        WriteFile(path, std::string("text Before yes\n") + c.badLine + "\ntext After yes\n");
        std::string error;
        EXPECT_FALSE(Localize::Load(path, error));
        EXPECT_EQ(error, path + ":2: " + c.message);
        EXPECT_EQ(Localize::GetText("Before"), c.keepsEarlierLines ? "yes" : "");
        EXPECT_EQ(Localize::GetText("After"), "");
    }
}

TEST_F(Texts, ShippedLanguageFileLoads) {
    std::string error;
    ASSERT_TRUE(Localize::Load(KX_DATA_DIR "/text/English.txt", error)) << error;
    EXPECT_EQ(Localize::GetText("AdvNew"), "New adventure");
}

// Every spoken line the game flow asks for by a fixed cue names a sound file that is there
// (the voice plays it, ducks the music and tells the speaker).
TEST_F(Texts, TheShippedTextsNameAVoiceFileForEveryGameFlowCue) {
    std::string error;
    ASSERT_TRUE(Localize::Load(KX_DATA_DIR "/text/English.txt", error)) << error;
    for (const char* cue : {"R4401go3", "MM", "Reward", "Briefing01", "Briefing02"}) {
        SCOPED_TRACE(cue);
        const std::string file = Localize::FileName(cue);
        // Stops here on an unknown cue, since the check below would otherwise look for a file
        // named just ".kxs".
        ASSERT_FALSE(file.empty());
        // The name from the texts keeps its own extension and .kxs is appended to it: a.wav is
        // looked for as a.wav.kxs.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(KX_DATA_DIR) + "/" + file + ".kxs")) << file;
    }
}

// Dates come out in UTC whatever TZ says, from the year 1 to the end of 9999.
TEST(DateTime, SecondsFormatTheSameInEveryTimeZone) {
    struct Case {
        long seconds;
        const char* date;
        const char* time;
    };
    // Times before 1970 need division rounded down: -1 / 86400 is 0 in C++, which would give the
    // wrong day, while rounding down gives day -1 and second 86399, that is 23:59:59.
    const Case cases[] = {
        {0, "1970-01-01", "00:00:00"},
        {-1, "1969-12-31", "23:59:59"},
        {951782400, "2000-02-29", "00:00:00"},  // a leap day of a 400th year
        {951868799, "2000-02-29", "23:59:59"},
        {-2203891201, "1900-02-28", "23:59:59"},  // 1900 has no leap day
        {4107542400, "2100-03-01", "00:00:00"},   // nor has 2100
        {1735300000, "2024-12-27", "11:46:40"},
        {2147483647, "2038-01-19", "03:14:07"},
        {-62135596800, "0001-01-01", "00:00:00"},
        {253402300799, "9999-12-31", "23:59:59"},
    };
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate what getenv returned. Afterwards the pointer itself is
    // just tested for null, to tell an unset TZ from an empty one.
    const std::string savedZone = zone ? zone : "";
    // POSIX zone strings count hours west of Greenwich: EST5EDT lies behind UTC and has daylight
    // saving, JST-9 lies nine hours ahead. Local time used by mistake would shift the results in
    // opposite directions.
    for (const char* tz : {"UTC0", "EST5EDT", "JST-9"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(c.seconds));
            // The question marks make a call that leaves its outputs untouched fail.
            std::string date = "?", time = "?";
            Localize::SecondsToDateTime(c.seconds, date, time);
            EXPECT_EQ(date, c.date);
            EXPECT_EQ(time, c.time);
        }
    }
    if (zone) ::setenv("TZ", savedZone.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// --- small free functions -----------------------------------------------------------------

TEST(Util, ToUpperChangesAsciiLettersOnly) {
    struct Case {
        const char* text;
        const char* upper;
    };
    // Where char is signed, \xff is -1, the value of EOF, and other high bytes are negative too.
    // Handing them straight to the C library's toupper would be undefined, so these cases matter
    // beyond the letters.
    const Case cases[] = {
        {"m1010", "M1010"},
        {"Mixed Case_z", "MIXED CASE_Z"},
        {"", ""},
        {nullptr, ""},
        {"caf\xc3\xa9 \xff", "CAF\xc3\xa9 \xff"},  // bytes above 127 stay
        {"`az{", "`AZ{"},                          // the neighbours of a and z stay
    };
    for (const Case& c : cases) EXPECT_EQ(ToUpper(c.text), c.upper) << (c.text ? c.text : "null");
}

TEST(Util, ModTimeIsTheFilesOrZero) {
    TempDir dir;
    const std::string path = dir.File("shot (000).bmp");
    WriteFile(path, "x");
    // The access time comes first and the modification time second; they differ so that returning
    // the other one is noticed.
    const struct utimbuf stamp = {1000000000, 1234567890};
    ASSERT_EQ(::utime(path.c_str(), &stamp), 0);
    EXPECT_EQ(GetModTime(path.c_str()), 1234567890L);
    // Zero stands for "no such file", which also covers the empty and the null path.
    EXPECT_EQ(GetModTime(dir.File("shot (001).bmp").c_str()), 0L);
    EXPECT_EQ(GetModTime(""), 0L);
    EXPECT_EQ(GetModTime(nullptr), 0L);
}

// The sequences the plug-ins were tuned with, worked out apart from the generator from
// state = state * 214013 + 2531011, value = (state >> 16) & 0x7fff.
TEST(Rand, SeedsGiveThePinnedSequences) {
    struct Case {
        unsigned seed;
        std::vector<int> values;
    };
    // Worked for seed 1: 1 * 214013 + 2531011 = 2745024, and shifted right by 16 bits that is 41.
    // Seed 0 leaves the 2531011 alone, which gives 38.
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {69, {263, 28463, 8682, 24405, 32432, 20597, 26516, 26911, 2870, 32379}},
        {0, {38, 7719, 21238}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Seeding restarts the sequence, so each case is independent of the draws made before it.
        kxcrt::srand(c.seed);
        std::vector<int> drawn;
        for (std::size_t i = 0; i < c.values.size(); ++i) drawn.push_back(kxcrt::rand());
        EXPECT_EQ(drawn, c.values);
    }
}

// The seeds include the largest 32-bit value, so the very first step already has to wrap.
TEST(Rand, LongRunFollowsTheRecurrenceWithinFifteenBits) {
    for (unsigned seed : {1u, 69u, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        kxcrt::srand(seed);
        std::uint64_t state = seed;  // wide, reduced by hand: independent of the 32-bit wrap
        for (int i = 0; i < 100000; ++i) {
            // The state stays below 2^32 and the factor below 2^18, so the product stays below
            // 2^50 and cannot overflow 64 bits before the reduction.
            state = (state * 214013 + 2531011) % (std::uint64_t{1} << 32);
            const int expected = static_cast<int>((state >> 16) % 32768);
            const int value = kxcrt::rand();
            // ASSERT ends the test at the first draw that is off; EXPECT could report up to 100000
            // of them for one slip.
            ASSERT_GE(value, 0) << "draw " << i;
            ASSERT_LE(value, kxcrt::RAND_MAX_15) << "draw " << i;
            ASSERT_EQ(value, expected) << "draw " << i;
        }
    }
}

}  // namespace
