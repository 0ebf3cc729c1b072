/*
 * Tests how BrowserMetadata checks file URLs, cleans tags and edits them through a TagStore. The
 * editing tests mostly use a store in memory, which counts writes and can fail or lose them; the
 * last test goes through a real extended attribute. Input that is wrong for the whole batch is
 * thrown as ConfigError before anything is written. Trouble with a single item goes into the
 * result's failures, and the other items are still handled.
 */
#include "ZavoRovu/browser/BrowserMetadata.h"

#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace zavorovu {
namespace {

using Tags = std::vector<std::string>;

// Returns the message of a refusal, or "accepted" if none came. Only ConfigError is caught, so an
// error of another type fails the test.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "accepted";
}

std::string url(const std::string& path) { return "file://" + path; }

// Tags kept in memory; a store may drop its writes, or fail for one path.
class MemoryTagStore final : public TagStore {
public:
    // A path not seen before reads as having no tags, because looking it up in the map creates an
    // empty entry.
    Tags tags(const std::string& path) override {
        if (path == unreadable) throw std::system_error(EACCES, std::generic_category());
        return stored[path];
    }
    void setTags(const std::string& path, const Tags& tags) override {
        // Counted before the drop is decided, so writes tells how often a write was tried, not how
        // many were kept.
        ++writes;
        if (!dropsWrites) stored[path] = tags;
    }

    std::map<std::string, Tags> stored;
    bool dropsWrites = false;
    // Reading the tags of this path fails with EACCES, as for a file without permission.
    std::string unreadable;
    int writes = 0;
};

TEST(BrowserMetadata, ABatchIsOneTo128LocalFileUrls) {
    // The same URL 128 times gives 128 paths: repeats count towards the limit and are not merged
    // at this stage.
    std::vector<std::string> batch(128, "file:///tmp/a");
    EXPECT_EQ(BrowserMetadata::validate(batch).size(), 128u);
    batch.push_back("file:///tmp/a");
    const std::string text = "一次最多处理 128 个本机文件";
    EXPECT_EQ(refusal([&] { BrowserMetadata::validate(batch); }), text);
    EXPECT_EQ(refusal([&] { BrowserMetadata::validate({}); }), text);
    EXPECT_EQ(BrowserMetadata::validate({"file://LocalHost/tmp/%20a"}), std::vector<std::string>{"/tmp/ a"});
    // Another host, another scheme, an encoded zero byte and a bare path. A zero byte would end
    // the path early once it is passed on as a C string.
    for (const char* bad : {"file://elsewhere/tmp/a", "https://host/a", "file:///tmp/a%00b", "/tmp/a"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal([&] { BrowserMetadata::validate({bad}); }), text);
    }
}

TEST(BrowserMetadata, TagsAreTrimmedOnePerCanonicalFormAndKeptWithinTheirLimits) {
    const std::string limits = "标签最多 64 个，每个不超过 255 字节，不能包含换行";
    // Seven inputs leave three tags. Trimming makes the first two equal, letter case keeps "red"
    // apart, blank ones vanish, and of the two spellings with an accent the first is kept.
    EXPECT_EQ(BrowserMetadata::normalizedTags({" Red", "Red ", "red", "", "  \n", "caf\xC3\xA9", "cafe\xCC\x81"}),
              (std::set<std::string>{"Red", "red", "caf\xC3\xA9"}));
    Tags many;
    for (int i = 0; i < 64; ++i) many.push_back("t" + std::to_string(i));
    EXPECT_EQ(BrowserMetadata::normalizedTags(many).size(), 64u);
    many.push_back("t64");
    EXPECT_EQ(refusal([&] { BrowserMetadata::normalizedTags(many); }), limits);
    EXPECT_EQ(BrowserMetadata::normalizedTags({std::string(255, 'x')}).size(), 1u);
    EXPECT_EQ(refusal([&] { BrowserMetadata::normalizedTags({std::string(256, 'x')}); }), limits);
    // Trimming comes before the check for line breaks, so breaks at the ends are accepted and only
    // those inside a tag are refused.
    EXPECT_EQ(BrowserMetadata::normalizedTags({"\nends trimmed\r\n"}), std::set<std::string>{"ends trimmed"});
    // A comma is refused because the attribute stores the tags as one text joined by commas, where
    // "comma,inside" would come back as two tags. The length 10 keeps the zero byte and what
    // follows it in the string.
    for (const std::string& bad : {std::string("line\nbreak"), std::string("carriage\rreturn"),
                                   std::string("nul\0inside", 10), std::string("comma,inside")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal([&] { BrowserMetadata::normalizedTags({bad}); }), limits);
    }
}

TEST(BrowserMetadata, EditingTagsWritesEachItemOnceAndReportsEachFailure) {
    MemoryTagStore store;
    store.stored["/f/a"] = {"Blue"};
    store.stored["/f/b"] = {"Red", "Blue"};
    store.unreadable = "/f/locked";
    // /f/a is named twice but handled once. Its {Blue} loses Blue and gains the three new tags,
    // and /f/c starts with none. The locked item in between does not stop the one after it.
    const BrowserTagResult result =
        BrowserMetadata::editTags({url("/f/a"), url("/f/b"), url("/f/a"), url("/f/locked"), url("/f/c")},
                                  {"Red", "file 10", "file 2"}, {"Blue"}, store);
    EXPECT_EQ(result.changed, (std::vector<std::string>{"/f/a", "/f/b", "/f/c"}));
    EXPECT_EQ(result.failures, (std::map<std::string, std::string>{{"/f/locked", "Permission denied"}}));
    // Written in the Finder-like order of names.
    EXPECT_EQ(store.stored["/f/a"], (Tags{"file 2", "file 10", "Red"}));
    // One write each for a, b and c; the repeated URL and the unreadable item add none.
    EXPECT_EQ(store.writes, 3);

    // Already as asked: neither changed nor failed, and nothing written.
    const BrowserTagResult again = BrowserMetadata::editTags({url("/f/a")}, {"Red"}, {"Green"}, store);
    EXPECT_TRUE(again.changed.empty());
    EXPECT_TRUE(again.failures.empty());
    EXPECT_EQ(store.writes, 3);
}

