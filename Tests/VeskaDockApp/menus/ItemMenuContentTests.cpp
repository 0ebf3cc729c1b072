/*
 * Builds Dock item menus from hand-set inputs and compares their rows, in order, with expected
 * lists. A test calls start to write a configuration and open a store on it, pins items through
 * that store, fills an Inputs with state and commands, and passes it to itemMenu or options. Rows
 * that act on the desktop are checked through the counts in called, while rows that change the
 * Dock are checked in the store's configuration and undo stack. An Inputs is a snapshot of one
 * moment, so the tests build a new one after a change to the store.
 */
#include "VeskaDock/menus/ItemMenuContent.h"

#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::L;

// The rows as the bubble shows them: titles, "-" for a separator, "✓"/"◆" before marked ones.
std::vector<std::string> rows(const DockMenu& menu, bool option = false) {
    std::vector<std::string> out;
    // The option flag asks for the rows as they stand with the Option key's alternatives, such as
    // "Hide Others" in the place of "Hide".
    for (const BubbleMenuRow& row : bubbleMenuRows(menu, option)) {
        if (row.kind == BubbleMenuRow::Kind::separator) {
            out.emplace_back("-");
            continue;
        }
        // The mark is a field of its own in a bubble row; joining it here lets one string
        // comparison cover both the mark and the title.
        out.push_back(row.mark.empty() ? row.title : row.mark + " " + row.title);
    }
    return out;
}

std::vector<std::string> localized(std::vector<std::string> keys) {
    // Both "✓" and "◆" begin with the byte E2 in UTF-8, so a marked row such as "✓ Notes" is kept
    // as written. An unmarked window title such as "Old" does pass through L and has to come back
    // unchanged for the lists to match.
    for (std::string& key : keys)
        if (key != "-" && !key.starts_with("\xE2")) key = L(key);
    return keys;
}

// Compares with the whole localized title and returns the first match, so of two rows with the
// same title only the first can be reached. The pointer leads into menu.items and is good only
// while that menu lives.
const DockMenuItem* find(const DockMenu& menu, const std::string& key) {
    for (const DockMenuItem& item : menu.items)
        if (item.title == L(key)) return &item;
    return nullptr;
}

const DockMenu& submenu(const DockMenu& menu, const std::string& key) {
    const DockMenuItem* item = find(menu, key);
    // An absent row is recorded as a failure, yet the function still returns an empty menu, so the
    // caller's comparison fails in the normal way instead of following a null pointer. A row that
    // has no submenu gives the same empty menu.
    EXPECT_NE(item, nullptr) << key;
    // Static because the function returns a reference, which must outlive the call.
    static const DockMenu none;
    return item && item->submenu ? *item->submenu : none;
}

void choose(const DockMenu& menu, const std::string& key) {
    const DockMenuItem* item = find(menu, key);
    // A failed ASSERT leaves only this helper; the calling test runs on, and its own checks then
    // see that nothing was done. The enabled flag is not looked at here.
    ASSERT_NE(item, nullptr) << key;
    ASSERT_TRUE(item->action) << key;
    item->action();
}

const DockItem* findItem(const AppConfig& config, const zavorovu::Uuid& id) {
    // Looks through every Dock, so a null result proves that the item is gone from the whole
    // configuration and not merely moved. The pointer leads into config, so it is used at once and
    // not kept across an edit.
    for (const DockConfig& dock : config.docks)
        for (const DockItem& item : dock.items)
            if (item.id == id) return &item;
    return nullptr;
}

WindowInfo window(std::uint32_t id, std::int32_t pid, std::string title, bool onScreen = true) {
    WindowInfo made;
    made.id = id;
    made.pid = pid;
    made.title = std::move(title);
    made.onScreen = onScreen;
    return made;
}

class ItemMenuContentTest : public DockStoreTest {
protected:
    // May be called twice in one test: the second call replaces the store, after which references
    // into the first one's configuration are dead.
    void start(std::size_t docks, const std::function<void(AppConfig&)>& prepare = {}) {
        AppConfig config = settledConfig(docks);
        // The changes are made before validated, so a prepared configuration passes through the
        // same validation as the others.
        if (prepare) prepare(config);
        // The configuration has to be written before makeStore, as the store gets it from there
        // and not from an argument.
        writeSettled(config.validated());
        store = makeStore();
    }

    // Gives a reference into the live configuration, so the tests call it again after each edit
    // instead of keeping the result. An index past the last Dock throws from at.
    const DockConfig& dock(std::size_t index) const { return store->config().docks.at(index); }

    DockItem made(ItemKind kind, std::string target = {}) {
        // The title is "Item" for every kind, so the tests tell items apart by id or target and
        // never by title.
        return DockItem(kind, std::string("Item"), std::move(target), zavorovu::ItemsMode::separate, uuids);
    }

