/*
 * Checks how commands and recent documents are found in another application's menu bar and pressed
 * there, against a simulated desktop. A read yields entries that remember the menu element and its
 * place, and a press looks the item up again and compares it and the application's launch date
 * before acting. The simulated menu bar spends time on the same manual clock that the services
 * report, so time limits can be tested with exact numbers. The last tests run the same work as
 * tasks on a serial queue, with activation or a fallback around it.
 */
#include "VeskaDock/menus/AppMenuAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDockApp/activation/ScriptedWindow.h"

namespace veskadock {
namespace {

using platform::Modifier;
using platform::ModifierFlags;
using Node = platform::sim::SimMenuBar::Node;
using Item = platform::MenuBar::Item;

const ModifierFlags command{Modifier::command};
const ModifierFlags shiftCommand = Modifier::command | Modifier::shift;

// An editor whose menu bar holds a File menu with New, Open and an Open Recent list.
class AppMenuAccessTest : public ::testing::Test {
protected:
    // The titles are deliberately out of order: zeta, beta and alpha have the places 0, 1 and 2,
    // so a test can tell the sorted order from the menu's own.
    AppMenuAccessTest() {
        application = desktop.launch({"/apps/editor.desktop", "org.example.Editor", "Editor"});
        script(recent({"zeta.txt", "beta.txt", "alpha.txt"}));
    }

    // Documents, one separator and a single closing command: the shape by which a recent list is
    // recognised. Without titles the separator is the first row, which still counts as a list,
    // only an empty one.
    static Node recent(const std::vector<std::string>& titles) {
        std::vector<Node> rows;
        for (const std::string& title : titles) rows.push_back(Node::item(title));
        rows.push_back(Node::line());
        rows.push_back(Node::item("Clear Menu"));
        return Node::menu("Open Recent", rows);
    }
    // Replaces the application's whole menu bar with newly built items, so entries read earlier no
    // longer refer to anything in it. Extra nodes go to the end of the File menu, after Quit.
    void script(Node recentMenu, std::vector<Node> more = {}) {
        std::vector<Node> file{Node::item("New", "N", command), Node::item("Open…", "O", command),
                               std::move(recentMenu), Node::line(), Node::item("Quit", "Q", command)};
        for (Node& node : more) file.push_back(std::move(node));
        bar().script(application->pid(),
                     {Node::menu("File", file), Node::menu("Edit", {Node::item("Find…", "F", command)})});
    }

    platform::sim::SimMenuBar& bar() { return desktop.menuBar(); }
    // The clock and the permission are read at each call, so a test can flip trusted between two
    // steps. The 100 is the caller's own process id, which a read refuses to look at, and the last
    // flag marks a headless run.
    AppMenuServices services() {
        return {bar(), [this] { return scheduler.uptime(); }, [this] { return trusted; }, 100, false};
    }
    // Puts the place in front of the title, so one comparison covers the sorting and the
    // remembered positions.
    static std::vector<std::string> titles(const std::vector<DocumentMenu::Entry>& entries) {
        std::vector<std::string> found;
        for (const auto& entry : entries) found.push_back(std::to_string(entry.id) + " " + entry.title);
        return found;
    }

