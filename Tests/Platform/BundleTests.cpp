/*
 * Checks how a Bundle turns environment variables into an ordered language list, picks one
 * localization from it, and answers string, property list and resource lookups. The fixture tests
 * write a small Resources tree into a temporary directory first and construct the Bundle
 * afterwards, so each decides which tables exist. The ShippedBundleTests read the real resources
 * found from the executable's directory, and also run them through the core's L, LF and
 * LocalizedPatterns. L and LF take no bundle argument: they depend on the one last passed to
 * installLocalizationResources, so the tests that install one put nullptr back at their end.
 */
#include "Platform/Bundle.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/localization/LocalizedPatterns.h"
#include "ZavoRovu/storage/ConfigBackupArchive.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own Resources directory, empty at the start. No Bundle is built here,
// because a test has to write its files first.
class BundleTests : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and the finished name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "BundleTests-XXXXXX").string();
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so no test
        // writes below an empty root.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        resources = root / "Resources";
        fs::create_directories(resources);
    }

    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path, std::string_view bytes) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a Bundle reads it. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Builds a property list of string values. Keys and values go in without XML escaping, so
    // callers must pass text free of & and <. An empty list still gives a valid dictionary, which
    // stands for a table that translates nothing.
    static std::string dictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : entries) xml += "<key>" + key + "</key><string>" + value + "</string>\n";
        return xml + "</dict>\n</plist>\n";
    }

    void writeTable(const std::string& localization,
                    const std::vector<std::pair<std::string, std::string>>& entries) const {
        write(resources / (localization + ".lproj") / "Localizable.strings", dictionary(entries));
    }

    fs::path root;
    fs::path resources;
};

// Each locale expands from the most specific name to the least: de_DE.UTF-8 loses its encoding and
// gives de-DE, de_DE, de. C and POSIX give no language at all.
TEST(BundleLanguageTests, PreferredLanguagesComeFromTheEnvironmentInOrder) {
    using Languages = std::vector<std::string>;
    struct Case {
        Bundle::Environment environment;
        Languages expected;
    };
    // An empty variable counts as unset, so LC_ALL="" lets LC_MESSAGES decide, while LC_ALL=POSIX
    // hides LANG. In pt_BR:fr::en the empty entry is skipped, and LANG's names follow the whole
    // LANGUAGE list. Chinese regions put their script first: CN and SG give zh-Hans, TW and HK
    // give zh-Hant. For zh_TW:zh_HK the second entry adds just zh-HK and zh_HK, since zh-Hant and
    // zh are already listed. zh-Hans then closes the Chinese names as a fallback, still ahead of
    // en-US when LANG adds English.
    const std::vector<Case> cases = {
        {{}, {}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de-DE", "de_DE", "de"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, {}},  // the first one set is the locale
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_CA"}, {"LANG", "de_DE"}}, {"fr-CA", "fr_CA", "fr"}},
        {{{"LANGUAGE", "pt_BR:fr::en"}, {"LANG", "de_DE@euro"}},
         {"pt-BR", "pt_BR", "pt", "fr", "en", "de-DE", "de_DE", "de"}},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-Hans", "zh-CN", "zh_CN", "zh"}},
        {{{"LANG", "zh_SG"}}, {"zh-Hans", "zh-SG", "zh_SG", "zh"}},
        {{{"LANGUAGE", "zh_TW:zh_HK"}}, {"zh-Hant", "zh-TW", "zh_TW", "zh", "zh-HK", "zh_HK", "zh-Hans"}},
        {{{"LANGUAGE", "zh-Hant"}}, {"zh-Hant", "zh_Hant", "zh", "zh-Hans"}},
        {{{"LANGUAGE", "zh_HK"}, {"LANG", "en_US"}},
         {"zh-Hant", "zh-HK", "zh_HK", "zh", "zh-Hans", "en-US", "en_US", "en"}},
    };
    for (const auto& testCase : cases) {
        // Spells out the variables so that a failure names the row it came from.
        std::string described;
        for (const auto& [name, value] : testCase.environment) described += name + "=" + value + " ";
        EXPECT_EQ(Bundle::preferredLanguages(testCase.environment), testCase.expected) << described;
    }
}

TEST_F(BundleTests, ReadsTheInformationPropertyList) {
    write(resources / "Info.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>CFBundleShortVersionString</key><string>2.3.1</string>"
          "<key>ProductURLScheme</key><string>wharfline</string>"
          "<key>CFBundleDevelopmentRegion</key><string>de</string>"
          "<key>CFBundleURLTypes</key><array><string>x</string></array>"
          "</dict></plist>");
    const Bundle bundle(resources, {});
    EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "2.3.1");
    EXPECT_EQ(bundle.infoString("ProductURLScheme"), "wharfline");
    // This key is present but holds an array, so a string lookup answers the same as for the
    // absent key below.
    EXPECT_EQ(bundle.infoString("CFBundleURLTypes"), std::nullopt);
    EXPECT_EQ(bundle.infoString("CFBundleVersion"), std::nullopt);
    // The region is deliberately not en, which is what a bundle without a readable list reports.
    EXPECT_EQ(bundle.developmentRegion(), "de");
}