    // The item added to a Dock, as the Dock then holds it.
    DockItem pin(std::size_t index, DockItem item) {
        // Appends, so the items of a Dock stand in the order of the pin calls. Tests that count
        // undo steps read their starting number after the last pin.
        store->edit(dock(index).id, [&](DockConfig& changed) { changed.items.push_back(item); });
        return item;
    }

    itemMenuContent::Inputs inputs(std::size_t index, const DockItem& item) {
        // No commands are set here, which lets a test see the menu without them; running, windows
        // and the rest keep their defaults until the test fills them in.
        itemMenuContent::Inputs in{*store, uuids, dock(index), item};
        // A display is given by default because "Bring All Windows Here" needs one; a test of the
        // other case resets it.
        in.displayID = "DISPLAY-A";
        return in;
    }

    // Every desktop command, each counting its calls under its name.
    itemMenuContent::Commands commands() {
        // openDocument, runCommand, newWindow, newDocument, manage and fileManagerCommand are left
        // unset here, and the tests that need them add them.
        itemMenuContent::Commands c;
        // The name is captured by value because the callback runs long after count has returned.
        // The counts go to the fixture through this.
        const auto count = [this](std::string name) { return [this, name] { ++called[name]; }; };
        c.open = count("open");
        // Records the window's title as it was given, not the cleaned text of the row, so the test
        // can see that the original WindowInfo reached the command.
        c.raise = [this](const WindowInfo& window) { ++called["raise " + window.title]; };
        c.gather = count("gather");
        c.showOrHide = count("showOrHide");
        c.hideOthers = count("hideOthers");
        c.quit = count("quit");
        c.forceQuit = count("forceQuit");
        c.newFinderWindow = count("newFinderWindow");
        c.reveal = count("reveal");
        c.copyLink = count("copyLink");
        c.emptyTrash = count("emptyTrash");
        c.openFolder = [this](const std::string& folder) { ++called["openFolder " + folder]; };
        return c;
    }

    std::unique_ptr<DockStore> store;
    // Comparing the whole map also proves that no other command ran. Reading an absent name with
    // [] adds an entry of zero, so a whole-map comparison belongs before such reads.
    std::map<std::string, int> called;
};

TEST_F(ItemMenuContentTest, AnApplicationsMenuFollowsItsState) {
    start(1);
    const DockItem app = pin(0, made(ItemKind::app, "/usr/share/applications/editor.desktop"));
    const std::string diamond = "\xE2\x97\x86";
    const std::string check = "\xE2\x9C\x93";
    // An empty withOption means that the rows with Option are not compared for that case.
    struct Case {
        std::string name;
        std::function<void(itemMenuContent::Inputs&)> state;
        std::vector<std::string> shown;
        std::vector<std::string> withOption;
    };
    const auto running = [](itemMenuContent::Inputs& in) {
        // Five windows give three rows. Windows 2 and 6 drop out for their blank titles; 1, the
        // first, has the check mark; 3 has the diamond because its id is in minimized, and it is
        // listed although it is off screen.
        in.running = true;
        // A line separator reads as a space; a title of zero-width characters only, as none.
        in.windows = {window(1, 40, "Notes"), window(2, 40, "  "), window(3, 40, "Draft\xE2\x80\xA8v2", false),
                      window(6, 40, "\xE2\x80\x8B\xE2\x80\x8D"), window(4, 40, "Old")};
        in.minimized = {3};
    };
    const std::vector<Case> cases{
        {"not running", {}, {"Options", "-", "Open"}, {"Options", "-", "Open"}},
        {"running, no Accessibility",
         running,
         {check + " Notes", diamond + " Draft v2", "Old", "-", "Options", "-", "Show All Windows", "Hide", "Quit"},
         {check + " Notes", diamond + " Draft v2", "Old", "-", "Options", "-", "Show All Windows", "Hide Others", "Force Quit"}},
        {"running, hidden, windows elsewhere but no Accessibility",
         [&](itemMenuContent::Inputs& in) {
             // Two things change against the plain running case: hidden turns "Hide" into "Show",
             // while windowsElsewhere adds nothing as long as accessibility is off.
             running(in);
             in.hidden = true;
             in.windowsElsewhere = true;
         },
         {check + " Notes", diamond + " Draft v2", "Old", "-", "Options", "-", "Show All Windows", "Show", "Quit"},
         {}},
        {"running, windows elsewhere, Accessibility",
         [&](itemMenuContent::Inputs& in) {
             // "Bring All Windows Here" takes three conditions: accessibility, windows elsewhere
             // and a display to bring them to. This case has all three; the ones before and after
             // each lack one.
             running(in);
             in.accessibility = true;
             in.windowsElsewhere = true;
         },
         {check + " Notes", diamond + " Draft v2", "Old", "-", "Options", "-", "Show All Windows", "Bring All Windows Here", "Hide",
          "Quit"},
         {}},
        {"windows elsewhere, the menu on no display",
         [&](itemMenuContent::Inputs& in) {
             running(in);
             in.accessibility = true;
             in.windowsElsewhere = true;
             in.displayID.reset();
         },
         {check + " Notes", diamond + " Draft v2", "Old", "-", "Options", "-", "Show All Windows", "Hide", "Quit"},
         {}},
        {"a minimized window's tile",
         [&](itemMenuContent::Inputs& in) {
             // All the running state is still there, so the case shows that minimizedTile
             // overrides it: the window rows, Options and Quit give way to a single "Open".
             running(in);
             in.minimizedTile = true;
         },
         {"Open"},
         {"Open"}},
    };
    for (const Case& c : cases) {
        itemMenuContent::Inputs in = inputs(0, app);
        // Set before the case's state function runs, so that a case could still change them.
        in.commands = commands();
        if (c.state) c.state(in);
        const auto menu = itemMenuContent::itemMenu(in);
        EXPECT_EQ(rows(*menu), localized(c.shown)) << c.name;
        if (!c.withOption.empty()) {
            EXPECT_EQ(rows(*menu, true), localized(c.withOption)) << c.name;
        }
    }

    // The rows do what they say: a window comes forward, "Show All Windows" is the cell's
    // Open, the visibility and quitting rows call their commands.
    itemMenuContent::Inputs in = inputs(0, app);
    in.commands = commands();
    running(in);
    const auto menu = itemMenuContent::itemMenu(in);
    // The item's own title carries the diamond in front, and bubbleMenuRows presents it as a mark.
    // A search for the plain "Draft v2" would therefore not find this row.
    for (const DockMenuItem& item : menu->items)
        if (item.title == std::string(menuMarkers::diamond) + "Draft v2") item.action();
    // The first row is the window "Notes", reached by position because its mark is not part of the
    // name looked for.
    menu->items.front().action();
    for (const char* key : {"Show All Windows", "Hide", "Quit"}) choose(*menu, key);
    // The key for the draft holds the line separator that its row shows as a space: cleaning a
    // title is for display and does not touch the window handed to raise.
    EXPECT_EQ(called, (std::map<std::string, int>{{"raise Draft\xE2\x80\xA8v2", 1},
                                                  {"raise Notes", 1},
                                                  {"open", 1},
                                                  {"showOrHide", 1},
                                                  {"quit", 1}}));
}

