/*
 * Exercises copying, pasting and cutting files through an in-memory pasteboard, real files in a
 * temporary directory, and a scheduler and read queue that move only when the test drives them.
 * Plain copies and reads are checked directly against the board. A cut goes further: the session
 * reads the files on the queue, writes their URLs and a marker to the board, and then grants moves
 * while the board's change count and contents still belong to it. Queued reads must be drained
 * before the scheduler's pending work is run, or the outcome of a cut is not there to check.
 */
#include "VeskaDock/browser/BrowserClipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {
namespace {

using zavorovu::L;
using Paths = std::vector<std::string>;

// A clipboard in memory: every write moves the change count, as the system's does.
class SimPasteboard final : public Pasteboard {
public:
    std::string name() const override { return "clipboard"; }
    std::int64_t changeCount() const override { return change; }
    // An explicit count overrides the number of addresses, so a case can claim 129 items while
    // supplying a single URL.
    std::optional<std::size_t> itemCount() const override { return items ? items : addresses.size(); }
    Paths urls() const override { return addresses; }
    bool writeURLs(const Paths& urls) override {
        // A refused write returns before clear(), so both the old contents and the change count
        // survive it.
        if (refuseWrites) return false;
        clear();
        addresses = urls;
        return true;
    }
    bool writeText(const std::string& value) override {
        if (refuseWrites) return false;
        clear();
        text = value;
        return true;
    }
    bool addString(const std::string& type, const std::string& value) override {
        if (refuseMarker) return false;
        // Unlike the two writes, this adds beside what is already there. A cut therefore moves the
        // count twice, once for its URLs and once for its marker, and only the count after the
        // marker describes the finished cut.
        ++change;
        strings[type] = value;
        return true;
    }
    std::optional<std::string> string(const std::string& type) const override {
        const auto found = strings.find(type);
        return found == strings.end() ? std::nullopt : std::optional(found->second);
    }
    // Another application writes.
    void foreignWrite(const Paths& urls) {
        clear();
        addresses = urls;
    }

    std::int64_t change = 0;
    std::optional<std::size_t> items;
    Paths addresses;
    std::string text;
    std::map<std::string, std::string> strings;
    bool refuseWrites = false;
    bool refuseMarker = false;

private:
    void clear() {
        // Old marker strings go together with the addresses, so a later write by anyone leaves no
        // cut marker behind.
        ++change;
        addresses.clear();
        text.clear();
        strings.clear();
    }
};

// Turns a thrown ConfigError into its message. A call that does not throw yields "accepted", which
// makes a missing refusal show up as a readable mismatch; other exception types pass through and
// fail the test.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const zavorovu::ConfigError& error) {
        return error.message();
    }
    return "accepted";
}

