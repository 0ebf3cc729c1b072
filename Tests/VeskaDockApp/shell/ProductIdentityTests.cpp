#include <gtest/gtest.h>

#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/shell/ProductIdentity.h"

namespace veskadock {
namespace {

TEST(ProductIdentityTest, DataDirectoryByPrecedence) {
    struct Case {
        const char* name;
        LaunchEnvironment launch;
        std::optional<std::string> folderName;
        std::string expected;
    };
    const LaunchEnvironment::Variables home{{"HOME", "/home/u"}};
    auto with = [&](LaunchEnvironment::Variables extra) {
        extra.insert(home.begin(), home.end());
        return extra;
    };
    const std::vector<Case> cases{
        {"environment wins",
         {{"app", "--data-dir", "/args"}, with({{"VESKADOCK_DATA_DIR", "/env/data/"}})},
         std::nullopt,
         "/env/data"},
        {"empty environment value is no override",
         {{"app", "--data-dir", "/args"}, with({{"VESKADOCK_DATA_DIR", ""}})},
         std::nullopt,
         "/args"},
        {"argument", {{"app", "--data-dir", "/args/d"}, home}, std::nullopt, "/args/d"},
        {"argument without value", {{"app", "--data-dir"}, home}, std::nullopt, "/home/u/.local/share/Wharfline"},
        {"relative argument", {{"app", "--data-dir", "rel"}, home, "/srv/launch"}, std::nullopt, "/srv/launch/rel"},
        {"relative environment value", {{"app"}, with({{"VESKADOCK_DATA_DIR", "d/"}}), "/"}, std::nullopt, "/d"},
        {"xdg data home", {{"app"}, with({{"XDG_DATA_HOME", "/xdg"}})}, std::nullopt, "/xdg/Wharfline"},
        {"relative xdg is ignored",
         {{"app"}, with({{"XDG_DATA_HOME", "xdg"}})},
         std::nullopt,
         "/home/u/.local/share/Wharfline"},
        {"bundle folder name", {{"app"}, home}, "Harbour", "/home/u/.local/share/Harbour"},
        {"empty bundle folder name", {{"app"}, home}, "", "/home/u/.local/share/Wharfline"},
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
    EXPECT_EQ(ProductIdentity::dataDirectory({{"app", "--data-dir", name}, {}}, std::nullopt), name);
}

TEST(ExecutionModeTest, BackgroundTestFlag) {
    EXPECT_TRUE(ExecutionMode({{"app", "--background-test"}, {}}).backgroundTest());
    EXPECT_FALSE(ExecutionMode({{"app", "--background-launch"}, {}}).backgroundTest());
}

}  // namespace
}  // namespace veskadock