// Recent documents lead a running application's menu; its own commands (the new-document
// one first) and the new-window row of a browser stand before Options whether it runs or not.
TEST_F(ItemMenuContentTest, AnApplicationsDocumentsAndOwnCommandsHaveTheirPlaces) {
    start(1);
    const DockItem app = pin(0, made(ItemKind::app, "/usr/share/applications/editor.desktop"));
    const std::string check = "\xE2\x9C\x93";
    // Each document is a title and a path. The line break in the second title must become a space
    // in the row, while the path goes to the command as it is.
    const std::vector<itemMenuContent::Document> documents{{"a.txt", "/d/a.txt"}, {"b\nnotes", "/d/b"}};
    // The order and the blank name are deliberate test input: "new-document" stands second here
    // but is expected first, and "prefs", whose name is only spaces, is expected to give no row.
    const std::vector<itemMenuContent::ApplicationCommand> own{
        {"new-window", "New Window"}, {"new-document", "New Document"}, {"prefs", "  "}, {"compose", "Compose"}};
    struct Case {
        std::string name;
        bool running;
        bool documents;
        bool commands;
        bool browser;
        std::vector<std::string> shown;
    };
    // In the browser cases the new-window row stands directly on top of Options with no separator
    // between them, whereas the application's own commands are closed off by one. The "new-window"
    // command gives way there, but "Compose" stays.
    const std::vector<Case> cases{
        {"running with documents and commands",
         true,
         true,
         true,
         false,
         {"a.txt", "b notes", "-", check + " Notes", "-", "New Document", "New Window", "Compose", "-", L("Options"),
          "-", L("Show All Windows"), L("Hide"), L("Quit")}},
        {"running, no documents",
         true,
         false,
         true,
         false,
         {check + " Notes", "-", "New Document", "New Window", "Compose", "-", L("Options"), "-", L("Show All Windows"), L("Hide"),
          L("Quit")}},
        {"not running: no documents, the commands stay",
         false,
         true,
         true,
         false,
         {"New Document", "New Window", "Compose", "-", L("Options"), "-", L("Open")}},
        {"a browser: its new-window row, not the command it stands for",
         true,
         false,
         true,
         true,
         {check + " Notes", "-", "New Document", "Compose", "-", L("新建窗口"), L("Options"), "-", L("Show All Windows"), L("Hide"),
          L("Quit")}},
        {"a browser without commands", false, false, false, true, {L("新建窗口"), L("Options"), "-", L("Open")}},
    };
    for (const Case& c : cases) {
        itemMenuContent::Inputs in = inputs(0, app);
        in.commands = commands();
        in.commands.openDocument = [this](const std::string& path) { ++called["document " + path]; };
        in.commands.runCommand = [this](const std::string& id) { ++called["command " + id]; };
        in.commands.newWindow = [this] { ++called["newWindow"]; };
        in.running = c.running;
        // The windows are set only for a running application, so the cases that are not running
        // also have no window rows to hide.
        if (c.running) in.windows = {window(1, 40, "Notes")};
        if (c.documents) in.recentDocuments = documents;
        if (c.commands) in.applicationCommands = own;
        in.offersNewWindow = c.browser;
        EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)), c.shown) << c.name;
    }

    // Without the commands to run them the rows are not offered; chosen, they name what
    // they stand for.
    itemMenuContent::Inputs bare = inputs(0, app);
    // With no commands at all, "Show All Windows", "Hide" and "Quit" are gone too. Options is left
    // alone, and no separator remains from the groups that fell away.
    bare.running = true;
    bare.recentDocuments = documents;
    bare.applicationCommands = own;
    bare.offersNewWindow = true;
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(bare)), (std::vector<std::string>{L("Options")}));

    itemMenuContent::Inputs in = inputs(0, app);
    in.commands = commands();
    in.commands.openDocument = [this](const std::string& path) { ++called["document " + path]; };
    in.commands.runCommand = [this](const std::string& id) { ++called["command " + id]; };
    in.commands.newWindow = [this] { ++called["newWindow"]; };
    in.running = true;
    in.recentDocuments = documents;
    in.applicationCommands = own;
    in.offersNewWindow = true;
    const auto menu = itemMenuContent::itemMenu(in);
    // The title is already cleaned in the menu item itself, so "b notes" can be matched here
    // before the rows for the bubble are made.
    for (const DockMenuItem& item : menu->items)
        if (item.title == "b notes" || item.title == "New Document" || item.title == L("新建窗口")) item.action();
    // The command is run by its id "new-document" and the document by its path; neither of the
    // shown titles appears in the calls.
    EXPECT_EQ(called,
              (std::map<std::string, int>{{"document /d/b", 1}, {"command new-document", 1}, {"newWindow", 1}}));
}

