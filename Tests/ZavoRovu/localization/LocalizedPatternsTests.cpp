/*
 * Checks how LocalizedPatterns translates a finished Chinese text: it reads templates with {}
 * holes from the patterns resource, finds a key that matches, and puts the captured values into
 * that key's output. The tests hand in-memory resources to the constructor, call translate, and
 * look at the answer or at the cache. Answers are cached inside a const object, so the limit of
 * the cache and its use from several threads are covered too.
 */
#include "ZavoRovu/localization/LocalizedPatterns.h"

#include "ZavoRovu/localization/FakeLocalizationResources.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace zavorovu {
namespace {

using test::FakeLocalizationResources;
using test::xmlStringDictionary;

// The templates become XML in the order given; the table is the one in which captured values are
// looked up.
std::shared_ptr<FakeLocalizationResources> resourcesWith(
    const std::vector<std::pair<std::string, std::string>>& templates,
    std::map<std::string, std::string, std::less<>> table = {}) {
    auto resources = std::make_shared<FakeLocalizationResources>();
    resources->patterns = xmlStringDictionary(templates);
    resources->table = std::move(table);
    return resources;
}

// Builds the binary form with libplist. The dictionary takes ownership of the string node, so
// freeing the root frees both; the byte buffer is a separate allocation and is copied before it is
// released.
std::string binaryPropertyList() {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "复制到 {}", plist_new_string("Copy to {}"));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes, length);
    std::free(bytes);
    plist_free(root);
    return out;
}

TEST(LocalizedPatternsTests, ResourcesThatAreNotATableOfTextsGiveNoTemplates) {
    struct Case {
        const char* name;
        std::optional<std::string> patterns;
        std::size_t templates;
    };
    // One value of the wrong type discards the whole list, even the good entry beside it, while a
    // key without a hole drops only itself. The cut at 200 bytes falls inside the opening string
    // tag, so the document is left unclosed.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, 0},
        {"empty", std::string(), 0},
        {"not a property list", std::string("复制到 {} = Copy to {}"), 0},
        {"cut short", xmlStringDictionary({{"复制到 {}", "Copy to {}"}}).substr(0, 200), 0},
        {"root is an array", std::string("<plist version=\"1.0\"><array><string>复制到 {}</string></array></plist>"),
         0},
        {"a value is not a text",
         std::string("<plist version=\"1.0\"><dict><key>复制到 {}</key><string>Copy to {}</string>"
                     "<key>替换：{}</key><integer>1</integer></dict></plist>"),
         0},
        {"keys without a hole are left out", xmlStringDictionary({{"复制到 {}", "Copy to {}"}, {"取消", "Cancel"}}), 1},
        {"binary", binaryPropertyList(), 1},
    };
    for (const auto& testCase : cases) {
        auto resources = std::make_shared<FakeLocalizationResources>();
        resources->patterns = testCase.patterns;
        // The table holds this very text, yet without templates translate must give no answer: the
        // table serves captured values, not whole texts.
        resources->table = {{"复制到 桌面", "Copy to Desktop"}};
        const LocalizedPatterns patterns(resources);
        EXPECT_EQ(patterns.templateCount(), testCase.templates) << testCase.name;
        EXPECT_EQ(patterns.translate("复制到 桌面").has_value(), testCase.templates > 0) << testCase.name;
    }
}

TEST(LocalizedPatternsTests, WithoutResourcesNothingIsTranslated) {
    const LocalizedPatterns patterns(nullptr);
    EXPECT_EQ(patterns.translate("复制到 桌面"), std::nullopt);
}

// Both keys match 保存配置失败, and the shorter one would capture 保存配置 as its value. 读取失败 shows that the
// shorter key still serves texts which the longer one cannot match.
TEST(LocalizedPatternsTests, TheLongerOfTwoMatchingTemplatesWins) {
    // The shorter key comes first in the file; the order of the file does not decide.
    const LocalizedPatterns patterns(resourcesWith({{"{}失败", "{} failed"}, {"保存{}失败", "Saving {} failed"}}));
    EXPECT_EQ(patterns.translate("保存配置失败"), "Saving 配置 failed");
    EXPECT_EQ(patterns.translate("读取失败"), "读取 failed");
}

// Each flag is two scalars of four bytes, so 🇩🇪🇩🇪{} has 18 bytes, 6 scalars and 4 characters,
// against 11, 5 and 5 for {}中文字. Leaving the holes out of the count gives the same order.
TEST(LocalizedPatternsTests, LengthIsCountedInUserPerceivedCharacters) {
    // In bytes and in scalars the first key is the longer; in characters the second is.
    const LocalizedPatterns patterns(resourcesWith({{"🇩🇪🇩🇪{}", "flags {}"}, {"{}中文字", "text {}"}}));
    EXPECT_EQ(patterns.translate("🇩🇪🇩🇪中文字"), "text 🇩🇪🇩🇪");
}

