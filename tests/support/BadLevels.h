/*
 * Pairs faulty level texts with the exact wording a refusal must carry, starting at the colon and
 * line number that follow the file's name. Short texts are literals; a deep carrier chain and a
 * huge key are built first as strings, which the table's rows then view. Rows hold pointers and
 * views, not copies, so whatever they refer to must live as long as the table.
 */
#pragma once
// Level files that must be refused, each with the message the readers give after "file".
// Shared by the stage tests (through the game) and the command-line tests (through kxhost).
#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

using namespace std::string_view_literals;

struct BadLevel {
    const char* name;
    // A view made from a plain literal ends at its first NUL, so a row with NUL bytes inside needs
    // the sv suffix, which keeps the literal's full length.
    std::string_view text;  // may hold NUL bytes
    const char* message;    // after "file:"
};

// A chain of carriers one deeper than the platform takes: actor c1 on c0, c2 on c1, ...
inline std::string CarrierChain(int depth) {
    std::string text = "actor TESTPROBE c0\nend\n";
    for (int i = 1; i <= depth; ++i)
        text += "actor TESTPROBE c" + std::to_string(i) + "\n  carrier c" + std::to_string(i - 1) + "\nend\n";
    return text;
}
inline const std::string kTooDeepCarriers = CarrierChain(33);
// A key of a megabyte: the message quotes only its start.
inline const std::string kHugeKey = "space T\n" + std::string(1 << 20, 'k') + " 1\n";

inline const BadLevel kBadLevels[] = {
    {"UnknownKey", "space T\nbogus 1\n", ":2: space, option, actor or camera (not \"bogus\")"},
    {"CameraTooShort", "space T\ncamera 1 2 3 4 5\n",
     ":2: camera X Y Z AT_X AT_Y AT_Z [NAME VALUE ...] looking at another point"},
    {"CameraLooksAtItself", "space T\ncamera 1 2 3 1 2 3\n",
     ":2: camera X Y Z AT_X AT_Y AT_Z [NAME VALUE ...] looking at another point"},
    {"CameraAttributeWithoutValue", "space T\ncamera 0 0 9 0 0 0 MURK_CAM\n",
     ":2: camera X Y Z AT_X AT_Y AT_Z [NAME VALUE ...] looking at another point"},
    {"UnknownActorKey", "actor TESTPROBE p\n  colour red\nend\n", ":2: at, rotate, scale, attr, carrier or end (not \"colour\")"},
    {"MissingField", "actor TESTPROBE\nend\n", ":1: actor TYPE INSTANCE [BEHAVIOUR]"},
    {"BadNumber", "actor TESTPROBE p\n  at 1 x 3\nend\n", ":2: at X Y Z (three finite numbers)"},
    {"NotFinite", "actor TESTPROBE p\n  at 1 nan 3\nend\n", ":2: at X Y Z (three finite numbers)"},
    {"Infinite", "actor TESTPROBE p\n  at 1 1e999 3\nend\n", ":2: at X Y Z (three finite numbers)"},
    {"ZeroAxis", "actor TESTPROBE p\n  rotate 0 0 0 1\nend\n", ":2: rotate AX AY AZ ANGLE (a non-zero axis and finite numbers)"},
    {"BadAttrType", "actor TESTPROBE p\n  attr A x 1\nend\n", ":2: attr NAME i|f|s VALUE"},
    {"UnknownType", "actor NOSUCHTYPE p\nend\n", ":1: a known type code: no model for the type code NOSUCHTYPE in " KX_DATA_DIR "/models"},
    {"PathAsType", "actor ../TESTPROBE p\nend\n", ":1: a known type code: \"../TESTPROBE\" is not a type code"},
    {"UnknownBehaviour", "actor TESTPROBE p no_such_behaviour\nend\n", ":1: a behaviour that a plug-in has (\"no_such_behaviour\" is not)"},
    {"DuplicateInstance", "actor TESTPROBE p\nend\nactor TESTPROBE p\nend\n", ":3: an instance name not used above (\"p\" is)"},
    {"CycleOfCarriers", "actor TESTPROBE a\n  carrier b\nend\nactor TESTPROBE b\n  carrier a\nend\n", ":2: a carrier defined above (\"b\" is not)"},
    {"SelfCarrier", "actor TESTPROBE a\n  carrier a\nend\n", ":2: a carrier defined above (\"a\" is not)"},
    {"UnknownCarrierNode", "actor TESTPROBE a\nend\nactor TESTPROBE b\n  carrier a nose\nend\n", ":3: a node \"nose\" of a"},
    {"MissingEnd", "actor TESTPROBE a\n  at 0 0 0\n", ":1: an end for this actor"},
    {"OpenQuote", "actor TESTPROBE a\n  attr L s \"open\nend\n", ":2: a closing quote"},
    {"NulInNumber", "actor TESTPROBE p\n  at 10\0 0 0\nend\n"sv, ":2: at X Y Z (three finite numbers)"},
    {"NulInAttrNumber", "actor TESTPROBE p\n  attr Gamma f 1\0" "5\nend\n"sv, ":2: attr NAME i|f|s VALUE"},
    {"HexNumber", "actor TESTPROBE p\n  at 0x10 0 0\nend\n", ":2: at X Y Z (three finite numbers)"},
    {"QuotedBlankNumber", "actor TESTPROBE p\n  at \" 1\" 0 0\nend\n", ":2: at X Y Z (three finite numbers)"},
    {"ControlBytesEscaped", "space T\nbo\x01g\0us 1\n"sv, ":2: space, option, actor or camera (not \"bo\\x01g\\x00us\")"},
    {"NotUtf8Escaped", "space T\nbo\xff\xc3g 1\n", ":2: space, option, actor or camera (not \"bo\\xff\\xc3g\")"},
    {"HugeKeyQuotedShort", kHugeKey, ":2: space, option, actor or camera (not \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\")"},
    {"CarriersTooDeep", kTooDeepCarriers, ":100: carriers stacked at most 32 deep"},
};

// Test names print as the case names.
inline void PrintTo(const BadLevel& c, std::ostream* os) { *os << c.name; }

}  // namespace testing_support