TEST_F(ItemMenuContentTest, TheFinderOffersANewWindowAndItsVisibilityWhileItRuns) {
    start(1);
    // The Finder item has no target, and its menu has neither Options nor "Quit", whether it runs
    // or not.
    const DockItem finder = pin(0, made(ItemKind::finder));
    itemMenuContent::Inputs in = inputs(0, finder);
    in.commands = commands();
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)), localized({"New Finder Window", "-", "Show All Windows"}));
    in.running = true;
    in.windows = {window(5, 7, "Home")};
    const auto menu = itemMenuContent::itemMenu(in);
    // The window group and "Hide" come with running; "New Finder Window" and "Show All Windows"
    // were there before.
    EXPECT_EQ(rows(*menu),
              localized({"\xE2\x9C\x93 Home", "-", "New Finder Window", "-", "Show All Windows", "Hide"}));
    EXPECT_EQ(rows(*menu, true),
              localized({"\xE2\x9C\x93 Home", "-", "New Finder Window", "-", "Show All Windows", "Hide Others"}));
    choose(*menu, "New Finder Window");
    EXPECT_EQ(called["newFinderWindow"], 1);
    choose(*menu, "Show All Windows");
    EXPECT_EQ(called["open"], 1) << "the cell's Open";

    // The file manager's own commands follow its new window, running or not.
    in.applicationCommands = {{"search", "Search Files"}};
    in.commands.runCommand = [this](const std::string& id) { ++called["command " + id]; };
    EXPECT_EQ(
        rows(*itemMenuContent::itemMenu(in)),
        (std::vector<std::string>{"\xE2\x9C\x93 Home", "-", L("New Finder Window"), "Search Files", "-",
                                  L("Show All Windows"), L("Hide")}));
    // The window "Home" is still in the inputs, yet its row goes away: running decides whether
    // windows are listed, not the list being filled.
    in.running = false;
    const auto stopped = itemMenuContent::itemMenu(in);
    EXPECT_EQ(rows(*stopped),
              (std::vector<std::string>{L("New Finder Window"), "Search Files", "-", L("Show All Windows")}));
    choose(*stopped, "Search Files");
    EXPECT_EQ(called["command search"], 1);
}