TEST(BrowserClipboard, ReadsLocalFilesOnlyStandardizedAndEachOnce) {
    struct Case {
        const char* name;
        Paths urls;
        std::optional<std::size_t> items;
        std::string expected;  // the paths joined with "|", or the refusal
        bool canPaste;
    };
    // canPasteFiles is the looser check: one usable file URL is enough. With 129 claimed items, or
    // a file beside a web link, it answers true although fileURLs then refuses the whole board.
    // Duplicates are found after decoding and standardizing, so "/r/./x/../a.txt" becomes
    // "/r/a.txt" and is dropped as a repeat.
    const std::vector<Case> cases{
        {"two files", {"file:///r/a.txt", "file://localhost/r/b%20c.txt"}, {}, "/r/a.txt|/r/b c.txt", true},
        {"the same file twice, once in another spelling",
         {"file:///r/a.txt", "file:///r/./x/../a.txt"},
         {},
         "/r/a.txt",
         true},
        {"129 items, whatever they are", {"file:///r/a.txt"}, 129, L("一次最多粘贴 128 个文件"), true},
        {"a web link only", {"https://example.org/a.txt"}, {}, L("一次最多处理 128 个本机文件"), false},
        {"a file beside a web link",
         {"file:///r/a.txt", "https://example.org/a.txt"},
         {},
         L("一次最多处理 128 个本机文件"),
         true},
        {"a file of another host", {"file://elsewhere/r/a.txt"}, {}, L("一次最多处理 128 个本机文件"), false},
        {"an escaped NUL", {"file:///r/a%00.txt"}, {}, L("一次最多处理 128 个本机文件"), false},
        {"nothing", {}, {}, L("一次最多处理 128 个本机文件"), false},
    };
    for (const Case& c : cases) {
        SimPasteboard board;
        board.addresses = c.urls;
        board.items = c.items;
        std::string got;
        try {
            for (const std::string& path : BrowserClipboard::fileURLs(board)) got += (got.empty() ? "" : "|") + path;
        } catch (const zavorovu::ConfigError& error) {
            got = error.message();
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(BrowserClipboard::canPasteFiles(board), c.canPaste) << c.name;
    }
}

TEST(BrowserClipboard, WritesFilesAndPathsAndTellsARefusedWrite) {
    SimPasteboard board;
    BrowserClipboard::copy({"/r/a b.txt", "/r/ü.txt"}, board);
    // Spaces and non-ASCII bytes are percent-encoded: "ü" is two bytes in UTF-8 and becomes
    // %C3%BC.
    EXPECT_EQ(board.addresses, (Paths{"file:///r/a%20b.txt", "file:///r/%C3%BC.txt"}));
    EXPECT_EQ(BrowserClipboard::fileURLs(board), (Paths{"/r/a b.txt", "/r/ü.txt"})) << "read back as written";

    BrowserClipboard::copyPaths({"/r/one.txt"}, board);
    EXPECT_EQ(board.text, "/r/one.txt");
    BrowserClipboard::copyPaths({"/r/one.txt", "/r/two.txt"}, board);
    EXPECT_EQ(board.text, "/r/one.txt\n/r/two.txt");

    // An empty list, one path over the limit of 128, and a relative path share one message. Each
    // must be rejected before writing, since even a failed copy that cleared the board would lose
    // the user's contents.
    for (const Paths& bad : {Paths{}, Paths(129, "/r/a.txt"), Paths{"r/relative.txt"}}) {
        const std::int64_t before = board.change;
        EXPECT_EQ(refusal([&] { BrowserClipboard::copy(bad, board); }), L("一次最多处理 128 个本机文件"));
        EXPECT_EQ(board.change, before) << "the board is not touched";
    }
    board.refuseWrites = true;
    EXPECT_EQ(refusal([&] { BrowserClipboard::copy({"/r/a.txt"}, board); }), L("无法写入剪贴板，请重试"));
    EXPECT_EQ(refusal([&] { BrowserClipboard::copyPaths({"/r/a.txt"}, board); }), L("无法写入剪贴板，请重试"));
}

TEST(BrowserClipboard, TheCutMarkerCarriesTheProductsPrefix) {
    EXPECT_EQ(BrowserCutSession::markerType("org.example"), "application/x-org.example.file-cut.v1");
    // A missing, empty or malformed prefix falls back to the default one instead of producing an
    // invalid type name.
    for (const std::optional<std::string>& unusable :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"a/b"},
          std::optional<std::string>{".."}})
        EXPECT_EQ(BrowserCutSession::markerType(unusable), "application/x-app.wharfline.mac.file-cut.v1");
}

class BrowserCutSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(path(name)) << name;
    }
    std::string path(const std::string& name) const { return directory.path().toStdString() + "/" + name; }

    // Runs one cut to its end and returns its failure, or nullopt on success. The callback writes
    // to a local by reference, so it has to run before this returns; "not done" separates a
    // callback that never came from a success.
    std::optional<std::string> cut(const Paths& paths) {
        std::optional<std::string> outcome = "not done";
        session.cut(paths, board, [&](std::optional<std::string> failure) { outcome = std::move(failure); });
        reads.drain();
        scheduler.runPending();
        return outcome;
    }

    QTemporaryDir directory;
    // The session and the queue are constructed from the scheduler, so it must be declared before
    // them; members are also destroyed in reverse order, which lets it outlive both.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    // In onDrain mode the reads wait for drain(), which lets a test hold a cut halfway.
    platform::InlineSerialQueue reads{scheduler, "zidiv.edadadova.cut-identities",
                                      platform::InlineSerialQueue::Mode::onDrain};
    SimPasteboard board;
    BrowserCutSession session{scheduler, reads, BrowserCutSession::markerType(std::nullopt), false};
};

