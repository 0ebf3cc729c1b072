#include "ZavoRovu/localization/Localization.h"

#include "ZavoRovu/localization/FakeLocalizationResources.h"

#include <gtest/gtest.h>

namespace zavorovu {
namespace {

using test::FakeLocalizationResources;

class LocalizationTests : public ::testing::Test {
protected:
    void SetUp() override {
        resources = std::make_shared<FakeLocalizationResources>();
        resources->table = {
            {"每个 Dock 最多 256 个组件。", "A Dock can hold at most 256 items."},
            {"无法把文件交给 %@：%@", "Couldn’t hand the files to %2$@ (%1$@)"},
            {"保存失败：%@", "Couldn’t save: %@ (%3$@)"},
            {"将 %@ 个项目移到废纸篓？", "Move %@ items to the Trash?"},
            {"将 1 个项目移到废纸篓？", "Move 1 item to the Trash?"},
        };
        // A template that would also match the table's key: the table comes first.
        resources->patterns = test::xmlStringDictionary({{"每个 Dock 最多 {} 个组件。", "At most {} items."}});
        installLocalizationResources(resources);
    }

    void TearDown() override { installLocalizationResources(nullptr); }

    std::shared_ptr<FakeLocalizationResources> resources;
};

TEST_F(LocalizationTests, FixedTextsComeFromTheTableElseStayAsTheyAre) {
    EXPECT_EQ(L("每个 Dock 最多 256 个组件。"), "A Dock can hold at most 256 items.");
    EXPECT_EQ(L("Couldn’t eject the disk."), "Couldn’t eject the disk.");
    installLocalizationResources(nullptr);
    EXPECT_EQ(L("每个 Dock 最多 256 个组件。"), "每个 Dock 最多 256 个组件。");
}

TEST_F(LocalizationTests, FormatsUseTheTranslationsNumberedArguments) {
    EXPECT_EQ(LF("无法把文件交给 %@：%@", "预览", "权限不足"), "Couldn’t hand the files to 权限不足 (预览)");
    // The translation asks for an argument the call does not pass: it stays as written.
    EXPECT_EQ(LF("保存失败：%@", "磁盘已满"), "Couldn’t save: 磁盘已满 (%3$@)");
    EXPECT_EQ(LF("文件或应用不存在：%@", "/Applications/x.app"), "文件或应用不存在：/Applications/x.app");
}

// A count of one has its own words where the table gives them; every other count takes
// the pattern.
TEST_F(LocalizationTests, AWholeTextWithItsValuesWinsOverThePattern) {
    EXPECT_EQ(LF("将 %@ 个项目移到废纸篓？", "1"), "Move 1 item to the Trash?");
    EXPECT_EQ(LF("将 %@ 个项目移到废纸篓？", "2"), "Move 2 items to the Trash?");
    EXPECT_EQ(LF("将 %@ 个项目移到废纸篓？", "11"), "Move 11 items to the Trash?");
}

TEST(TextFormatTests, OnlyTextConversionsAreFilled) {
    struct Case {
        std::string format;
        std::vector<std::string> arguments;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"%@ → %@", {"a", "b"}, "a → b"},
        {"%2$@ → %1$@", {"a", "b"}, "b → a"},
        {"%1$@ %1$@", {"a"}, "a a"},
        {"%@ and %@", {"a"}, "a and %@"},  // never reads past the arguments
        {"%@", {}, "%@"},
        {"%0$@ %12$@", {"a"}, "%0$@ %12$@"},
        {"%@", {"a", "b"}, "a"},
        {"100%% %@", {"done"}, "100% done"},
        {"%d %s %1$d %.2f %", {"a"}, "%d %s %1$d %.2f %"},  // other conversions stay as written
        {"%@", {"%@ %2$@ %%"}, "%@ %2$@ %%"},               // an argument is not formatted again
        {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LF(testCase.format, testCase.arguments), testCase.expected) << testCase.format;
    }
}

}  // namespace
}  // namespace zavorovu