TEST_F(ItemMenuContentTest, EveryOtherKindHasItsOwnMenu) {
    start(1);
    const std::string here = directory;
    const DockItem file = pin(0, made(ItemKind::file, here));
    const DockItem link = pin(0, made(ItemKind::link, "https://example.org/a?b"));
    const DockItem trash = pin(0, made(ItemKind::trash));
    const DockItem divider = pin(0, made(ItemKind::divider));
    const DockItem spacer = pin(0, made(ItemKind::spacer));
    const DockItem group = pin(0, made(ItemKind::runningApps));
    // These two are made but never pinned, standing for items that are drawn without being in the
    // configuration. Their menus therefore offer no removal, unlike the pinned divider and group.
    const DockItem drawnDivider = made(ItemKind::divider);
    const DockItem drawnGroup = made(ItemKind::spaceApps);
    // The part that dividers and spacers share; the pinned ones add a removal row with its own
    // wording for each kind.
    const std::vector<std::string> separatorMenu{"Turn Hiding On", "Turn Magnification On", "Position on Screen", "-",
                                                 "Dock Settings…"};
    // Takes head by value, so appending the tail leaves separatorMenu as it was for the next case.
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        DockItem item;
        bool exists;
        std::vector<std::string> shown;
    };
    // The same file appears with exists true and false, and only "Show in Finder" depends on it.
    // The answer comes from targetExists alone, as the path itself is the same in both.
    const std::vector<Case> cases{
        {file, true, {"Open", "Show in Finder", "-", "Remove from Dock"}},
        {file, false, {"Open", "-", "Remove from Dock"}},
        {link, false, {"Open", "Copy Link", "-", "Remove from Dock"}},
        {trash, false, {"Open", "Empty Trash…"}},
        {divider, false, with(separatorMenu, {"-", "Remove Separator"})},
        {drawnDivider, false, separatorMenu},
        {spacer, false, with(separatorMenu, {"-", "Remove Spacer"})},
        {group, false, {"Open", "-", "Remove from Dock"}},
        {drawnGroup, false, {"Open"}},
    };
    for (const Case& c : cases) {
        itemMenuContent::Inputs in = inputs(0, c.item);
        in.commands = commands();
        // commands() does not set this one; an empty callback is enough because no row that would
        // call it is chosen.
        in.commands.manage = [] {};
        in.targetExists = c.exists;
        EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)), localized(c.shown)) << zavorovu::rawValue(c.item.kind);
    }

    // An Empty Trash that cannot run is shown, disabled.
    itemMenuContent::Inputs in = inputs(0, trash);
    const auto rowsOf = bubbleMenuRows(*itemMenuContent::itemMenu(in), false);
    // An ASSERT, since the next line reads the second row and would run past the end of a shorter
    // list.
    ASSERT_EQ(rowsOf.size(), 2u);
    EXPECT_FALSE(rowsOf[1].enabled);

    itemMenuContent::Inputs in1 = inputs(0, link);
    in1.commands = commands();
    choose(*itemMenuContent::itemMenu(in1), "Copy Link");
    EXPECT_EQ(called["copyLink"], 1);
    // No commands are set here either: a removal works on the store directly and needs nothing
    // from the desktop.
    itemMenuContent::Inputs in2 = inputs(0, spacer);
    choose(*itemMenuContent::itemMenu(in2), "Remove Spacer");
    EXPECT_EQ(findItem(store->config(), spacer.id), nullptr);
}

TEST_F(ItemMenuContentTest, OptionsPinUnpinAndSendTheItemToOtherDocks) {
    start(3, [](AppConfig& config) {
        config.docks[0].name = "A";
        config.docks[1].name = "B";
        config.docks[2].name = "C";
    });
    // Pinned in the middle Dock, so that the others lie on both sides and the list "A", "C" shows
    // that the item's own Dock is skipped and the order kept.
    const DockItem app = pin(1, made(ItemKind::app, "/opt/app.desktop"));
    itemMenuContent::Inputs in = inputs(1, app);
    in.commands = commands();
    // "Show in Finder" hangs on this flag; the path given to the item need not exist.
    in.targetExists = true;
    // Pinned and not running: a plain removal, reveal, and the other Docks in order.
    auto options = DockMenu::make(itemMenuContent::options(in));
    EXPECT_EQ(rows(*options),
              localized({"Remove from Dock", "Show in Finder", "-", "Copy to All Displays", "Move to Display"}));
    EXPECT_EQ(rows(submenu(*options, "Move to Display")), (std::vector<std::string>{"A", "C"}));
    choose(*options, "Copy to All Displays");
    // Docks 0 and 2 were empty, so a size of one proves that each got a single copy. Dock 1, which
    // holds the original, is left out.
    for (std::size_t index : {0u, 2u}) {
        ASSERT_EQ(dock(index).items.size(), 1u) << index;
        EXPECT_EQ(dock(index).items.front().target, app.target);
        EXPECT_NE(dock(index).items.front().id, app.id) << "a copy has an id of its own";
    }
    // Running: a check item, which unpins in one undoable step.
    itemMenuContent::Inputs in1 = inputs(1, app);
    in1.running = true;
    options = DockMenu::make(itemMenuContent::options(in1));
    // The pointer leads into the menu held by options, which is replaced further down; it is
    // looked up again there.
    const DockMenuItem* keep = find(*options, "Keep in Dock");
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->on);
    // Read just before the action, so the difference of one counts the unpinning alone and not the
    // pin or the copies above.
    const std::size_t steps = store->undoStack().size();
    keep->action();
    EXPECT_EQ(findItem(store->config(), app.id), nullptr);
    EXPECT_EQ(store->undoStack().size(), steps + 1);

    // Shown by a group without being pinned: unchecked, pinned before the group.
    const DockItem group = pin(1, made(ItemKind::runningApps));
    // Made but not pinned, as an item is when only a group shows it.
    DockItem shown = made(ItemKind::app, "/opt/other.desktop");
    itemMenuContent::Inputs in2 = inputs(1, shown);
    in2.running = true;
    // Names the group that shows the item, which tells the action where to insert: the Dock held
    // only the group, and afterwards it holds the item at 0 and the group at 1.
    in2.sourceID = group.id;
    options = DockMenu::make(itemMenuContent::options(in2));
    keep = find(*options, "Keep in Dock");
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(keep->on);
    EXPECT_EQ(rows(*options), localized({"Keep in Dock"})) << "not pinned: no copies, no reveal of a missing file";
    keep->action();
    ASSERT_EQ(dock(1).items.size(), 2u);
    // Compared by target, as the test does not require the pinned item to keep the id of the one
    // shown.
    EXPECT_EQ(dock(1).items[0].target, shown.target);
    EXPECT_EQ(dock(1).items[1].id, group.id);
}

