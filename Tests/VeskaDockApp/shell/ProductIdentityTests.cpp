/*
 * Checks where the application keeps its data and which special modes its arguments switch on. The
 * data folder is looked for in the environment variable, then in the `--data-dir` argument, then
 * under the user's data folder, where the last part of the path is a given folder name or a
 * default. The override function covers the first two sources by itself and reports when neither
 * applies. Both classes work from a `LaunchEnvironment` value, so the tests touch neither disk nor
 * real environment.
 */
#include <gtest/gtest.h>

#include <array>

#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/shell/ProductIdentity.h"

namespace veskadock {
namespace {

TEST(ProductIdentityTest, DataDirectoryByPrecedence) {
    struct Case {
        const char* name;
        LaunchEnvironment launch;
        // The name for the last part of the path. An empty name, one with a slash and ".." are
        // passed over for the default, so the name can't lead out of the data folder.
        std::optional<std::string> folderName;
        std::string expected;
    };
    const LaunchEnvironment::Variables home{{"HOME", "/home/u"}};
    // Takes its argument by value and adds HOME to that copy, so a case lists just the variables
    // it is about and `home` stays unchanged for the next.
    auto with = [&](LaunchEnvironment::Variables extra) {
        extra.insert(home.begin(), home.end());
        return extra;
    };
    // A relative argument is not resolved against the working directory: with "rel" and
    // "/srv/launch" the result is still the folder under HOME. The first `--data-dir` is the one
    // judged, so a relative one is dropped without trying the second. A trailing slash is cut from
    // "/env/data/", but "/" as argument stays "/". A HOME of "/" gives "/.local/share/Wharfline",
    // with a single slash in front.
    const std::vector<Case> cases{
        {"environment wins",
         {{"app", "--data-dir", "/args"}, with({{"VESKADOCK_DATA_DIR", "/env/data/"}})},
         std::nullopt,
         "/env/data"},
        {"environment wins with a relative argument",
         {{"app", "--data-dir", "rel"}, with({{"VESKADOCK_DATA_DIR", "/env"}})},
         std::nullopt,
         "/env"},
        {"argument", {{"app", "--data-dir", "/args/d"}, home}, std::nullopt, "/args/d"},
        {"argument without value", {{"app", "--data-dir"}, home}, std::nullopt, "/home/u/.local/share/Wharfline"},
        {"relative argument is ignored",
         {{"app", "--data-dir", "rel"}, home, "/srv/launch"},
         std::nullopt,
         "/home/u/.local/share/Wharfline"},
        {"a repeated argument: the first counts",
         {{"app", "--data-dir", "/first", "--data-dir", "/second"}, home},
         std::nullopt,
         "/first"},
        {"a relative first argument hides a later absolute one",
         {{"app", "--data-dir", "rel", "--data-dir", "/second"}, home},
         std::nullopt,
         "/home/u/.local/share/Wharfline"},
        {"root as argument", {{"app", "--data-dir", "/"}, home}, std::nullopt, "/"},
        {"xdg data home", {{"app"}, with({{"XDG_DATA_HOME", "/xdg"}})}, std::nullopt, "/xdg/Wharfline"},
        {"relative xdg is ignored",
         {{"app"}, with({{"XDG_DATA_HOME", "xdg"}})},
         std::nullopt,
         "/home/u/.local/share/Wharfline"},
        {"bundle folder name", {{"app"}, home}, "Harbour", "/home/u/.local/share/Harbour"},
        {"empty bundle folder name", {{"app"}, home}, "", "/home/u/.local/share/Wharfline"},
        {"bundle folder name with a slash", {{"app"}, home}, "../x", "/home/u/.local/share/Wharfline"},
        {"bundle folder name dot dot", {{"app"}, home}, "..", "/home/u/.local/share/Wharfline"},
        {"root home", {{"app"}, {{"HOME", "/"}}}, std::nullopt, "/.local/share/Wharfline"},
        {"account home without HOME",
         {{"app"}, {}, "/", "/home/acct"},
         std::nullopt,
         "/home/acct/.local/share/Wharfline"},
        {"account home for a relative HOME",
         {{"app"}, {{"HOME", "u"}}, "/", "/home/acct"},
         std::nullopt,
         "/home/acct/.local/share/Wharfline"},
        {"no home at all", {{"app"}, {}}, std::nullopt, "/.local/share/Wharfline"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProductIdentity::dataDirectory(c.launch, c.folderName), c.expected) << c.name;
    }
}

TEST(ProductIdentityTest, ArgumentsAreKeptAsBytes) {
    const std::string name = "/data/\xff\xfe";
    // 0xff and 0xfe never occur in valid UTF-8, so converting the path to a Unicode string and
    // back would change it and name another folder.
    EXPECT_EQ(ProductIdentity::dataDirectory({{"app", "--data-dir", name}, {}}, std::nullopt), name);
}

TEST(ProductIdentityTest, OverrideIsTheVariableWhateverItHolds) {
    // An empty variable is returned as it is and still hides the argument, so a caller must tell
    // an empty string from `nullopt`. `LaunchRole::decide` relies on no such fallback either: it
    // refuses a launch whose variable is empty.
    EXPECT_EQ(ProductIdentity::dataDirectoryOverride({{"app", "--data-dir", "/x"}, {{"VESKADOCK_DATA_DIR", ""}}}), "");
    EXPECT_EQ(ProductIdentity::dataDirectoryOverride({{"app", "--data-dir", "/x"}, {}}), "/x");
    EXPECT_EQ(ProductIdentity::dataDirectoryOverride({{"app", "--data-dir"}, {}}), std::nullopt);
    // A relative argument counts as no override, the same as one lacking its value.
    EXPECT_EQ(ProductIdentity::dataDirectoryOverride({{"app", "--data-dir", "x/"}, {}}), std::nullopt);
}

TEST(ExecutionModeTest, FlagTable) {
    struct Case {
        std::vector<std::string> arguments;
        // backgroundTest, backgroundLaunch, uiReview, displayReview, displayLifecycleReview
        std::array<bool, 5> flags;
    };
    // The three review flags count only together with `--background-test`, wherever it stands in
    // the list, while `--background-launch` needs no companion. Matching is exact, so
    // "--background-test=1" and the upper-case spelling switch on nothing.
    const Case cases[] = {
        {{"app"}, {false, false, false, false, false}},
        {{"app", "--background-test"}, {true, false, false, false, false}},
        {{"app", "--background-launch"}, {false, true, false, false, false}},
        {{"app", "--ui-review", "--display-review", "--display-lifecycle-review"}, {false, false, false, false, false}},
        {{"app", "--display-lifecycle-review", "--background-test", "--ui-review", "--display-review"},
         {true, false, true, true, true}},
        {{"app", "--background-test", "--display-review"}, {true, false, false, true, false}},
        // Compared whole, the program name included.
        {{"--background-test"}, {true, false, false, false, false}},
        {{"app", "--background-test=1", "--BACKGROUND-TEST"}, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // No variables are passed, yet `uiReview()` is expected to be true in one case: the mode
        // reports what was asked for, and the consent variable is weighed in `LaunchRole::decide`.
        const ExecutionMode mode({c.arguments, {}});
        // The order must follow the comment on `flags`; with five values of one type, a swapped
        // pair would still compile.
        const std::array<bool, 5> flags{mode.backgroundTest(), mode.backgroundLaunch(), mode.uiReview(),
                                        mode.displayReview(), mode.displayLifecycleReview()};
        EXPECT_EQ(flags, c.flags) << testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace veskadock
