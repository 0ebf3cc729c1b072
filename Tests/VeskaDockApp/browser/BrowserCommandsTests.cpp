#include "VeskaDock/browser/BrowserCommands.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::L;
using zavorovu::LF;
using Paths = std::vector<std::string>;

class Board final : public Pasteboard {
public:
    std::string name() const override { return "clipboard"; }
    std::int64_t changeCount() const override { return change; }
    std::optional<std::size_t> itemCount() const override { return addresses.size(); }
    Paths urls() const override { return addresses; }
    bool writeURLs(const Paths& urls) override {
        ++change;
        addresses = urls;
        return true;
    }
    bool writeText(const std::string& value) override {
        ++change;
        text = value;
        return true;
    }
    bool addString(const std::string& type, const std::string& value) override {
        ++change;
        strings[type] = value;
        return true;
    }
    std::optional<std::string> string(const std::string& type) const override {
        const auto found = strings.find(type);
        return found == strings.end() ? std::nullopt : std::optional(found->second);
    }
    std::int64_t change = 0;
    Paths addresses;
    std::string text;
    std::map<std::string, std::string> strings;
};

// A browser of a stack that lists its references "work/a.txt" and "work/b.txt".
class BrowserCommandsTest : public test::DockStoreTest {
protected:
    void SetUp() override {
        write("work/a.txt", "a");
        write("work/b.txt", "b");
        zavorovu::AppConfig config = settledConfig(1);
        DockItem stack(ItemKind::folderStack, std::string("Stack"), path("work/a.txt"), zavorovu::ItemsMode::separate,
                       uuids);
        stack.files = {path("work/b.txt")};
        config.docks[0].items = {stack};
        writeSettled(config.validated());
        store = makeStore();
        actions = std::make_unique<FileActions>(*store, queue, ArchiveLibrary::system());
        commands = make(true, true);
    }

    std::unique_ptr<BrowserCommands> make(bool clipboardAllowed, bool gateOpen) {
        BrowserCommands::Browser browser;
        browser.dock = store->config().docks[0].id;
        browser.item = store->config().docks[0].items[0].id;
        browser.directory = [this] { return directory; };
        browser.inspect = [this](BrowserCommands::InspectorMode mode, Paths urls) {
            inspected.emplace_back(mode, std::move(urls));
        };
        browser.askName = [this](const std::string& file, std::function<void(std::string)> answer) {
            asked.push_back(zavorovu::paths::lastComponent(file));
            if (typed) answer(*typed);
        };
        browser.fileRenamed = [this](const std::string& from, const std::string& to) { renamed = {from, to}; };
        browser.reload = [this] { ++reloads; };
        return std::make_unique<BrowserCommands>(
            *store, *actions, BrowserClipboardContext{&board, [clipboardAllowed] { return clipboardAllowed; }},
            BrowserInteractionContext{[gateOpen](auto, const auto&, const auto&) { return gateOpen; }}, nullptr,
            std::move(browser));
    }
    Paths references() const { return zavorovu::stackReferences(store->config().docks[0].items[0]); }

    Board board;
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.folder-copy"};
    std::unique_ptr<DockStore> store;
    std::unique_ptr<FileActions> actions;
    std::unique_ptr<BrowserCommands> commands;
    std::optional<std::string> directory;
    std::vector<std::pair<BrowserCommands::InspectorMode, Paths>> inspected;
    Paths asked;
    std::optional<std::string> typed;
    std::pair<std::string, std::string> renamed;
    int reloads = 0;
};

TEST_F(BrowserCommandsTest, CopyAndCopyPathWriteTheClipboardOnlyWhereItMayBeTouched) {
    commands->command("copy", {path("work/a.txt"), path("work/b.txt")});
    EXPECT_EQ(board.addresses.size(), 2u);
    EXPECT_EQ(store->message(), LF("已复制 %@ 个文件引用，可粘贴到访达。", "2"));
    commands->command("copyPath", {path("work/a.txt")});
    EXPECT_EQ(board.text, path("work/a.txt"));
    EXPECT_EQ(store->message(), L("已拷贝路径。"));

    const std::int64_t before = board.change;
    store->setMessage("");
    const auto closed = make(false, true);
    for (const char* word : {"copy", "copyPath", "cut"}) closed->command(word, {path("work/a.txt")});
    commands->command("copy", {});
    commands->command("Copy", {path("work/a.txt")});
    EXPECT_EQ(board.change, before);
    EXPECT_EQ(store->message(), "") << "refusals are silent";
}

TEST_F(BrowserCommandsTest, InspectorCommandsAskTheGateFirst) {
    commands->command("tags", {path("work/b.txt")});
    ASSERT_EQ(inspected.size(), 1u);
    EXPECT_EQ(inspected[0].first, BrowserCommands::InspectorMode::tags);
    EXPECT_EQ(inspected[0].second, Paths{BrowserClipboard::fileURL(path("work/b.txt"))});
    make(true, false)->command("information", {path("work/b.txt")});
    EXPECT_EQ(inspected.size(), 1u);
}

// Duplicates of listed references join the list; renaming asks for the name first and
// tells the browser; removing drops the references, never the files.
TEST_F(BrowserCommandsTest, DuplicateRenameAndRemoveKeepTheReferenceListInStep) {
    commands->command("duplicate", {path("work/b.txt")});
    scheduler.runPending();
    EXPECT_EQ(references(), (Paths{path("work/a.txt"), path("work/b.txt"), path("work/b 副本.txt")}));
    EXPECT_EQ(reloads, 1);

    commands->command("rename", {path("work/a.txt")});
    EXPECT_EQ(asked, Paths{"a.txt"});
    EXPECT_EQ(reloads, 1) << "cancelled: nothing happens";
    typed = "first.txt";
    commands->command("rename", {path("work/a.txt")});
    scheduler.runPending();
    EXPECT_EQ(renamed, std::pair(path("work/a.txt"), path("work/first.txt")));
    EXPECT_EQ(references().front(), path("work/first.txt"));
    EXPECT_EQ(reloads, 2);

    commands->command("remove", {path("work/first.txt"), path("work/b 副本.txt")});
    EXPECT_EQ(references(), Paths{path("work/b.txt")});
    EXPECT_EQ(read("work/first.txt"), "a");
    EXPECT_EQ(reloads, 3);

    // Listing a folder, duplicates stay out of the list.
    directory = path("work");
    commands->command("duplicate", {path("work/b.txt")});
    scheduler.runPending();
    EXPECT_EQ(references(), Paths{path("work/b.txt")});
    EXPECT_EQ(read("work/b 副本 2.txt"), "b");
}

}  // namespace
}  // namespace veskadock