TEST_F(ItemMenuContentTest, MoveToDisplayTellsSameNamedDocksApartAndSharedItemsOfferNone) {
    // Docks 0 and 2 share a name and the item goes on Dock 1, so both targets appear with the same
    // text and only their order tells them apart.
    start(3, [](AppConfig& config) {
        config.docks[0].name = "Twin";
        config.docks[2].name = "Twin";
    });
    const DockItem app = pin(1, made(ItemKind::app, "/opt/app.desktop"));
    auto menu = DockMenu::make(itemMenuContent::options(inputs(1, app)));
    // A reference into menu, which must stay alive until the chosen action has run.
    const DockMenu& moves = submenu(*menu, "Move to Display");
    ASSERT_EQ(rows(moves), (std::vector<std::string>{"Twin", "Twin"}));
    // Chosen by index, because a search by title would return the first "Twin" both times. The
    // second button has to reach Dock 2, which the checks on Docks 0 and 2 confirm.
    moves.items[1].action();
    EXPECT_TRUE(dock(1).items.empty()) << "moved, not copied";
    EXPECT_EQ(dock(0).items.size(), 0u);
    ASSERT_EQ(dock(2).items.size(), 1u) << "the second button moves to the second Dock";
    EXPECT_EQ(dock(2).items.front().target, app.target);

    // Replaces the store of the first half. The menu built on the old store is not used again; it
    // is overwritten below.
    start(2, [](AppConfig& config) { config.itemsMode = zavorovu::ItemsMode::shared; });
    const DockItem shared = pin(0, made(ItemKind::app, "/opt/app.desktop"));
    menu = DockMenu::make(itemMenuContent::options(inputs(0, shared)));
    // There is a second Dock here too, yet in shared mode neither copying nor moving to it is
    // offered.
    EXPECT_EQ(rows(*menu), localized({"Remove from Dock"}));
}