    // Declared before the desktop, which is built on it. Simulated answers and the limits measured
    // by the services thus use one clock.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::RunningApplicationPtr application;
    bool trusted = true;
};

TEST_F(AppMenuAccessTest, ReadsTheNewDocumentCommandAndTheRecentListSortedWithTheirPlaces) {
    std::vector<Node> rows{Node::item("zeta.txt"), Node::item("gone.txt"), Node::item("alpha.txt")};
    // A disabled row in the middle is the telling case: counting only the usable rows would give
    // alpha the place 1, and a later press would look at the wrong row.
    rows[1].enabled = false;
    rows.push_back(Node::line());
    rows.push_back(Node::item("Clear Menu"));
    script(Node::menu("Open Recent", rows));
    const DocumentMenu menu = DocumentMenu::read(services(), *application);
    ASSERT_TRUE(menu.newDocument);
    EXPECT_EQ(menu.newDocument->title, "New");
    EXPECT_TRUE(menu.newDocument->isEnabled);
    // The disabled row is left out and the others keep their places.
    EXPECT_EQ(titles(menu.recentDocuments), (std::vector<std::string>{"2 alpha.txt", "0 zeta.txt"}));
    // Each single call has its own limit, and the small allowance covers rounding in the
    // subtraction of two clock values.
    for (const auto& call : desktop.calls().callsTo("MenuBar"))
        EXPECT_LE(call.ended - call.began, AppMenuAccess::callLimit + 1e-9) << call.name;
}

TEST_F(AppMenuAccessTest, NothingIsReadHeadlessForItselfAfterAQuitOrWithoutThePermission) {
    auto headless = services();
    headless.backgroundTest = true;
    EXPECT_EQ(DocumentMenu::read(headless, *application), DocumentMenu{});
    auto self = services();
    self.ownPid = application->pid();
    EXPECT_EQ(DocumentMenu::read(self, *application), DocumentMenu{});
    trusted = false;
    EXPECT_EQ(DocumentMenu::read(services(), *application), DocumentMenu{});
    // The three refusals above must come before any contact with the menu bar, so an empty result
    // alone is not enough. It is checked before the permission returns for the quit case.
    EXPECT_TRUE(desktop.calls().callsTo("MenuBar").empty());
    trusted = true;
    desktop.quit(application);
    EXPECT_EQ(DocumentMenu::read(services(), *application), DocumentMenu{});
}

TEST_F(AppMenuAccessTest, TheDocumentRowsAreTheRowsBeforeTheOneSeparatorAboveTheLastCommand) {
    using Row = RecentMenuRow;
    const Row c = Row::command, s = Row::separator, o = Row::other;
    struct Case {
        std::vector<Row> rows;
        std::optional<std::pair<std::size_t, std::size_t>> expected;
    };
    // The pair spans the document rows: {0, 2} stands for rows 0 and 1, with the separator at 2.
    // {0, 0} is a recognised list without documents, whereas nullopt means that the menu is no
    // recent list and nothing in it may be offered as a document.
    for (const Case& each : std::vector<Case>{
             {{c, c, s, c}, std::pair<std::size_t, std::size_t>{0, 2}},
             {{s, c}, std::pair<std::size_t, std::size_t>{0, 0}},  // an empty list, not none
             {{c, c, s, c, c}, std::nullopt},                      // two rows after the separator
             {{c, c, c}, std::nullopt},                            // no separator
             {{c, o, s, c}, std::nullopt},                         // a row with a shortcut among them
             {{c, s, o}, std::nullopt},                            // the last row a submenu
             {{}, std::nullopt},
         })
        EXPECT_EQ(documentIndexes(each.rows), each.expected) << each.rows.size();
    // A titled row without a shortcut can be a document, and a shortcut rules that out. A row
    // without a title counts as a separator only while it is disabled; enabled, it is something
    // unknown and spoils the list.
    EXPECT_EQ(recentMenuRow(Item{{}, std::string("a.txt")}), Row::command);
    EXPECT_EQ(recentMenuRow(Item{{}, std::string("Open"), std::string("o"), command}), Row::other);
    Item untitled;
    untitled.enabled = false;
    EXPECT_EQ(recentMenuRow(untitled), Row::separator);
    untitled.enabled = true;
    EXPECT_EQ(recentMenuRow(untitled), Row::other);
}

TEST_F(AppMenuAccessTest, AListOfAnotherShapeOrTwoListsGiveNoDocuments) {
    // Documents, a separator and two commands: not a recent list.
    Node wrong = recent({"a.txt"});
    // Makes two commands after the separator, so the shape no longer fits and a.txt is not
    // offered, although it looks like a document.
    wrong.rows.push_back(Node::item("More"));
    script(wrong);
    EXPECT_TRUE(DocumentMenu::read(services(), *application).recentDocuments.empty());
    // A list with no documents is empty, and the other lists stay out of it.
    script(recent({}));
    const DocumentMenu empty = DocumentMenu::read(services(), *application);
    EXPECT_TRUE(empty.recentDocuments.empty());
    EXPECT_TRUE(empty.newDocument);
    // Two Command-N items: no new-document command.
    script(recent({"a.txt"}), {Node::item("New Window", "n", command)});
    // New and New Window share the shortcut, as the key's case does not matter. With two
    // candidates neither is chosen, but the recent list is found on its own and remains.
    const DocumentMenu two = DocumentMenu::read(services(), *application);
    EXPECT_FALSE(two.newDocument);
    EXPECT_EQ(titles(two.recentDocuments), (std::vector<std::string>{"0 a.txt"}));
}

TEST_F(AppMenuAccessTest, AListTheApplicationFillsAsItShowsIsRead) {
    // The list starts empty and gets its row only when the menu is announced as about to show.
    // Finding late.txt therefore proves that the announcement comes before the rows are read.
    script(recent({}));
    bar().onAboutToShow([this](const platform::MenuBar::Element& menu) {
        bar().onAboutToShow(nullptr);
        bar().fill(menu, recent({"late.txt"}).rows);
    });
    EXPECT_EQ(titles(DocumentMenu::read(services(), *application).recentDocuments),
              (std::vector<std::string>{"0 late.txt"}));
}

TEST_F(AppMenuAccessTest, ASlowOrLargeMenuBarIsNotRead) {
    // 0.03 s an answer: every call runs out at 0.02 s.
    bar().setResponseTime(application->pid(), 0.03);
    EXPECT_EQ(DocumentMenu::read(services(), *application), DocumentMenu{});
    const auto calls = desktop.calls().callsTo("MenuBar");
    ASSERT_FALSE(calls.empty());
    // The call ends at its limit of 0.02 s and does not wait for the answer, which would come
    // after 0.03 s.
    EXPECT_NEAR(calls.front().ended - calls.front().began, AppMenuAccess::callLimit, 1e-9);

    // 0.02 s an answer: the reads of the whole menu bar need more than half a second.
    bar().setResponseTime(application->pid(), 0.02);
    std::vector<Node> menus;
    // One call for each of the 24 menus takes 24 * 0.02 = 0.48 s. The remaining reads push the
    // total over the budget of half a second, although each call by itself is still within its
    // limit.
    for (int index = 0; index < 24; ++index)
        menus.push_back(Node::menu("M" + std::to_string(index), {Node::item("x")}));
    bar().script(application->pid(), menus);
    const double began = scheduler.uptime();
    AppMenuAccess access(bar(), [this] { return scheduler.uptime(); });
    access.commandGroups(application->pid(), false);
    // The budget must bound the elapsed time itself. Noticing the overrun only after all menus
    // were read would leave the caller waiting longer.
    EXPECT_LE(scheduler.uptime() - began, AppMenuAccess::readBudget + 1e-9);
    EXPECT_TRUE(access.expired());

    // Answers are immediate again, so the empty results below come from the number of menus and
    // items and not from the clock.
    bar().setResponseTime(application->pid(), 0);
    menus.push_back(Node::menu("M24", {}));
    bar().script(application->pid(), menus);
    EXPECT_TRUE(
        AppMenuAccess(bar(), [this] { return scheduler.uptime(); }).commandGroups(application->pid(), false).empty())
        << "25 menus";
    std::vector<Node> many;
    for (int index = 0; index < 257; ++index) many.push_back(Node::item("i" + std::to_string(index)));
    bar().script(application->pid(), {Node::menu("Edit", many)});
    EXPECT_TRUE(
        AppMenuAccess(bar(), [this] { return scheduler.uptime(); }).commandGroups(application->pid(), false).empty())
        << "257 items";
}

TEST_F(AppMenuAccessTest, ADocumentIsPressedOnlyWhileTheSameItemOfTheSameRunIsThere) {
    const DocumentMenu read = DocumentMenu::read(services(), *application);
    ASSERT_EQ(titles(read.recentDocuments), (std::vector<std::string>{"2 alpha.txt", "1 beta.txt", "0 zeta.txt"}));
    const DocumentMenu::Entry beta = read.recentDocuments[1];
    // Tells one run of the application from the next. Presses compare it with the current run, as
    // a process id alone may pass to another process.
    const auto launched = application->launchDate();
    EXPECT_EQ(DocumentMenu::press(services(), beta, *application, true, launched), WindowActionResult::performed());
    ASSERT_EQ(bar().presses().size(), 1u);
    // Sorted by title beta is in the middle, and its element is what gets pressed, so the sorting
    // has no influence on which row is hit.
    EXPECT_EQ(bar().presses().back(), beta.element);
    EXPECT_EQ(DocumentMenu::press(services(), *read.newDocument, *application, false, launched),
              WindowActionResult::performed());

    struct Case {
        const char* what;
        std::function<void()> change;
        WindowActionResult expected;
    };
    const auto unavailable = WindowActionResult::failed(WindowActionFailure::unavailable);
    // The cases build on each other. The first turns beta into other; the second then reads other
    // and scripts the very same titles again, so only the rebuilt elements differ and the press
    // must still refuse. Changing the order would turn the second case into a repeat of the first.
    for (const Case& each : std::vector<Case>{
             {"another document at that place",
              [&] {
                  script(recent({"zeta.txt", "other.txt", "alpha.txt"}));
              },
              unavailable},
             {"the same titles in a menu built anew",
              [&] {
                  script(recent({"zeta.txt", "other.txt", "alpha.txt"}));
              },
              unavailable},
             {"another process exports it", [&] { bar().setOwner(application->pid(), 4242); },
              WindowActionResult::failed(WindowActionFailure::targetUnavailable)},
         }) {
        // Read before the change, like a menu the user has open while the application alters its
        // own.
        const DocumentMenu now = DocumentMenu::read(services(), *application);
        const std::size_t before = bar().presses().size();
        each.change();
        EXPECT_EQ(DocumentMenu::press(services(), now.recentDocuments[1], *application, true, launched), each.expected)
            << each.what;
        EXPECT_EQ(bar().presses().size(), before) << each.what;
    }
    script(recent({"zeta.txt", "beta.txt", "alpha.txt"}));
    const DocumentMenu last = DocumentMenu::read(services(), *application);
    // The item is there and unchanged, but without a launch date the run cannot be confirmed, so
    // the press is refused.
    EXPECT_EQ(DocumentMenu::press(services(), last.recentDocuments[1], *application, true, std::nullopt), unavailable)
        << "another run";
}

TEST_F(AppMenuAccessTest, EachCommandMatchesOneEnabledItemByItsShortcutOrTitle) {
    struct Case {
        AppMenuCommand command;
        Item item;
        bool expected;
    };
    const auto item = [](std::string title, std::optional<std::string> key, std::optional<ModifierFlags> modifiers,
                         bool enabled = true) {
        Item made;
        made.title = std::move(title);
        made.key = std::move(key);
        made.modifiers = modifiers;
        made.enabled = enabled;
        return made;
    };
    // Has the title and shortcut of a real command but opens a submenu. Pressing it would run
    // nothing, so it must not match.
    Item submenu = item("New", "n", command);
    submenu.submenu = true;
    // Shortcuts match whatever the key's case, but the modifiers have to be exactly the same: an
    // added option or a missing shift is another command. A new smart folder is known by its
    // title, either the one passed in, here "Smart", or a built-in translation. New windows go by
    // title too, whatever shortcut the item has.
    for (const Case& each : std::vector<Case>{
             {AppMenuCommand::newFinderWindow, item("New Window", "N", command), true},
             {AppMenuCommand::newFinderWindow, item("New Window", "n", command, false), false},
             {AppMenuCommand::newFinderWindow, submenu, false},
             {AppMenuCommand::newFinderWindow, item("New Window", "n", std::nullopt), false},
             {AppMenuCommand::find, item("Find", "f", command), true},
             {AppMenuCommand::goToFolder, item("Go", "g", shiftCommand), true},
             {AppMenuCommand::goToFolder, item("Find Next", "g", command), false},
             {AppMenuCommand::connectToServer, item("Connect", "k", command), true},
             {AppMenuCommand::connectToServer, item("Connect", "k", Modifier::command | Modifier::option), false},
             {AppMenuCommand::newSmartFolder, item("新建智能文件夹", std::nullopt, std::nullopt), true},
             {AppMenuCommand::newSmartFolder, item("Smart", std::nullopt, std::nullopt), true},
             {AppMenuCommand::newSmartFolder, item("New Folder", std::nullopt, std::nullopt), false},
             // An application's New Window by its title: Command-N is as often New Document.
             {AppMenuCommand::newWindow, item("New Window", std::nullopt, std::nullopt), true},
             {AppMenuCommand::newWindow, item("新建窗口", "n", shiftCommand), true},
             {AppMenuCommand::newWindow, item("New Document", "n", command), false},
             {AppMenuCommand::newWindow, item("New Window", std::nullopt, std::nullopt, false), false},
         })
        EXPECT_EQ(matches(each.command, each.item, "Smart"), each.expected)
            << (each.item.title ? *each.item.title : "");
}

TEST_F(AppMenuAccessTest, ACommandIsPressedOnlyWhenExactlyOneItemMatchesInTime) {
    const auto launched = application->launchDate();
    // Keeps the launch date of the first run for all its presses, as a caller would that noted it
    // when the action began.
    const auto press = [&](AppMenuCommand command) {
        return pressCommand(services(), command, *application, launched, "New Smart Folder");
    };
    const auto unavailable = WindowActionResult::failed(WindowActionFailure::unavailable);
    EXPECT_EQ(press(AppMenuCommand::find), WindowActionResult::performed());
    EXPECT_EQ(bar().presses().back(), *bar().find(application->pid(), {"Edit", "Find…"}));
    EXPECT_EQ(press(AppMenuCommand::goToFolder), unavailable) << "no such item";
    // Two enabled Command-N leaves in different menus.
    bar().script(application->pid(), {Node::menu("File", {Node::item("New", "n", command)}),
                                      Node::menu("Window", {Node::item("New", "n", command)})});
    EXPECT_EQ(press(AppMenuCommand::newFinderWindow), unavailable);
    // Found, but the reads took more than the half second.
    bar().script(application->pid(), {Node::menu("File", {Node::item("New", "n", command)}), Node::menu("Window", {})});
    // Counts the row reads so far. The clock below jumps ahead by 0.6 s once three more have been
    // made, which puts the reads past the half second even though the item was there to be found.
    const std::size_t before = desktop.calls().callsTo("MenuBar", "rows").size();
    AppMenuServices slow = services();
    slow.uptime = [&] {
        return scheduler.uptime() + (desktop.calls().callsTo("MenuBar", "rows").size() >= before + 3 ? 0.6 : 0);
    };
    EXPECT_EQ(pressCommand(slow, AppMenuCommand::newFinderWindow, *application, launched, ""), unavailable);
    // The same menu bar with the ordinary clock succeeds, so the refusal before it was due to time
    // alone.
    EXPECT_EQ(press(AppMenuCommand::newFinderWindow), WindowActionResult::performed());
    // A relaunch between the start and the press.
    const std::size_t presses = bar().presses().size();
    // Without this second the relaunch could carry the same launch date as the first run, and the
    // two could not be told apart.
    scheduler.advance(1);
    const auto relaunched = desktop.relaunch(application);
    bar().script(relaunched->pid(), {Node::menu("File", {Node::item("New", "n", command)})});
    EXPECT_EQ(pressCommand(services(), AppMenuCommand::newFinderWindow, *relaunched, launched, ""), unavailable);
    EXPECT_EQ(bar().presses().size(), presses);
    desktop.quit(relaunched);
    // The launch date is right this time, but the application is gone. That is reported as a
    // missing target and not as a missing item.
    EXPECT_EQ(pressCommand(services(), AppMenuCommand::newFinderWindow, *relaunched, relaunched->launchDate(), ""),
              WindowActionResult::failed(WindowActionFailure::targetUnavailable));
}

TEST_F(AppMenuAccessTest, AChosenEntryIsPressedOffTheMainThreadAndTheApplicationComesForward) {
    platform::InlineSerialQueue queue(scheduler, "zidiv.edadadova.test-menus");
    const DocumentMenu read = DocumentMenu::read(services(), *application);
    ASSERT_TRUE(read.newDocument);
    std::optional<WindowActionResult> result;
    // Starts the task and then advances the clock so that queued work can finish. The reset keeps
    // an earlier answer from passing for this one if a task never completes.
    const auto run = [&](platform::Task<WindowActionResult> task) {
        result.reset();
        platform::start(scheduler, test::collect(std::move(task), result));
        scheduler.advance(1);
        return result;
    };
    // Empties the record so that an activation found afterwards belongs to this run. The same is
    // done before the refused run, which must not bring the application forward.
    desktop.calls().clear();
    EXPECT_EQ(run(DocumentMenu::perform(services(), queue, desktop.workspace(), *read.newDocument, application, false)),
              WindowActionResult::performed());
    EXPECT_FALSE(desktop.calls().callsTo("Workspace", "activate").empty()) << "brought forward";
    desktop.calls().clear();
    trusted = false;
    EXPECT_EQ(run(DocumentMenu::perform(services(), queue, desktop.workspace(), *read.newDocument, application, false)),
              WindowActionResult::failed(WindowActionFailure::permission));
    EXPECT_TRUE(desktop.calls().callsTo("Workspace", "activate").empty());
    trusted = true;
    // The editor does have a Find item with the right shortcut, and the permission is back. The
    // refusal comes from the kind of application, before the item matters.
    EXPECT_EQ(run(performCommand(services(), queue, desktop.workspace(), AppMenuCommand::find, application, false)),
              WindowActionResult::failed(WindowActionFailure::targetUnavailable))
        << "not the file manager";
}

// The file manager's New Window: its own command while it has one, else a window on the
// home folder; a failure of its own command other than a missing item is the answer.
TEST_F(AppMenuAccessTest, TheFileManagersNewWindowFallsBackOnlyWhenItsCommandIsMissing) {
    platform::InlineSerialQueue queue(scheduler, "zidiv.edadadova.test-menus");
    int fallbacks = 0;
    // Counts its runs and reports success, so the result alone cannot show which way was taken;
    // the tests compare the counter as well.
    const auto fallback = [&fallbacks]() -> platform::Task<WindowActionResult> {
        ++fallbacks;
        co_return WindowActionResult::performed();
    };
    const auto run = [&] {
        std::optional<WindowActionResult> result;
        platform::start(
            scheduler,
            test::collect(newFileManagerWindow(services(), queue, desktop.workspace(), application, fallback), result));
        scheduler.advance(1);
        return result;
    };
    // The application has its own command here, so one press is made and the fallback stays
    // unused.
    bar().script(application->pid(), {Node::menu("File", {Node::item("New Window", "n", command)})});
    EXPECT_EQ(run(), WindowActionResult::performed());
    EXPECT_EQ(bar().presses().size(), 1u);
    EXPECT_EQ(fallbacks, 0);
    bar().remove(application->pid());
    EXPECT_EQ(run(), WindowActionResult::performed());
    EXPECT_EQ(fallbacks, 1) << "no menus: the home folder";
    // The menus are still gone, as in the case before, but the lack of permission is the answer.
    // Falling back here would hide from the user why the command did not work.
    trusted = false;
    EXPECT_EQ(run(), WindowActionResult::failed(WindowActionFailure::permission));
    EXPECT_EQ(fallbacks, 1);
}

}  // namespace
}  // namespace veskadock
