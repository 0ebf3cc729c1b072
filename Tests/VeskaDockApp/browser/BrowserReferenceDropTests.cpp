#include "VeskaDock/browser/BrowserReferenceDrop.h"

#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

using zavorovu::BrowserReferenceInsertion;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using Paths = std::vector<std::string>;

// A started store whose first Dock holds a stack of references a, b, c, sorted by size
// and reversed, and a plain folder item.
class BrowserReferenceDropTest : public test::DockStoreTest {
protected:
    void SetUp() override {
        zavorovu::AppConfig config = settledConfig(1);
        DockItem stack(ItemKind::folderStack, std::string("Stack"), "/r/a", zavorovu::ItemsMode::separate, uuids);
        stack.files = {"/r/b", "/r/c"};
        stack.options = {{"sort", "size"}, {"reverse", "true"}, {"foldersFirst", "true"}};
        DockItem folder(ItemKind::folder, std::string("Folder"), "/r", zavorovu::ItemsMode::separate, uuids);
        config.docks[0].items = {stack, folder};
        config = config.validated();
        writeSettled(config);
        store = makeStore();
        dock = store->config().docks[0].id;
        stackID = store->config().docks[0].items[0].id;
        folderID = store->config().docks[0].items[1].id;
    }

    const DockItem& stack() const { return store->config().docks[0].items[0]; }

    bool drop(const Paths& urls, const BrowserReferenceInsertion& at, bool local, const Paths& visible,
              std::optional<zavorovu::Uuid> item = std::nullopt) {
        return BrowserReferenceDrop::perform(urls, at, local, visible, dock, item.value_or(stackID), *store);
    }

    std::unique_ptr<DockStore> store;
    zavorovu::Uuid dock, stackID, folderID;
};

TEST_F(BrowserReferenceDropTest, AReorderStoresTheOrderSeenInManualOrderSavedAndOneUndoRestoresIt) {
    const DockItem before = stack();
    const std::size_t steps = store->undoStack().size();
    ASSERT_TRUE(drop({"file:///r/./c"}, BrowserReferenceInsertion::before("/r/a"), true, {"/r/a", "/r/b", "/r/c"}));
    EXPECT_EQ(zavorovu::stackReferences(stack()), (Paths{"/r/c", "/r/a", "/r/b"}));
    EXPECT_EQ(stack().target, "/r/c");
    EXPECT_EQ(stack().options.at("sort"), "manual");
    EXPECT_EQ(stack().options.at("reverse"), "false");
    EXPECT_EQ(stack().options.at("foldersFirst"), "false");
    EXPECT_EQ(store->message(), "已调整项目顺序，原文件保留。");
    EXPECT_FALSE(store->hasPendingSave()) << "saved at once";
    EXPECT_NE(read("config.json").find("/r/c"), std::string::npos);
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    store->undo();
    EXPECT_EQ(stack(), before);
}

TEST_F(BrowserReferenceDropTest, FilesFromElsewhereAreAddedAndOnesAlreadyThereChangeNothing) {
    ASSERT_TRUE(drop({"file:///x/new"}, BrowserReferenceInsertion::end(), false, {"/r/c", "/r/b", "/r/a"}));
    EXPECT_EQ(zavorovu::stackReferences(stack()), (Paths{"/r/c", "/r/b", "/r/a", "/x/new"}));
    EXPECT_EQ(store->message(), "已添加文件引用，使用手动顺序。");
    const std::size_t steps = store->undoStack().size();
    store->setMessage("");
    EXPECT_TRUE(drop({"file:///r/b"}, BrowserReferenceInsertion::end(), false, {"/r/c", "/r/b"}));
    EXPECT_EQ(store->undoStack().size(), steps);
    EXPECT_EQ(store->message(), "");
}

TEST_F(BrowserReferenceDropTest, RefusalsLeaveTheConfigurationAsItWas) {
    const zavorovu::AppConfig before = store->config();
    Paths many;
    for (int i = 0; i < 129; ++i) many.push_back("file:///x/" + std::to_string(i));
    const struct {
        const char* what;
        std::function<bool()> drop;
        std::string message;
    } cases[] = {
        {"a folder item", [&] { return drop({"file:///x/1"}, BrowserReferenceInsertion::end(), false, {}, folderID); },
         "目标不能调整文件引用"},
        {"an item that went",
         [&] {
             return drop({"file:///x/1"}, BrowserReferenceInsertion::end(), false, {},
                         zavorovu::Uuid::parse("00000000-0000-0000-0000-0000000000AA").value());
         },
         "目标组件已不存在"},
        {"129 files", [&] { return drop(many, BrowserReferenceInsertion::end(), false, {}); },
         "一次最多处理 128 个本机文件"},
        {"a file of another machine",
         [&] { return drop({"file://elsewhere/x"}, BrowserReferenceInsertion::end(), false, {}); },
         "一次最多处理 128 个本机文件"},
        {"a screen that no longer matches",
         [&] { return drop({"file:///r/a"}, BrowserReferenceInsertion::end(), true, {"/r/z"}); },
         "文件列表已改变，请重新拖动"},
        {"an anchor that went",
         [&] { return drop({"file:///x/1"}, BrowserReferenceInsertion::before("/r/q"), false, {"/r/a"}); },
         "放置位置已改变"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->setMessage("");
        EXPECT_FALSE(c.drop());
        EXPECT_EQ(store->message(), c.message);
        EXPECT_EQ(store->config(), before);
    }
    store->fileOperations().setFileOperationsClosing(true);
    EXPECT_FALSE(drop({"file:///x/1"}, BrowserReferenceInsertion::end(), false, {}));
    EXPECT_EQ(store->message(), "正在退出，请重新打开后拖入");
}

// A stack whose folder option names two folders lists its references, and so takes a
// drop; one that lists its one folder does not.
TEST_F(BrowserReferenceDropTest, TheRefusalFollowsWhatTheStackLists) {
    store->editItem(dock, stackID, [](DockItem& item) { item.options["contents"] = "true"; });
    ASSERT_FALSE(zavorovu::stackDirectory(stack()));
    EXPECT_TRUE(drop({"file:///x/1"}, BrowserReferenceInsertion::end(), false, {}));
    store->editItem(dock, stackID, [](DockItem& item) {
        item.target = "/r";
        item.files.clear();
    });
    ASSERT_TRUE(zavorovu::stackDirectory(stack()));
    EXPECT_FALSE(drop({"file:///x/2"}, BrowserReferenceInsertion::end(), false, {}));
    EXPECT_EQ(store->message(), "目标不能调整文件引用");
}

// A store that refuses the edit (its before-change backup fails) is reported, not
// covered by the success text.
TEST_F(BrowserReferenceDropTest, AnEditTheStoreRefusesIsNoSuccess) {
    const zavorovu::AppConfig before = store->config();
    store->setMessage("");
    // The day's first before-change backup opens its file first.
    failNext(zavorovu::FileSystemCall::open);
    EXPECT_FALSE(drop({"file:///x/1"}, BrowserReferenceInsertion::end(), false, {}));
    EXPECT_EQ(store->config(), before);
    EXPECT_NE(store->message(), "已添加文件引用，使用手动顺序。");
    EXPECT_FALSE(store->saveError().empty());
    fileSystem.reset();
}

}  // namespace
}  // namespace veskadock