TEST_F(ItemMenuContentTest, FolderMenusCheckTheDefaultsAndWriteTheChoice) {
    start(1);
    const std::string folderPath = directory;
    const DockItem folder = pin(0, made(ItemKind::folder, folderPath));
    DockItem references = made(ItemKind::folderStack);
    // A stack holds a list of files and has no folder path of its own, so its menu ends without
    // the row that opens the folder.
    references.files = {folderPath + "/a.txt", folderPath + "/b.txt"};
    references = pin(0, references);
    const std::vector<std::string> sortRows{"Sort by", "✓ 名称", "添加日期", "修改日期", "创建日期", "类型"};
    struct Case {
        std::string name;
        DockItem item;
        Edge edge;
        std::vector<std::string> shown;
    };
    // Three differences are covered: "Fan" is offered at the bottom edge but not at the left; the
    // stack has the extra sort row "手动顺序"; and the rows checked by default differ, with "名称",
    // "Folder" and "自动" for a folder against "手动顺序", "叠放" and "List" for a stack.
    const std::vector<Case> cases{
        {"a folder on a bottom Dock",
         folder,
         Edge::bottom,
         {"Sort by", "✓ 名称", "添加日期", "修改日期", "创建日期", "类型", "-", "显示为", "✓ Folder", "叠放", "-",
          "显示内容为", "Fan", "Grid", "List", "✓ 自动", "-", "Options", "在访达打开"}},
        {"a folder on a left Dock",
         folder,
         Edge::left,
         {"Sort by", "✓ 名称", "添加日期", "修改日期", "创建日期", "类型", "-", "显示为", "✓ Folder", "叠放", "-",
          "显示内容为", "Grid", "List", "✓ 自动", "-", "Options", "在访达打开"}},
        {"a stack of references",
         references,
         Edge::bottom,
         {"Sort by", "名称", "添加日期", "修改日期", "创建日期", "类型", "✓ 手动顺序", "-", "显示为", "Folder",
          "✓ 叠放", "-", "显示内容为", "Fan", "Grid", "✓ List", "自动", "-", "Options"}},
    };
    for (const Case& c : cases) {
        // The edge is written to the store before inputs is called, because the menu reads it from
        // the Dock passed in there.
        store->edit(dock(0).id, [&](DockConfig& changed) { changed.placement.edge = c.edge; });
        itemMenuContent::Inputs in = inputs(0, c.item);
        in.displayID.reset();
        in.commands = commands();
        std::vector<std::string> expected;
        for (const std::string& row : c.shown) {
            // The helper localized leaves marked rows alone, but here the text after the mark is a
            // key as well. So the mark is cut off, the key is localized, and the mark is put back
            // in front.
            const bool checked = row.starts_with("✓ ");
            // The prefix is measured in bytes from the string itself: the check mark takes three
            // and the space one, so substr starts at 4.
            const std::string key = checked ? row.substr(std::string("✓ ").size()) : row;
            expected.push_back(key == "-" ? key : checked ? "✓ " + L(key) : L(key));
        }
        EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)), expected) << c.name;
    }

    // A choice writes its option; the menu built next checks it; the checked one does nothing.
    itemMenuContent::Inputs in = inputs(0, folder);
    in.commands = commands();
    choose(*itemMenuContent::itemMenu(in), "修改日期");
    // The row's title is localized text, while the stored value is the fixed word "modified",
    // which does not depend on the language.
    EXPECT_EQ(findItem(store->config(), folder.id)->options.at("sort"), "modified");
    // Built from the item as the store now holds it; folder is the copy from before the choice and
    // would still show the old sort checked.
    itemMenuContent::Inputs in1 = inputs(0, *findItem(store->config(), folder.id));
    in1.commands = commands();
    const auto menu = itemMenuContent::itemMenu(in1);
    const DockMenuItem* modified = find(*menu, "修改日期");
    ASSERT_NE(modified, nullptr);
    EXPECT_TRUE(modified->on);
    // Taken after the first choice, so the comparison below sees only what the repeated one adds,
    // which must be nothing.
    const std::size_t steps = store->undoStack().size();
    modified->action();
    EXPECT_EQ(store->undoStack().size(), steps) << "the chosen one chosen again changes nothing";
    choose(*menu, "在访达打开");
    EXPECT_EQ(called["openFolder " + folderPath], 1);
    // Adds "Show in Finder" to the submenu. With a single Dock there is nowhere to copy or move
    // to, so those rows and their separator stay away.
    in1.targetExists = true;
    EXPECT_EQ(rows(submenu(*itemMenuContent::itemMenu(in1), "Options")),
              localized({"Remove from Dock", "Show in Finder"}));
}

TEST_F(ItemMenuContentTest, ARemovalTakesEveryCopyOfTheIdOnce) {
    start(2);
    // The twin stands between two other items, so the check of what is left also shows that the
    // neighbours and their order survive.
    const DockItem first = pin(0, made(ItemKind::app, "/opt/a.desktop"));
    const DockItem twin = pin(0, made(ItemKind::file, "/opt/b"));
    const DockItem last = pin(0, made(ItemKind::file, "/opt/c"));
    // The same id twice: a configuration written by hand may hold it.
    store->edit(dock(0).id, [&](DockConfig& changed) { changed.items.push_back(twin); });
    // The test does not presume whether validation keeps both copies; it only notes it for the
    // message, and the removal must take one undo step either way.
    const bool duplicateKept = std::count_if(dock(0).items.begin(), dock(0).items.end(),
                                             [&](const DockItem& i) { return i.id == twin.id; }) == 2;
    const std::size_t steps = store->undoStack().size();
    itemMenuContent::removeFromDock(*store, dock(0).id, twin.id);
    std::vector<zavorovu::Uuid> left;
    for (const DockItem& item : dock(0).items) left.push_back(item.id);
    EXPECT_EQ(left, (std::vector<zavorovu::Uuid>{first.id, last.id}));
    EXPECT_EQ(store->undoStack().size(), steps + 1) << (duplicateKept ? "one step" : "validation merged the twin");
    // Two removals that find nothing: an id that is already gone, and an existing item looked for
    // in a Dock with an unknown id. Neither may touch the configuration or leave an undo step.
    itemMenuContent::removeFromDock(*store, dock(0).id, twin.id);
    itemMenuContent::removeFromDock(*store, uuids.next(), first.id);
    EXPECT_EQ(store->undoStack().size(), steps + 1) << "nothing left to remove: no undo step";
    EXPECT_EQ(dock(0).items.size(), 2u);

    // Asked for the Docks other than Dock 1, so with two Docks only Dock 0 comes back.
    const auto others = itemMenuContent::otherDocks(store->config(), dock(1).id);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others.front().id, dock(0).id);
}

