/*
 * Checks the decision a launch begins with: run the application, print help or version, act as the
 * switcher's watchdog, or refuse with a reason. The decision is computed from a
 * `LaunchEnvironment` value alone, so tables of arguments and variables cover it without starting
 * a process. Arguments that follow the watchdog flag are carried in the role, and
 * `SwitcherWatchdog::run` does its own checking of such a list, as the last test shows.
 */
#include <gtest/gtest.h>

#include "VeskaDock/shell/LaunchRole.h"
#include "VeskaDock/shell/SwitcherWatchdog.h"

namespace veskadock {
namespace {

TEST(LaunchRoleTest, RolesAndRefusals) {
    using Kind = LaunchRole::Kind;
    struct Case {
        const char* name;
        // Filled in order as arguments, then variables; the fields after them keep their defaults.
        LaunchEnvironment launch;
        Kind kind;
        std::string refusal;
    };
    const std::string isolation = "Background tests require isolated VESKADOCK_DATA_DIR";
    const std::string absolute = "VESKADOCK_DATA_DIR must be an absolute path";
    const std::string review = "UI review requires explicit VESKADOCK_ALLOW_VISIBLE_REVIEW=1";
    // A variable that is set but empty counts as present, so it is refused as not absolute and not
    // as missing. `--data-dir` does not satisfy a background test; the variable is required.
    // Consent is compared as text, so "01" and "true" fail where "1" passes. A relative folder is
    // refused even in an ordinary launch, whereas `--ui-review` without `--background-test` asks
    // for no consent.
    const Case cases[] = {
        {"ordinary launch", {{"app"}, {}}, Kind::application, ""},
        {"background test", {{"app", "--background-test"}, {{"VESKADOCK_DATA_DIR", "/tmp/x"}}}, Kind::application, ""},
        {"background test without a folder",
         {{"app", "--background-test", "--data-dir", "/tmp/x"}, {}},
         Kind::refused,
         isolation},
        {"empty folder", {{"app", "--background-test"}, {{"VESKADOCK_DATA_DIR", ""}}}, Kind::refused, absolute},
        {"relative folder",
         {{"app", "--background-test"}, {{"VESKADOCK_DATA_DIR", "checks"}}},
         Kind::refused,
         absolute},
        {"relative folder outside a test", {{"app"}, {{"VESKADOCK_DATA_DIR", "./d"}}}, Kind::refused, absolute},
        {"review without consent",
         {{"app", "--background-test", "--ui-review"}, {{"VESKADOCK_DATA_DIR", "/tmp/x"}}},
         Kind::refused,
         review},
        {"review with consent \"true\"",
         {{"app", "--background-test", "--ui-review"},
          {{"VESKADOCK_DATA_DIR", "/tmp/x"}, {"VESKADOCK_ALLOW_VISIBLE_REVIEW", "true"}}},
         Kind::refused,
         review},
        {"review with consent \"01\"",
         {{"app", "--background-test", "--ui-review"},
          {{"VESKADOCK_DATA_DIR", "/tmp/x"}, {"VESKADOCK_ALLOW_VISIBLE_REVIEW", "01"}}},
         Kind::refused,
         review},
        {"review with consent",
         {{"app", "--background-test", "--ui-review"},
          {{"VESKADOCK_DATA_DIR", "/tmp/x"}, {"VESKADOCK_ALLOW_VISIBLE_REVIEW", "1"}}},
         Kind::application,
         ""},
        {"review flag outside a test", {{"app", "--ui-review"}, {}}, Kind::application, ""},
        {"watchdog wins over refusals",
         {{"app", "--background-test", "--switcher-watchdog", "42"}, {}},
         Kind::watchdog,
         ""},
    };
    for (const Case& c : cases) {
        const LaunchRole role = LaunchRole::decide(c.launch);
        EXPECT_EQ(role.kind, c.kind) << c.name;
        EXPECT_EQ(role.refusal, c.refusal) << c.name;
    }
    // Pinned as a number because whoever starts the process sees it as an exit status; mistakes in
    // the options carry 2 instead, as the next test checks.
    EXPECT_EQ(LaunchRole::refusedStatus, 64);
}

TEST(LaunchRoleTest, HelpVersionAndWrongOptionsAnswerBeforeAnythingElse) {
    using Kind = LaunchRole::Kind;
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        std::string refusal;
    };
    // The order of precedence is: a wrong option, then help, then version, then the environment's
    // demands. So `--help --bogus` is refused, `--version --help` gives help, and
    // `--background-test --version` prints the version although the same launch without
    // `--version` would be refused for lacking a data folder.
    const Case cases[] = {
        {{"app", "--help"}, Kind::help, ""},
        {{"app", "-h", "wharfline://show"}, Kind::help, ""},
        {{"app", "--version", "--help"}, Kind::help, ""},
        {{"app", "--version"}, Kind::version, ""},
        // Refusals of the environment wait: the user asked only for text.
        {{"app", "--background-test", "--version"}, Kind::version, ""},
        {{"app", "--data-dir", "/d", "--background-launch", "wharfline://toggle"}, Kind::application, ""},
        {{"app", "--hover-trace=/x/0.3.187-live-hover.json"}, Kind::application, ""},
        {{"app", "-session", "1234abcd", "-reverse"}, Kind::application, ""},
        // A value is not read as an option, even when it looks like one.
        {{"app", "--data-dir", "/-h"}, Kind::application, ""},
        {{"app", "--bogus"}, Kind::refused, "unknown option --bogus (see --help)"},
        {{"app", "--help", "--bogus"}, Kind::refused, "unknown option --bogus (see --help)"},
        {{"app", "-x"}, Kind::refused, "unknown option -x (see --help)"},
        {{"app", "--data-dir"}, Kind::refused, "--data-dir needs a value (see --help)"},
        {{"app", "--data-dir", "rel/d"}, Kind::refused, "--data-dir needs an absolute path, not rel/d"},
    };
    for (const Case& c : cases) {
        const LaunchRole role = LaunchRole::decide({c.arguments, {}});
        EXPECT_EQ(role.kind, c.kind) << testing::PrintToString(c.arguments);
        EXPECT_EQ(role.refusal, c.refusal) << testing::PrintToString(c.arguments);
        // The status is compared for refusals alone; for the other kinds this table makes no
        // statement about it.
        if (c.kind == Kind::refused) {
            EXPECT_EQ(role.status, 2) << testing::PrintToString(c.arguments);
        }
    }
}

TEST(LaunchRoleTest, WatchdogTakesTheArgumentsAfterItsFlag) {
    EXPECT_EQ(LaunchRole::decide({{"app", "--switcher-watchdog", "42", "x"}, {}}).watchdogArguments,
              (std::vector<std::string>{"42", "x"}));
    // The flag with nothing after it still selects the watchdog, with an empty list;
    // `SwitcherWatchdog::run` then answers that list with its usage status.
    EXPECT_TRUE(LaunchRole::decide({{"app", "--switcher-watchdog"}, {}}).watchdogArguments.empty());
    // The search includes the first argument, where the program name normally stands.
    EXPECT_EQ(LaunchRole::decide({{"--switcher-watchdog", "7"}, {}}).kind, LaunchRole::Kind::watchdog);
}

TEST(SwitcherWatchdogTest, NeedsAProcessIdAndEndsWithAParentThatIsGone) {
    // A pid must be a positive decimal number that fits: 0, "-5", trailing letters and
    // 99999999999, which exceeds 2147483647, are turned down. The last three lists begin with a
    // well-formed 12 and fail on what follows, so the whole list has to be checked before any
    // waiting on that process starts.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {""},
                                               {"abc"},
                                               {"12x"},
                                               {"-5"},
                                               {"+"},
                                               {"++7"},
                                               {"+-7"},
                                               {"0"},
                                               {"99999999999"},
                                               {"12", "--openbox"},
                                               {"12", "--openbox", ""},
                                               {"12", "--elsewhere", "/tmp/rc.xml"}})
        EXPECT_EQ(SwitcherWatchdog::run(arguments), SwitcherWatchdog::usageStatus) << testing::PrintToString(arguments);
    // Far above any pid the kernel hands out: no such process, so nothing to wait for.
    EXPECT_EQ(SwitcherWatchdog::run({"2147483647"}), 0);
    // One plus is accepted before digits, unlike the bare "+", "++7" and "+-7" above. The number
    // is 2^31 - 1, the largest a signed 32-bit pid can hold.
    EXPECT_EQ(SwitcherWatchdog::run({"+2147483647"}), 0) << "a leading plus is a sign";
}

}  // namespace
}  // namespace veskadock
