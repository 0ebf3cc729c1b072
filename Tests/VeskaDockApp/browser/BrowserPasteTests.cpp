#include "VeskaDock/browser/BrowserPaste.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::L;
using zavorovu::LF;
using Paths = std::vector<std::string>;

// Holds what was last written, and moves its count on every write.
class Board final : public Pasteboard {
public:
    std::string name() const override { return "clipboard"; }
    std::int64_t changeCount() const override { return change; }
    std::optional<std::size_t> itemCount() const override { return addresses.size(); }
    Paths urls() const override { return addresses; }
    bool writeURLs(const Paths& urls) override {
        ++change;
        addresses = urls;
        strings.clear();
        return true;
    }
    bool writeText(const std::string&) override {
        ++change;
        addresses.clear();
        strings.clear();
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
    std::map<std::string, std::string> strings;
};

// A store whose first Dock holds a stack of references (its target "work/a.txt") and
// whose files hold `listed` more.
class BrowserPasteTest : public test::DockStoreTest {
protected:
    void SetUp() override {
        write("work/a.txt", "a");
        write("work/b.txt", "b");
        zavorovu::AppConfig config = settledConfig(1);
        DockItem stack(ItemKind::folderStack, std::string("Stack"), path("work/a.txt"), zavorovu::ItemsMode::separate,
                       uuids);
        for (std::size_t index = 0; index < listed; ++index) stack.files.push_back("/listed/" + std::to_string(index));
        config.docks[0].items = {stack};
        writeSettled(config.validated());
        store = makeStore();
        actions = std::make_unique<FileActions>(*store, queue, ArchiveLibrary::system());
    }

    void paste(const BrowserPasteTarget& target, BrowserCutSession* cuts = nullptr) {
        int completions = 0;
        BrowserPaste::perform(board, target, *store, *actions, cuts, [&] { ++completions; });
        scheduler.runPending();
        EXPECT_EQ(completions, 1);
    }
    BrowserPasteReferences stack() const { return {store->config().docks[0].id, store->config().docks[0].items[0].id}; }
    Paths references() const { return zavorovu::stackReferences(store->config().docks[0].items[0]); }

    std::size_t listed = 0;
    Board board;
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.folder-copy"};
    std::unique_ptr<DockStore> store;
    std::unique_ptr<FileActions> actions;
};

TEST_F(BrowserPasteTest, PastingIntoAReferenceListAddsOnlyNewPathsAndTouchesNoFile) {
    BrowserClipboard::copy({path("work/a.txt"), path("work/b.txt")}, board);
    paste(stack());
    EXPECT_EQ(references(), (Paths{path("work/a.txt"), path("work/b.txt")})) << "the target is not added again";
    EXPECT_EQ(store->message(), LF("已添加 %@ 个文件引用。", "1"));
    paste(stack());
    EXPECT_EQ(store->message(), LF("已添加 %@ 个文件引用。", "0"));
    EXPECT_EQ(references().size(), 2u);
    EXPECT_EQ(names("work"), (Paths{"a.txt", "b.txt"}));

    paste(BrowserPasteReferences{stack().dock, zavorovu::Uuid::random()});
    EXPECT_EQ(store->message(), L("目标组件已不存在或不能添加文件引用"));
    board.addresses = {"https://example.org/"};
    paste(stack());
    EXPECT_EQ(store->message(), L("一次最多处理 128 个本机文件"));
}

class FullBrowserPasteTest : public BrowserPasteTest {
protected:
    void SetUp() override {
        listed = 4095;
        BrowserPasteTest::SetUp();
    }
};

// The item cannot take more files: the store's refusal is what the user reads, never
// that the paths were added.
TEST_F(FullBrowserPasteTest, AReferencePasteTheStoreRefusesIsToldAsRefused) {
    BrowserClipboard::copy({path("work/b.txt"), path("work/c.txt")}, board);
    const std::size_t before = references().size();
    paste(stack());
    EXPECT_EQ(references().size(), before);
    EXPECT_EQ(store->message(), L("组件文件或选项过多"));
}

TEST_F(BrowserPasteTest, ACutPastedBackIntoItsFolderMovesNothingAndStaysPending) {
    platform::InlineSerialQueue reads{scheduler, "zidiv.edadadova.cut-identities"};
    BrowserCutSession cuts(scheduler, reads, BrowserCutSession::markerType(std::nullopt), true);
    std::optional<std::string> failure = "not done";
    cuts.cut({path("work/a.txt"), path("work/b.txt")}, board, [&](auto outcome) { failure = outcome; });
    scheduler.runPending();
    ASSERT_EQ(failure, std::nullopt);

    paste(BrowserPasteFolder{path("work")}, &cuts);
    const std::string same = L("源和目标相同，文件未移动");
    EXPECT_EQ(store->message(), LF("已移动 %@ 个项目。", "0") + same + "；" + same);
    EXPECT_EQ(cuts.paths().size(), 2u) << "nothing moved, so the cut stays";

    // Into another folder both move, and the cut ends.
    std::filesystem::create_directories(path("other"));
    paste(BrowserPasteFolder{path("other")}, &cuts);
    EXPECT_EQ(store->message(), LF("已移动 %@ 个项目。", "2"));
    EXPECT_EQ(read("other/a.txt"), "a");
    EXPECT_TRUE(cuts.paths().empty());
    EXPECT_EQ(references().front(), path("other/a.txt")) << "the stack follows its file";

    // Quitting refuses a paste, and leaves a pending cut.
    write("work/c.txt", "c");
    cuts.cut({path("work/c.txt")}, board, [&](auto outcome) { failure = outcome; });
    scheduler.runPending();
    store->fileOperations().setFileOperationsClosing(true);
    paste(BrowserPasteFolder{path("other")}, &cuts);
    EXPECT_EQ(store->message(), L("正在退出，请重新打开后粘贴"));
    EXPECT_EQ(cuts.paths().size(), 1u);
    EXPECT_EQ(read("work/c.txt"), "c");
}

}  // namespace
}  // namespace veskadock