TEST_F(BrowserCutSessionTest, ACutGrantsAMoveOfExactlyItsFilesUntilAllHaveMoved) {
    // Four paths go in and three come out: "./a.txt" standardizes to the first entry, and the
    // order of first appearance is kept.
    ASSERT_EQ(cut({path("a.txt"), path("b.txt"), path("./a.txt"), path("c.txt")}), std::nullopt);
    const Paths written{path("a.txt"), path("b.txt"), path("c.txt")};
    EXPECT_EQ(BrowserClipboard::fileURLs(board), written) << "the same file twice is one entry";
    const auto marker = board.string(session.marker());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), 36u);
    EXPECT_EQ(session.paths(), (std::set<std::string>(written.begin(), written.end())));

    EXPECT_FALSE(session.matching({path("b.txt"), path("a.txt"), path("c.txt")}, board)) << "another order copies";
    auto grant = session.matching(written, board);
    ASSERT_TRUE(grant);
    ASSERT_EQ(grant->entries.size(), 3u);
    EXPECT_EQ(grant->entries[1].path, path("b.txt"));
    // Consuming a and c leaves only b to move, so a partly finished paste can be continued.
    session.consume(*grant, {path("a.txt"), path("c.txt")});
    EXPECT_EQ(session.paths(), std::set<std::string>{path("b.txt")});
    // The board still lists all three files, so matching is asked with the full list, yet the new
    // grant holds just the one entry left.
    grant = session.matching(written, board);
    ASSERT_TRUE(grant) << "the unchanged board still moves what is left";
    ASSERT_EQ(grant->entries.size(), 1u);
    session.consume(*grant, {path("b.txt")});
    EXPECT_TRUE(session.paths().empty());
    EXPECT_FALSE(session.matching(written, board)) << "after the last move a paste copies";
}

TEST_F(BrowserCutSessionTest, AnotherWriteToTheBoardEndsTheCut) {
    ASSERT_EQ(cut({path("a.txt")}), std::nullopt);
    // The same file is written again, so comparing paths alone would still grant a move; the
    // changed board has to end the cut.
    board.foreignWrite({BrowserClipboard::fileURL(path("a.txt"))});
    // A paste before the next test already sees the change and copies.
    EXPECT_FALSE(session.matching({path("a.txt")}, board));
    EXPECT_TRUE(session.paths().empty());

    ASSERT_EQ(cut({path("b.txt")}), std::nullopt);
    board.foreignWrite({});
    // Nothing calls matching here, so only the periodic test can notice the change: 0.4 s is too
    // early, and 0.4 + 0.1 reaches the half second.
    scheduler.advance(0.4);
    EXPECT_FALSE(session.paths().empty());
    scheduler.advance(0.1);
    EXPECT_TRUE(session.paths().empty()) << "ended at the next half-second test";
}

TEST_F(BrowserCutSessionTest, RefusedCutsLeaveTheBoardOrKeepAPlainCopy) {
    // A FIFO is neither a regular file, a directory nor a symbolic link, and one such entry
    // refuses the whole cut, including the valid a.txt.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    board.foreignWrite({"file:///elsewhere.txt"});
    const std::int64_t before = board.change;
    EXPECT_EQ(cut({path("a.txt"), path("pipe")}), L("只能剪切普通文件、目录或符号链接"));
    EXPECT_EQ(board.change, before) << "the board is not touched";
    // The wording is left open: a success would turn into an empty string here and fail the check.
    EXPECT_EQ(cut({path("missing.txt")}).value_or("").empty(), false);
    EXPECT_EQ(board.change, before);
    EXPECT_EQ(cut({"https://example.org/a.txt"}), L("一次最多处理 128 个本机文件"));

    // Two cuts at once: the first, still reading, gives way to the second.
    std::optional<std::string> first = "not done", second = "not done";
    // Neither cut has read its files yet, because the queue is drained only after both calls. The
    // later one wins, and the first must report failure instead of overwriting the board.
    session.cut({path("a.txt")}, board, [&](std::optional<std::string> failure) { first = std::move(failure); });
    session.cut({path("b.txt")}, board, [&](std::optional<std::string> failure) { second = std::move(failure); });
    reads.drain();
    scheduler.runPending();
    EXPECT_EQ(first, L("剪贴板已改变，未覆盖，请重新剪切"));
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(session.paths(), std::set<std::string>{path("b.txt")});

    // The URLs are written before the marker is refused, so the files stay on the board. The
    // session keeps no paths, not even b.txt from the cut before, and a paste can only copy.
    board.refuseMarker = true;
    EXPECT_EQ(cut({path("c.txt")}), L("无法标记剪切，已保留普通复制"));
    EXPECT_TRUE(session.paths().empty());
    EXPECT_EQ(BrowserClipboard::fileURLs(board), Paths{path("c.txt")}) << "left as a copy";
}

}  // namespace
}  // namespace veskadock
