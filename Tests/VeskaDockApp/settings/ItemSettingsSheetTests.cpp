/*
 * Checks the rules that decide what an item's sheet shows, then the sheet itself writing into a
 * live store. The rule tests call ItemSheetRules directly with hand-made items and need no window.
 * The sheet tests start a store with one Dock of three items, open a sheet on one by index, drive
 * its widgets and read the result back from the store's configuration. Undo steps are counted
 * there too, so a change that lands in two steps, or lands too early, fails as clearly as a wrong
 * value.
 */
#include "VeskaDock/settings/ItemSettingsSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "VeskaDock/settings/ItemSheetRules.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

#include <functional>

namespace veskadock::test {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using Control = ItemSheetRules::Control;

// Starts from a default DockItem, so whatever is not passed in, the options included, keeps its
// default.
DockItem made(ItemKind kind, std::string name, std::string target) {
    DockItem item;
    item.kind = kind;
    item.name = std::move(name);
    item.target = std::move(target);
    return item;
}

TEST(ItemSheetRules, HeadingsRowsAndDefaultsPerKind) {
    // Marks the path it is given, so a heading tells which source it came from: the folder named
    // "Docs" must read "Shown /home/u/Docs", while the app keeps its own name.
    const auto displayName = [](const std::string& path) { return "Shown " + path; };
    struct Case {
        DockItem item;
        std::string heading;
        std::vector<Control> rows;
    };
    const Case cases[] = {
        {made(ItemKind::link, "Site", "https://example.org"), "Site", {Control::address}},
        {made(ItemKind::runningApps, "", ""), "Open Apps", {Control::show, Control::dimMinimized}},
        {made(ItemKind::spaceApps, "", ""), "Open Apps", {}},
        {made(ItemKind::folder, "Docs", "/home/u/Docs"),
         "Shown /home/u/Docs",
         {Control::viewAs, Control::sortBy, Control::reverse, Control::location}},
        {made(ItemKind::folderStack, "", ""), "Folder", {Control::viewAs, Control::sortBy, Control::reverse}},
        {made(ItemKind::app, "Files 文件", "/home/u/apps/files.desktop"), "Files 文件", {Control::location}},
        {made(ItemKind::divider, "", ""), "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemSheetRules::heading(&c.item, displayName), c.heading);
        std::vector<Control> rows;
        for (const auto& row : ItemSheetRules::rows(c.item)) rows.push_back(row.control);
        EXPECT_EQ(rows, c.rows) << c.heading;
    }
    // With no item the heading falls back to "Item", the same word an open sheet shows once its
    // item has been removed.
    EXPECT_EQ(ItemSheetRules::heading(nullptr, displayName), "Item");

    DockItem apps = made(ItemKind::runningApps, "", "");
    // Nothing is stored under this key, so the answer is the fallback passed as the third
    // argument.
    EXPECT_EQ(ItemSheetRules::option(&apps, DockItem::displayOnlyOption, "false"), "false");
    EXPECT_FALSE(ItemSheetRules::flag(&apps, zavorovu::ItemOptionKeys::dimMinimized));
    // A stored value wins over the fallback: "layout" answers "spiral" although "list" is passed
    // in. A switch is stricter, and "yes" counts as off.
    apps.options = {{"layout", "spiral"}, {"dimMinimized", "yes"}};
    EXPECT_EQ(ItemSheetRules::option(&apps, "layout", "list"), "spiral") << "an unknown stored value is kept";
    EXPECT_FALSE(ItemSheetRules::flag(&apps, "dimMinimized")) << "on only when exactly \"true\"";
    EXPECT_EQ(ItemSheetRules::defaultLayout(made(ItemKind::folder, "", "/home/u/Docs")), "automatic");
    EXPECT_EQ(ItemSheetRules::defaultLayout(made(ItemKind::folderStack, "", "")), "list");
    EXPECT_EQ(ItemSheetRules::abbreviated("/home/u/Docs", "/home/u"), "~/Docs");
    // The home directory must match as a whole path part. "/home/user2/x" starts with the
    // characters "/home/u" but lies outside that directory, so it is left as it is.
    EXPECT_EQ(ItemSheetRules::abbreviated("/home/user2/x", "/home/u"), "/home/user2/x");
}

TEST(ItemSheetRules, ALinkOpensWebMailAndFileAddressesOnly) {
    // The result is the reason for a refusal, so nullopt means the address is taken. The
    // upper-case "HTTP" entry requires the scheme to be matched without regard to case.
    for (const char* taken : {"https://example.org", "HTTP://example.org/a?b", "mailto:a@example.org", "file:///tmp/x"})
        EXPECT_EQ(ItemSheetRules::linkTargetRefusal(taken), std::nullopt) << taken;
    // These fail for different reasons: a scheme that isn't on the list, no scheme at all, nothing
    // typed, a taken scheme with nothing after it ("https:"), and a scheme that starts with a
    // digit.
    for (const char* refused :
         {"javascript:alert(1)", "ssh://host", "example.org", "", "https:", "1http://x", "vnc://host"})
        EXPECT_NE(ItemSheetRules::linkTargetRefusal(refused), std::nullopt) << refused;
}

// The tests address items by position: 0 is the application, 1 the open-applications item and 2
// the link. Adding an item before the last one shifts the indices they use.
class ItemSettingsSheetTest : public SettingsTest {
protected:
    void SetUp() override {
        zavorovu::AppConfig config = settledConfig(0);
        zavorovu::DockConfig dock = dockOn("A", "Main");
        dock.items.emplace_back(ItemKind::link, "Site", "https://example.org", zavorovu::ItemsMode::separate, uuids);
        // An open-applications item that stores no scope of its own.
        dock.items[1].options.erase(std::string(DockItem::displayOnlyOption));
        config.docks = {dock};
        start(config);
    }
    // Looks the Dock up in the store on each call, so an assertion after an edit sees the edited
    // state.
    const zavorovu::DockConfig& dock() const { return store->config().docks.front(); }
    ItemEditorRequest request(std::size_t index) const { return {dock().id, dock().items[index].id}; }
    // Passes no size as the last argument; the test about the sheet's growth builds its own sheet
    // to give one. The caller holds the sheet in a local, so it is destroyed before the fixture's
    // store that it works on.
    std::unique_ptr<ItemSettingsSheet> sheet(std::size_t index) {
        return std::make_unique<ItemSettingsSheet>(ItemSettingsSheet::Environment{*store, {}, "/home/u"},
                                                   request(index), std::nullopt);
    }
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(ItemSettingsSheetTest, TheAddressIsStoredOnceWhenItsEditingEndsAndOnlyWithATakenScheme) {
    auto made = sheet(2);
    QLineEdit* address = made->address();
    ASSERT_TRUE(address);
    // The size is taken before any typing, so the later comparisons count only what this sheet
    // adds.
    const std::size_t steps = store->undoStack().size();
    // Typing changes nothing yet.
    for (const char* typed : {"h", "ht", "https://ex", "https://example.net"}) address->setText(typed);
    EXPECT_EQ(dock().items[2].target, "https://example.org");
    // Four texts have been set by now, yet the commit may add a single undo step, leading from the
    // old address straight to the last one typed.
    made->commitAddress();
    EXPECT_EQ(dock().items[2].target, "https://example.net");
    EXPECT_EQ(store->undoStack().size(), steps + 1);

    address->setText("javascript:alert(1)");
    made->commitAddress();
    EXPECT_EQ(dock().items[2].target, "https://example.net") << "a refused scheme stores nothing";
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    EXPECT_FALSE(made->addressRefusal()->isHidden());
    EXPECT_FALSE(made->addressRefusal()->text().isEmpty());
    // A taken address after a refused one has to hide the reason again, not just store the target.
    address->setText("https://example.com");
    made->commitAddress();
    EXPECT_TRUE(made->addressRefusal()->isHidden());
}

TEST_F(ItemSettingsSheetTest, PickersAndSwitchesWriteTheirKeysAndAnItemRemovedElsewhereShowsAsGone) {
    auto made = sheet(1);
    EXPECT_EQ(made->heading().toStdString(), "Open Apps");
    auto pickers = made->findChildren<QComboBox*>();
    ASSERT_EQ(pickers.size(), 1);
    // SetUp erased the stored scope, so the picker shows the fallback "false".
    EXPECT_EQ(pickers.front()->currentData().toString(), "false") << "From all displays";
    // Emits the signal without moving the current index, so the stored "true" has to come from the
    // row number sent with it.
    pickers.front()->activated(0);
    EXPECT_EQ(dock().items[1].options.at("displayOnly"), "true");
    // Going back to the default writes "false" and does not erase the key; at() would throw if the
    // key were gone.
    pickers.front()->activated(1);
    EXPECT_EQ(dock().items[1].options.at("displayOnly"), "false") << "the key stays";
    auto* dim = made->findChild<QCheckBox*>();
    // Two clicks switch it on and off again, which must leave an explicit "false" behind.
    dim->click();
    dim->click();
    EXPECT_EQ(dock().items[1].options.at("dimMinimized"), "false");

    // Copied by value, because the edit below removes the very item the id is read from.
    const zavorovu::Uuid item = dock().items[1].id;
    // Edits through the store and not through the sheet, so the open sheet has to notice the loss
    // by itself.
    store->edit(dock().id, [&](zavorovu::DockConfig& changed) {
        std::erase_if(changed.items, [&](const DockItem& candidate) { return candidate.id == item; });
    });
    settle();
    EXPECT_EQ(made->heading().toStdString(), "Item");
    EXPECT_EQ(made->message().toStdString(), "This item is no longer on the Dock.");
    EXPECT_FALSE(made->removeButton());
}

TEST_F(ItemSettingsSheetTest, RemovingTheItemIsOneStepAndClosesTheSheet) {
    auto made = sheet(0);
    made->show();
    EXPECT_EQ(made->findChildren<SettingsRow*>().size(), 1) << "an application shows only its location";
    ASSERT_TRUE(made->removeButton());
    made->removeButton()->click();
    EXPECT_EQ(dock().items.size(), 2u);
    EXPECT_FALSE(made->isVisible());
    // A single undo brings the item back, which shows the removal was one step.
    store->undo();
    EXPECT_EQ(dock().items.size(), 3u);
}

// The sheet is as tall as what it shows: a refused address's reason makes it taller, and
// "Done" stays in it.
TEST_F(ItemSettingsSheetTest, ARefusedAddressGrowsTheSheetAndLeavesDoneInIt) {
    auto made = std::make_unique<ItemSettingsSheet>(ItemSettingsSheet::Environment{*store, {}, "/home/u"}, request(2),
                                                    Size{460, 800});
    made->show();
    settle();
    settle();
    // Read only after the shown sheet has handled its pending events, so the comparison starts
    // from a laid-out height.
    const int before = made->height();
    auto* done = made->findChild<QPushButton*>(QStringLiteral("itemDone"));
    ASSERT_TRUE(done);
    // Maps the button's corner into the sheet's coordinates, since its own position is relative to
    // its parent, and requires the whole button to fit, not just its corner.
    const auto inside = [&] {
        const QRect at(done->mapTo(made.get(), QPoint(0, 0)), done->size());
        return QRect(QPoint(0, 0), made->size()).contains(at);
    };
    EXPECT_TRUE(inside());
    made->address()->setText(QStringLiteral("javascript:alert(1)"));
    made->commitAddress();
    settle();
    settle();
    EXPECT_GT(made->height(), before) << "the reason takes room of its own";
    EXPECT_TRUE(inside()) << "Done at " << done->mapTo(made.get(), QPoint(0, 0)).y() << " in " << made->height();
}

// Return is "Done" wherever the focus is: the removal is never the button Return presses.
TEST_F(ItemSettingsSheetTest, ReturnAnswersDoneWhereverTheFocusIs) {
    // The widget is found through a function because each case builds its own sheet; no widget
    // exists yet when the table is made.
    struct Case {
        std::size_t item;
        const char* focus;
        std::function<QWidget*(ItemSettingsSheet&)> widget;
    };
    const Case cases[] = {
        {0, "the removal", [](ItemSettingsSheet& sheet) -> QWidget* { return sheet.removeButton(); }},
        {2, "the removal of a link", [](ItemSettingsSheet& sheet) -> QWidget* { return sheet.removeButton(); }},
        {2, "the address", [](ItemSettingsSheet& sheet) -> QWidget* { return sheet.address(); }},
        {1, "a picker", [](ItemSettingsSheet& sheet) -> QWidget* { return sheet.findChild<QComboBox*>(); }},
        {1, "a switch", [](ItemSettingsSheet& sheet) -> QWidget* { return sheet.findChild<QCheckBox*>(); }},
    };
    for (const Case& c : cases) {
        auto made = sheet(c.item);
        made->show();
        settle();
        QWidget* focused = c.widget(*made);
        ASSERT_TRUE(focused) << c.focus;
        focused->setFocus();
        // Sent straight to the focused widget. A key press the widget doesn't accept travels up
        // through its parents to the dialog, which clicks its default button on Return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(focused, &press);
        settle();
        // Three items left means the removal did not run, even in the cases where its button has
        // the focus.
        EXPECT_EQ(dock().items.size(), 3u) << c.focus;
        EXPECT_EQ(made->result(), QDialog::Accepted) << c.focus;
        EXPECT_FALSE(made->isVisible()) << c.focus;
        // An auto-default button becomes the dialog's default while it has the focus, and Return
        // would then press it. Qt turns this on for push buttons in a dialog, so it has to be off
        // for each one here.
        for (QPushButton* button : made->findChildren<QPushButton*>())
            EXPECT_FALSE(button->autoDefault()) << c.focus << ": " << button->text().toStdString();
    }
}

}  // namespace
}  // namespace veskadock::test