// A captured value gets one exact lookup: 权限不足 is in the table and is replaced, 磁盘已满 is not and
// stays as it is.
TEST(LocalizedPatternsTests, CapturedValuesAreTranslatedThroughTheStringTableOnly) {
    const LocalizedPatterns patterns(
        resourcesWith({{"打开失败：{}", "Couldn’t open: {}"}}, {{"权限不足", "permission denied"}}));
    EXPECT_EQ(patterns.translate("打开失败：权限不足"), "Couldn’t open: permission denied");
    EXPECT_EQ(patterns.translate("打开失败：磁盘已满"), "Couldn’t open: 磁盘已满");
    // A value that a template would translate goes in as it was captured.
    EXPECT_EQ(patterns.translate("打开失败：打开失败：权限不足"), "Couldn’t open: 打开失败：权限不足");
}

// Values go in by position in a single pass, and what has been put in is not searched for holes
// again. In the fourth case the captures are "{}" and 乙; a second scan would put 乙 into the first
// value and give "乙 ← {}".
TEST(LocalizedPatternsTests, HolesOfTheOutputAreFilledInOrder) {
    struct Case {
        std::string key;
        std::string output;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"把{}移到{}", "Move {} to {}", "把甲移到乙", "Move 甲 to 乙"},
        {"把{}移到{}", "Moved {}", "把甲移到乙", "Moved 甲"},    // surplus captures are dropped
        {"移动{}", "Move {} to {}", "移动甲", "Move 甲 to {}"},  // surplus holes stay as written
        {"把{}移到{}", "{} ← {}", "把{}移到乙", "{} ← 乙"},      // a value holding "{}" keeps it
        {"错误：{}", "Error: {}", "错误：一\n二", "Error: 一\n二"},
    };
    for (const auto& testCase : cases) {
        const LocalizedPatterns patterns(resourcesWith({{testCase.key, testCase.output}}));
        EXPECT_EQ(patterns.translate(testCase.text), testCase.expected) << testCase.key << " / " << testCase.text;
    }
}

TEST(LocalizedPatternsTests, ChineseTextsAreCachedWithOrWithoutAnAnswerOthersNever) {
    auto resources = resourcesWith({{"打开失败：{}", "Couldn’t open: {}"}, {"Open {} now", "现在打开 {}"}},
                                   {{"权限不足", "permission denied"}});
    const LocalizedPatterns patterns(resources);

    EXPECT_EQ(patterns.translate("Open it now"), std::nullopt);  // no ideograph: templates are not tried
    EXPECT_EQ(patterns.cacheCount(), 0u);

    // A miss is cached too, so a text that no template fits need not be tried against them each
    // time it is shown.
    EXPECT_EQ(patterns.translate("没有模板"), std::nullopt);
    EXPECT_TRUE(patterns.isCached("没有模板"));

    EXPECT_EQ(patterns.translate("打开失败：权限不足"), "Couldn’t open: permission denied");
    // With the table emptied, a new lookup would leave 权限不足 untranslated; the unchanged answer
    // below shows that the text is not worked out again.
    resources->table.clear();
    EXPECT_EQ(patterns.translate("打开失败：权限不足"), "Couldn’t open: permission denied");  // from the cache
    EXPECT_EQ(patterns.translate("没有模板"), std::nullopt);
    // One entry for the miss and one for the hit; repeated calls and the text without ideographs
    // added none.
    EXPECT_EQ(patterns.cacheCount(), 2u);
}

TEST(LocalizedPatternsTests, TheCacheIsEmptiedWhenItWouldPassItsLimit) {
    const LocalizedPatterns patterns(resourcesWith({{"打开失败：{}", "Couldn’t open: {}"}}));
    // Index 0 counts as well, so this asks for cacheLimit + 1 different texts. None fits the
    // template, but all of them contain ideographs and are therefore cached.
    for (std::size_t index = 0; index <= LocalizedPatterns::cacheLimit; ++index) {
        patterns.translate("文本 " + std::to_string(index));
    }
    // The count may stand one above the limit; it is the next new text that empties the cache.
    EXPECT_EQ(patterns.cacheCount(), LocalizedPatterns::cacheLimit + 1);
    patterns.translate("文本 0");  // cached: nothing changes
    EXPECT_EQ(patterns.cacheCount(), LocalizedPatterns::cacheLimit + 1);

    EXPECT_EQ(patterns.translate("打开失败：新的"), "Couldn’t open: 新的");
    // The whole cache goes, not just its oldest entry, and the new answer is stored after the
    // emptying, so it alone remains.
    EXPECT_EQ(patterns.cacheCount(), 1u);
    EXPECT_TRUE(patterns.isCached("打开失败：新的"));
}

// The threads share one const object whose cache changes during translate, so the object has to
// synchronise itself. All four ask for the same 600 texts, which makes lookups and insertions of
// one key overlap. Wrong answers are counted in an atomic and checked after the joins.
TEST(LocalizedPatternsTests, ManyThreadsMayTranslateAtOnce) {
    const LocalizedPatterns patterns(resourcesWith({{"打开失败：{}", "Couldn’t open: {}"}}));
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&patterns, &wrong] {
            for (int index = 0; index < 600; ++index) {
                const auto value = std::to_string(index % 700);
                if (patterns.translate("打开失败：" + value) != "Couldn’t open: " + value) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(patterns.cacheCount(), LocalizedPatterns::cacheLimit + 1);
}

}  // namespace
}  // namespace zavorovu