TEST(BrowserMetadata, RefusedEditsWriteNothing) {
    MemoryTagStore store;
    Tags full;
    for (int i = 0; i < 64; ++i) full.push_back("t" + std::to_string(i));
    store.stored["/f/full"] = full;
    // Tags are trimmed before the two lists are compared, so " Red " clashes with "Red".
    EXPECT_EQ(refusal([&] { BrowserMetadata::editTags({url("/f/a")}, {"Red"}, {" Red "}, store); }),
              "不能同时添加和移除同一标签");
    EXPECT_EQ(refusal([&] { BrowserMetadata::editTags({}, {"Red"}, {}, store); }), "一次最多处理 128 个本机文件");
    EXPECT_EQ(refusal([&] { BrowserMetadata::editTags({url("/f/a")}, {"a,b"}, {}, store); }),
              "标签最多 64 个，每个不超过 255 字节，不能包含换行");
    EXPECT_EQ(store.writes, 0);
    // One tag more than an item at the limit can keep fails that item alone, unwritten.
    const BrowserTagResult result = BrowserMetadata::editTags({url("/f/full"), url("/f/a")}, {"one more"}, {}, store);
    EXPECT_EQ(result.changed, std::vector<std::string>{"/f/a"});
    EXPECT_EQ(result.failures.at("/f/full"), "标签最多 64 个，每个不超过 255 字节，不能包含换行");
    EXPECT_EQ(store.stored["/f/full"], full);
    EXPECT_EQ(store.writes, 1);
}

TEST(BrowserMetadata, AStoreThatDropsWritesGivesItsFailureLine) {
    MemoryTagStore store;
    store.dropsWrites = true;
    // setTags returns normally although nothing was kept, so the loss can show only when the tags
    // are read back after the write.
    const BrowserTagResult result = BrowserMetadata::editTags({url("/f/a")}, {"Red"}, {}, store);
    EXPECT_TRUE(result.changed.empty());
    EXPECT_EQ(result.failures.at("/f/a"), "文件系统未保存标签，请检查权限或磁盘支持");
}

std::string rawAttribute(const std::string& path) {
    char value[1024];
    const ssize_t length = ::getxattr(path.c_str(), "user.xdg.tags", value, sizeof value);
    return length < 0 ? std::string("<none>") : std::string(value, std::size_t(length));
}

// On the real file system the tags are the desktop's own attribute.
TEST(BrowserMetadata, TagsRoundTripThroughTheDesktopsAttribute) {
    test::TemporaryDirectory folder;
    const std::string file = folder / "report.pdf";
    test::writeTextFile(file, "pdf");
    test::makeDirectoryAt(folder / "Sub");
    ExtendedAttributeTagStore store(FileSystem::system());
    const BrowserTagResult result =
        BrowserMetadata::editTags({url(file), url(folder / "Sub")}, {"Work", "Urgent"}, {}, store);
    // The text after << is evaluated only when the check fails, that is when failures has a first
    // element.
    ASSERT_TRUE(result.failures.empty()) << result.failures.begin()->second;
    EXPECT_EQ(rawAttribute(file), "Urgent,Work");
    EXPECT_EQ(rawAttribute(folder / "Sub"), "Urgent,Work");
    // The desktop's own tool (package "attr") reads the same list.
    if (std::FILE* tool =
            ::popen(("getfattr --only-values -n user.xdg.tags '" + file + "' 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        const std::size_t length = std::fread(line, 1, sizeof line - 1, tool);
        // If the tool is not installed or cannot read the attribute, the shell's exit status is
        // not 0 and the comparison is skipped.
        if (::pclose(tool) == 0) {
            EXPECT_EQ(std::string(line, length), "Urgent,Work");
        }
    }

    const BrowserFileInformation information = BrowserMetadata::read(url(file), FileSystem::system(), store);
    EXPECT_EQ(information.tags, (Tags{"Urgent", "Work"}));
    EXPECT_EQ(information.size, 3);
    EXPECT_FALSE(information.directory);
    // The content is just the three letters "pdf", so the kind has to come from the extension.
    EXPECT_EQ(information.kind, "PDF 文件");
    EXPECT_EQ(information.readable, true);
    const BrowserFileInformation sub = BrowserMetadata::read(url(folder / "Sub"), FileSystem::system(), store);
    EXPECT_TRUE(sub.directory);
    // Unlike a listing row, which gives 0 for a folder, the size is left unset here.
    EXPECT_FALSE(sub.size);

    // The last tag removed takes the attribute with it.
    BrowserMetadata::editTags({url(file)}, {}, {"Work", "Urgent"}, store);
    // An attribute left behind with an empty value would read as "" and fail this check.
    EXPECT_EQ(rawAttribute(file), "<none>");
    EXPECT_TRUE(store.tags(file).empty());
}

}  // namespace
}  // namespace zavorovu
