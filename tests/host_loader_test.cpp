// The host's loader against libraries that are not good behaviour plug-ins.
#include <gtest/gtest.h>

#include "Harness.h"
#include "host/PluginLibrary.h"
#include "statecore/Statecore.h"

using testing_support::TestPluginDir;

namespace {

// Tries shared libraries that cannot serve as plug-ins one at a time and checks the error text,
// then loads their whole directory and checks that the usable ones still work. The table of files
// and expected phrases feeds one parameterized test through PluginLibrary::Load. The PluginSet
// tests fill a set with LoadDirectory, which collects errors in a list, and then ask it for
// behaviours by name.
struct BrokenCase {
    const char* file;
    const char* message;  // what the error must say
};

const BrokenCase kBroken[] = {
    {"no_get_behavior.so", "lacks the export getBehavior"},
    {"no_behaviors.so", "offers no behaviour"},
    {"not_a_library.so", "cannot load plug-in"},
    {"does_not_exist.so", "cannot load plug-in"},
};

class BrokenPlugin : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPlugin, GivesAClearMessageAndNoLibrary) {
    std::string error;
    auto lib = host::PluginLibrary::Load(TestPluginDir() + "/" + GetParam().file, error);
    EXPECT_FALSE(lib);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().file), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Libraries, BrokenPlugin, ::testing::ValuesIn(kBroken), [](const auto& info) {
    std::string n = info.param.file;
    // gtest accepts only letters, digits and underscores in these names, so the extension is cut:
    // "no_behaviors.so" becomes no_behaviors.
    return n.substr(0, n.find('.'));
});

TEST(PluginSet, DirectoryLoadKeepsTheGoodOnesAndReportsTheRest) {
    host::PluginSet set;
    std::vector<std::string> errors;
    ASSERT_TRUE(set.LoadDirectory(TestPluginDir(), errors));
    EXPECT_EQ(errors.size(), 3u);  // no_get_behavior, no_behaviors, not_a_library
    KxBehavior* b = set.CreateBehavior("test_machine");
    EXPECT_TRUE(b);
    // The caller owns the behaviour, and deletes it while the set is still alive.
    delete b;
    EXPECT_EQ(set.CreateBehavior("no_such_behaviour"), nullptr);
    EXPECT_EQ(set.CreateBehavior(nullptr), nullptr);
}

TEST(PluginSet, UnreadableDirectoryIsReported) {
    host::PluginSet set;
    std::vector<std::string> errors;
    EXPECT_FALSE(set.LoadDirectory("/nonexistent/plugins", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/plugins"), std::string::npos);
}

}  // namespace