TEST_F(BundleTests, AMissingOrDamagedInformationListHasNoKeys) {
    // The passes share one directory, so the missing list has to come before the damaged one; in
    // the other order the file would still be there.
    for (std::optional<std::string> info :
         {std::optional<std::string>(), std::optional<std::string>("<plist><dict><key>")}) {
        if (info) write(resources / "Info.plist", *info);
        writeTable("en", {{"取消", "Cancel"}});
        const Bundle bundle(resources, {});
        EXPECT_EQ(bundle.infoString("CFBundleName"), std::nullopt);
        // With no region to read, en is the default, which is why the English table still answers
        // on the next line.
        EXPECT_EQ(bundle.developmentRegion(), "en");
        EXPECT_EQ(bundle.localizedString("取消"), "Cancel");
    }
}

// A key that the chosen table lacks gives nullopt, even when the English table has it. 打开 exists
// in English alone to show this.
TEST_F(BundleTests, OneLocalizationIsChosenAndTablesAreNeverChained) {
    writeTable("en", {{"取消", "Cancel"}, {"打开", "Open"}});
    writeTable("de", {{"取消", "Abbrechen"}});
    // An empty table can still be chosen, so the Chinese rows expect zh-Hans together with two
    // failed lookups.
    writeTable("zh-Hans", {});
    fs::create_directories(resources / "fr.lproj");  // a localization without a table

    struct Case {
        const char* name;
        Bundle::Environment environment;
        std::optional<std::string> localization;
        std::optional<std::string> cancel;
        std::optional<std::string> open;  // missing from every table but the English one
    };
    // The first preferred name with a folder wins. de_AT tries de-AT and de_AT before it reaches
    // de. fr:de stops at fr, because the folder alone is enough, and its missing table makes both
    // lookups fail. zh_TW finds no zh-Hant folder and ends at zh-Hans. Names containing a slash
    // select nothing, and C adds no language, so the last row falls back to en.
    const std::vector<Case> cases = {
        {"nothing set", {}, "en", "Cancel", "Open"},
        {"a language the bundle has", {{"LANG", "de_AT.UTF-8"}}, "de", "Abbrechen", std::nullopt},
        {"LC_ALL over LANG", {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "de", "Abbrechen", std::nullopt},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "de_DE"}, {"LANG", "zh_CN.UTF-8"}}, "de", "Abbrechen", std::nullopt},
        {"the first of a LANGUAGE list", {{"LANGUAGE", "fr:de"}}, "fr", std::nullopt, std::nullopt},
        {"a LANGUAGE list before LANG",
         {{"LANGUAGE", "it:de"}, {"LANG", "en_US.UTF-8"}},
         "de",
         "Abbrechen",
         std::nullopt},
        {"an unknown language", {{"LANG", "sv_SE.UTF-8"}}, "en", "Cancel", "Open"},
        {"C", {{"LANG", "C"}}, "en", "Cancel", "Open"},
        {"POSIX", {{"LC_ALL", "POSIX"}}, "en", "Cancel", "Open"},
        {"zh_CN", {{"LANG", "zh_CN.UTF-8"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"zh_SG", {{"LANG", "zh_SG.UTF-8"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"zh-Hans", {{"LANGUAGE", "zh-Hans"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"bare zh", {{"LANG", "zh"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"zh_TW without a traditional localization", {{"LANG", "zh_TW.UTF-8"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"zh_HK without a traditional localization", {{"LANG", "zh_HK.UTF-8"}}, "zh-Hans", std::nullopt, std::nullopt},
        {"names that are not plain", {{"LANGUAGE", "../en:x/y"}, {"LANG", "C"}}, "en", "Cancel", "Open"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Bundle bundle(resources, testCase.environment);
        EXPECT_EQ(bundle.localization(), testCase.localization);
        EXPECT_EQ(bundle.localizedString("取消"), testCase.cancel);
        EXPECT_EQ(bundle.localizedString("打开"), testCase.open);
        EXPECT_EQ(bundle.localizedString("没有这条"), std::nullopt);
    }

    // Written after the loop because the zh_TW and zh_HK rows above rely on this folder being
    // absent. With it in place both choose zh-Hant, while zh_CN keeps zh-Hans.
    writeTable("zh-Hant", {{"取消", "取消（繁）"}});
    EXPECT_EQ(Bundle(resources, {{"LANG", "zh_TW.UTF-8"}}).localization(), "zh-Hant");
    EXPECT_EQ(Bundle(resources, {{"LANG", "zh_HK.UTF-8"}}).localization(), "zh-Hant");
    EXPECT_EQ(Bundle(resources, {{"LANG", "zh_CN.UTF-8"}}).localization(), "zh-Hans");
}

TEST_F(BundleTests, ResourcesAreFoundAtTheTopThenInTheLocalizations) {
    write(resources / "Patterns.plist", dictionary({{"打开失败：{}", "Couldn’t open: {}"}}));
    write(resources / "de.lproj" / "Help.txt", "Hilfe");
    write(resources / "en.lproj" / "Help.txt", "Help");
    // A decoy under the same name as the top-level file. It is no property list, so reading it
    // instead would leave the template below untranslated.
    write(resources / "en.lproj" / "Patterns.plist", "not the one");
    writeTable("de", {{"权限不足", "permission denied"}});
    // Held by shared pointer because LocalizedPatterns is given the same bundle further down.
    auto bundle = std::make_shared<const Bundle>(resources, Bundle::Environment{{"LANG", "de_DE"}});

    // No Help.txt lies at the top and two localizations have one, so the German locale decides
    // which is read.
    EXPECT_EQ(bundle->resourceData("Help", "txt"), "Hilfe");
    EXPECT_EQ(bundle->resourcePath("Help", "txt"), resources / "de.lproj" / "Help.txt");
    EXPECT_EQ(bundle->resourceData("Help", "md"), std::nullopt);
    EXPECT_EQ(bundle->resourceData("Info", "plist"), std::nullopt);

    // The bundle serves the core's templates and its lookups of captured values.
    const zavorovu::LocalizedPatterns patterns(bundle);
    // The template matches with 权限不足 captured at {}. The captured text is then looked up in the
    // German table, giving "permission denied", and put into the translated template.
    EXPECT_EQ(patterns.translate("打开失败：权限不足"), "Couldn’t open: permission denied");
}

// The directories are added one at a time, so each expectation differs from the one before by a
// single new candidate.
TEST_F(BundleTests, ResourcesAreFoundBesideTheExecutableOrUnderTheInstalledPrefix) {
    const fs::path bin = root / "prefix" / "bin";
    const fs::path installed = root / "prefix" / "share" / "wharfline" / "Resources";
    fs::create_directories(bin);
    EXPECT_EQ(Bundle::findResources(bin), std::nullopt);

    fs::create_directories(installed);
    EXPECT_EQ(Bundle::findResources(bin), installed);

    // The installed directory still exists here, so this shows that the one beside the executable
    // takes precedence.
    fs::create_directories(bin / "Resources");
    EXPECT_EQ(Bundle::findResources(bin), bin / "Resources");
}

TEST(ShippedBundleTests, TheResourcesBesideTheExecutableAreWellFormed) {
    const auto directory = Bundle::executableDirectory();
    // ASSERT rather than EXPECT, because the optional is dereferenced next.
    ASSERT_TRUE(directory);
    const auto resources = Bundle::findResources(*directory);
    ASSERT_TRUE(resources);
    // An empty environment keeps the result independent of the language set on the machine that
    // runs the test.
    auto bundle = std::make_shared<const Bundle>(*resources, Bundle::Environment{});

    for (const char* key :
         {"CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString", "CFBundleVersion", "CFBundleIdentifier",
          "ProductDataDirectoryName", "ProductURLScheme", "ProductIdentifierPrefix"}) {
        EXPECT_TRUE(bundle->infoString(key)) << key;
    }
    EXPECT_EQ(bundle->infoString("ProductURLScheme"), "wharfline");
    EXPECT_EQ(bundle->localization(), "en");
    EXPECT_EQ(bundle->localizedString("取消"), "Cancel");

    const zavorovu::LocalizedPatterns patterns(bundle);
    EXPECT_GT(patterns.templateCount(), 0u);
    // 桌面 is captured by the template and comes back unchanged; the words around it are translated.
    EXPECT_EQ(patterns.translate("复制到 桌面"), "Copy to 桌面");
}

TEST(ShippedBundleTests, TheEnglishTableTranslatesTheApplicationsMessages) {
    const auto directory = Bundle::executableDirectory();
    ASSERT_TRUE(directory);
    const auto resources = Bundle::findResources(*directory);
    ASSERT_TRUE(resources);
    const Bundle bundle(*resources, Bundle::Environment{});

    // Keys are looked up as whole strings, so they must match the table exactly, %@ included.
    // localizedString leaves the placeholder in the English text; filling it in is the work of LF.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"每个 Dock 最多 128 个屏幕位置", "A Dock can have at most 128 display positions."},
        {"已自动恢复「%@」", "Automatically restored “%@”"},
        {"此快照由更新版本的 VeskaDock 保存，请更新后恢复",
         "This snapshot was saved by a newer version of Wharfline. Update Wharfline, then restore it."},
        {"目标已有同名文件，未覆盖：%@",
         "An item of the same name is already at the destination; nothing was overwritten: %@"},
        {"目标文件夹已有同名项目，未覆盖；留在原处的项目：%@ 个",
         "The destination folder already holds items of the same names; nothing was overwritten. Items left where "
         "they were: %@"},
        {"不能将文件夹复制到自身或其子目录", "A folder can’t be copied into itself or one of its subfolders."},
        {"目标位置不能保存扩展属性「%@」，未移动，原件保留",
         "The destination can’t hold the extended attribute “%@”; nothing was moved and the original was kept."},
    };
    for (const auto& [key, english] : cases) EXPECT_EQ(bundle.localizedString(key), english) << key;
}

// Messages that end a sentence after a composed part are translated as one frame, so
// that English ends the sentence with its own full stop and nothing after it.
// A Chinese desktop reads the source texts, composed ones included; English is the
// default for every language the bundle lacks.
TEST(ShippedBundleTests, MessagesReadInTheLanguageOfTheDesktop) {
    const auto directory = Bundle::executableDirectory();
    ASSERT_TRUE(directory);
    const auto resources = Bundle::findResources(*directory);
    ASSERT_TRUE(resources);

    // The last three fields cover three routes: message is a plain lookup through L, composed a
    // finished text matched against a template, and frame a placeholder filled by LF.
    struct Case {
        const char* lang;
        const char* localization;
        const char* message;
        const char* composed;
        const char* frame;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh-Hans", "此快照由更新版本的 VeskaDock 保存，请更新后恢复", "复制到 桌面",
         "目标已有同名文件，未覆盖：a.txt"},
        {"zh_TW.UTF-8", "zh-Hans", "此快照由更新版本的 VeskaDock 保存，请更新后恢复", "复制到 桌面",
         "目标已有同名文件，未覆盖：a.txt"},
        {"en_US.UTF-8", "en",
         "This snapshot was saved by a newer version of Wharfline. Update Wharfline, then restore it.", "Copy to 桌面",
         "An item of the same name is already at the destination; nothing was overwritten: a.txt"},
        {"de_DE.UTF-8", "en",
         "This snapshot was saved by a newer version of Wharfline. Update Wharfline, then restore it.", "Copy to 桌面",
         "An item of the same name is already at the destination; nothing was overwritten: a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        auto bundle = std::make_shared<const Bundle>(*resources, Bundle::Environment{{"LANG", c.lang}});
        EXPECT_EQ(bundle->localization(), c.localization);
        // Must come before L and LF are called, as they read the installed bundle.
        zavorovu::installLocalizationResources(bundle);
        EXPECT_EQ(zavorovu::L("此快照由更新版本的 VeskaDock 保存，请更新后恢复"), c.message);
        // Composed texts go through the bundle's templates (one list per process, so read here directly).
        EXPECT_EQ(zavorovu::LocalizedPatterns(bundle).translate("复制到 桌面").value_or("复制到 桌面"), c.composed);
        EXPECT_EQ(zavorovu::LF("目标已有同名文件，未覆盖：%@", "a.txt"), c.frame);
        // Cleared in every pass, so no row or later test starts with this row's language.
        zavorovu::installLocalizationResources(nullptr);
    }
}

TEST(ShippedBundleTests, ComposedSentencesEndWithTheirLanguagesFullStop) {
    const auto directory = Bundle::executableDirectory();
    ASSERT_TRUE(directory);
    const auto resources = Bundle::findResources(*directory);
    ASSERT_TRUE(resources);
    zavorovu::installLocalizationResources(std::make_shared<const Bundle>(*resources, Bundle::Environment{}));

    struct Case {
        zavorovu::ConfigBackupRecovery recovery;
        std::string english;
    };
    zavorovu::ConfigBackupRecovery restored;
    restored.record =
        zavorovu::ConfigBackupRecord{"/data/config.json.previous", 0, zavorovu::ConfigBackupReason::previous};
    restored.damagedOriginal = "/data/config.json.damaged";
    zavorovu::ConfigBackupRecovery empty;
    empty.usedEmptyConfiguration = true;
    // The rows cover a restored record with a kept damaged original, an empty configuration, and
    // neither. In the first, the reason "previous" reads as “Last Saved”, and damagedOriginal
    // brings the clause after the semicolon.
    const std::vector<Case> cases = {
        {restored, "Automatically restored “Last Saved”; the damaged original file was kept."},
        {empty, "No snapshot was available; an empty configuration was created."},
        {zavorovu::ConfigBackupRecovery{}, "The valid configuration was read again."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.recovery.explanation(), c.english);

    // A count of one reads in the singular.
    EXPECT_EQ(zavorovu::LF("将 %@ 个项目移到废纸篓？", "1"), "Move 1 item to the Trash?");
    EXPECT_EQ(zavorovu::LF("将 %@ 个项目移到废纸篓？", "3"), "Move 3 items to the Trash?");
    EXPECT_EQ(zavorovu::LF("更多：%@ 个项目", "1"), "More: 1 item");
    // Arguments fill the placeholders in order: the path takes the first %@ and the system's error
    // text the second.
    EXPECT_EQ(zavorovu::LF("移动中断，恢复记录已保留。文件位置：%@。%@", "/a/.veskadock-move-1", "Input/output error"),
              "The move was interrupted; the recovery record was kept. File location: /a/.veskadock-move-1. "
              "Input/output error");
    // The two parts are joined with nothing between them, so the space after "cancelled." has to
    // come from the translations themselves.
    EXPECT_EQ(
        zavorovu::L("已取消移动。") + zavorovu::LF("原文件已恢复；已生成的副本保留在：%@，请核对后再使用。", "/b/item"),
        "The move was cancelled. The original was restored; the copy already made was kept at: /b/item. Check "
        "it before using it.");
    zavorovu::installLocalizationResources(nullptr);
}

}  // namespace
}  // namespace platform