// An application's new-window rows stand above its Options, whether it runs or not.
TEST_F(ItemMenuContentTest, NewWindowRowsStandAboveTheOptions) {
    start(1);
    const DockItem app = pin(0, made(ItemKind::app, "/usr/share/applications/chromium.desktop"));
    itemMenuContent::Inputs in = inputs(0, app);
    in.commands = commands();
    // These come as finished menu items with their own actions, so no newWindow command is needed
    // for them to be shown.
    in.newWindows = {DockMenuItem::button("New Window", [] {}), DockMenuItem::button("New Private Window", [] {})};
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)),
              (std::vector<std::string>{"New Window", "New Private Window", L("Options"), "-", L("Open")}));
    // Running adds the window group above and the visibility rows below; the new-window rows stay
    // directly on Options, with no separator between.
    in.running = true;
    in.windows = {window(1, 40, "Notes")};
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)),
              (std::vector<std::string>{"\xE2\x9C\x93 Notes", "-", "New Window", "New Private Window", L("Options"),
                                        "-", L("Show All Windows"), L("Hide"), L("Quit")}));
}

// The new-document command of the application's own menus takes the place of its entry's,
// with its state there; without the permission to act on other applications neither it nor
// the file manager's own commands are offered.
TEST_F(ItemMenuContentTest, TheApplicationsOwnMenusGiveRowsOnlyWithThePermission) {
    start(1);
    const DockItem app = pin(0, made(ItemKind::app, "/usr/share/applications/editor.desktop"));
    const std::string check = "\xE2\x9C\x93";
    itemMenuContent::Inputs in = inputs(0, app);
    in.commands = commands();
    in.commands.runCommand = [this](const std::string& id) { ++called["command " + id]; };
    in.commands.newDocument = [this] { ++called["newDocument"]; };
    in.running = true;
    in.windows = {window(1, 40, "Notes")};
    // Named "Entry Document" so that the rows show which source supplied the new-document command,
    // the entry or the application's own menu.
    in.applicationCommands = {{"new-document", "Entry Document"}, {"compose", "Compose"}};
    // The second value is the enabled state, which has to reach the menu row unchanged.
    in.newDocument = itemMenuContent::Inputs::NewDocument{"New Document", false};
    in.accessibility = true;
    const auto menu = itemMenuContent::itemMenu(in);
    EXPECT_EQ(rows(*menu), (std::vector<std::string>{check + " Notes", "-", "New Document", "Compose", "-",
                                                     L("Options"), "-", L("Show All Windows"), L("Hide"), L("Quit")}));
    const DockMenuItem* own = find(*menu, "New Document");
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->enabled) << "disabled in the application's own menu";
    // Only the permission changes. newDocument is still filled in, but the row falls back to the
    // entry's title and nothing else in the menu moves.
    in.accessibility = false;
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)),
              (std::vector<std::string>{check + " Notes", "-", "Entry Document", "Compose", "-", L("Options"), "-",
                                        L("Show All Windows"), L("Hide"), L("Quit")}));
    // A browser that the Docks open new windows of shows no new-document row.
    in.accessibility = true;
    // Even with the permission back, the row from the application's own menu is left out for such
    // a browser. The entry's command is shown as it was without the permission.
    in.offersNewWindow = true;
    in.commands.newWindow = [this] { ++called["newWindow"]; };
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(in)),
              (std::vector<std::string>{check + " Notes", "-", "Entry Document", "Compose", "-", L("新建窗口"),
                                        L("Options"), "-", L("Show All Windows"), L("Hide"), L("Quit")}));

    const DockItem finder = pin(0, made(ItemKind::finder));
    itemMenuContent::Inputs files = inputs(0, finder);
    files.commands = commands();
    std::vector<AppMenuCommand> run;
    // Holds a reference to run, so the vector is declared first and outlives the menu's callbacks.
    files.commands.fileManagerCommand = [&run](AppMenuCommand command) { run.push_back(command); };
    files.running = true;
    files.accessibility = true;
    files.windows = {window(5, 7, "Home")};
    const auto manager = itemMenuContent::itemMenu(files);
    EXPECT_EQ(rows(*manager), localized({"\xE2\x9C\x93 Home", "-", "New Finder Window", "New Smart Folder", "Find…",
                                         "-", "Go to Folder…", "Connect to Server…", "-", "Show All Windows",
                                         "Hide"}));
    choose(*manager, "Go to Folder…");
    // Exactly one command, and the right one; comparing the whole vector would also catch a second
    // call.
    EXPECT_EQ(run, std::vector<AppMenuCommand>{AppMenuCommand::goToFolder});
    // The four added rows go together with their separators, while "New Finder Window" stays
    // because it has a command of its own.
    files.accessibility = false;
    EXPECT_EQ(rows(*itemMenuContent::itemMenu(files)),
              localized({"\xE2\x9C\x93 Home", "-", "New Finder Window", "-", "Show All Windows", "Hide"}));
}

}  // namespace
}  // namespace veskadock::test
