/*
 * Reads and presses the File menu of a simulated browser through its Accessibility tree. The
 * fixture builds the menu bar, and the place of an item in that tree gives the id its record must
 * have. Tests call records to read or perform to read and press, and turn a NativeWindowMenuError
 * into text they can compare. The desktop logs the actions performed on it, so presses can be
 * counted, and its state carries over from one step of a test to the next.
 */
#include "VeskaDock/windows/NativeWindowMenuAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using Tree = platform::sim::Desktop::ElementSetup;

// An application with a File menu in its menu bar, as Accessibility shows it.
class NativeWindowMenuAccessTest : public ::testing::Test {
protected:
    NativeWindowMenuAccessTest() {
        // Without this trust a read ends in the permission failure, as the end of the slow
        // application test shows.
        desktop.setTrusted(true);
        application = desktop.launch({"/apps/browser.desktop", "com.apple.Safari", "Browser"});
        const ax::Element app = desktop.accessibility().applicationElement(application->pid());
        bar = desktop.addElement(app, Tree{{{"AXRole", std::string("AXMenuBar")}}});
        // The bar is already a child of the application; this also makes the application's
        // AXMenuBar attribute name it.
        desktop.overrideAttribute(app, "AXMenuBar", ax::Value(bar));
        // Edit stands before File, so taking the first menu of the bar would find none of the
        // commands.
        desktop.addElement(bar, Tree{{{"AXRole", std::string("AXMenuBarItem")}, {"AXTitle", std::string("Edit")}}});
        const ax::Element file =
            desktop.addElement(bar, Tree{{{"AXRole", std::string("AXMenuBarItem")}, {"AXTitle", std::string("File")}}});
        const ax::Element menu = desktop.addElement(file, Tree{{{"AXRole", std::string("AXMenu")}}});
        // The tab is there to be dropped: the record's title is expected to be "NewWindow".
        const ax::Element window =
            item(menu, "New\tWindow", "NewWindow", "n", 0, true);  // 0/0, with the profiles below it
        const ax::Element profiles = desktop.addElement(window, Tree{{{"AXRole", std::string("AXMenu")}}});
        item(profiles, "Work", "NewWindow?Work", "", -1, true);                            // 0/0/0/0
        privateItem = item(menu, "New Private Window", "NewPrivateWindow", "N", 1, true);  // 0/1
        item(menu, "Open…", "Open", "o", 0, true);                                         // not a command
        // Its id is 0/3 and not 0/2, because the Open item before it takes a place in the count
        // even though it gives no record.
        item(menu, "Old", "", "n", 1, false);                                              // 0/3
    }

    ax::Element item(const ax::Element& parent, const std::string& title, const std::string& identifier,
                     const std::string& key, int modifiers, bool enabled) {
        Tree setup{{{"AXRole", std::string("AXMenuItem")},
                    {"AXTitle", title},
                    {"AXIdentifier", identifier},
                    {"AXMenuItemCmdChar", key},
                    {"AXEnabled", enabled}}};
        // A negative value leaves the attribute out, and the record then carries -1. Others are
        // stored as a double and read back as an integer, so 1.0 becomes 1.
        if (modifiers >= 0) setup.attributes.emplace("AXMenuItemCmdModifiers", double(modifiers));
        setup.actions = {"AXPress"};
        return desktop.addElement(parent, setup);
    }

    // Time comes from the manual scheduler, so a slow application uses up the read's budget
    // without real waiting. Each call returns a new value, which a test can alter without touching
    // the next one.
    nativeWindowMenuAccess::Services services() {
        return {desktop.accessibility(), [this] { return scheduler.uptime(); }, false};
    }
    // Gives "read" when nothing is thrown. An exception of another type passes through and fails
    // the test.
    std::string failureOf(const nativeWindowMenuAccess::Services& with, const NativeWindowApplication& expected) {
        try {
            nativeWindowMenuAccess::records(with, *application, expected);
        } catch (const NativeWindowMenuError& error) {
            return text(error.failure());
        }
        return "read";
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::RunningApplicationPtr application;
    ax::Element bar;
    ax::Element privateItem;
    // The identifier equals the one launched in the constructor; a different one makes the read
    // answer notRunning.
    const NativeWindowApplication safari{"com.apple.Safari", NativeWindowApplication::Kind::safari};
};

TEST_F(NativeWindowMenuAccessTest, ReadsTheFileMenusNewWindowCommandsInWalkOrder) {
    const auto records = nativeWindowMenuAccess::records(services(), *application, safari);
    std::vector<std::string> walked;
    for (const auto& record : records)
        walked.push_back(record.id + " " + record.title + " " + record.nativeID + " " + record.key + " " +
                         std::to_string(record.modifiers) + (record.enabled ? "" : " disabled"));
    // A submenu is walked before the next sibling, so Work comes ahead of 0/1. Its id has four
    // parts: menu 0, item 0, submenu 0, item 0. The doubled spaces mark an empty key for Work and
    // an empty identifier for Old.
    EXPECT_EQ(walked,
              (std::vector<std::string>{"0/0 NewWindow NewWindow n 0", "0/0/0/0 Work NewWindow?Work  -1",
                                        "0/1 New Private Window NewPrivateWindow N 1", "0/3 Old  n 1 disabled"}));
    // What the menus and the press then take from them.
    EXPECT_EQ(nativeWindowMenuSelection::choose(records, safari, {NativeWindowMenuRequest::Kind::privateWindow}).id,
              "0/1");
    ASSERT_EQ(nativeWindowMenuSelection::profiles(records).size(), 1u);
}

TEST_F(NativeWindowMenuAccessTest, AReadThatCannotBeTrustedWholeIsRefused) {
    // The browser is running, but it is not the application expected, and that counts as
    // notRunning.
    EXPECT_EQ(failureOf(services(), {"notion.id", NativeWindowApplication::Kind::notion}),
              text(NativeWindowMenuFailure::notRunning))
        << "another application";
    auto headless = services();
    headless.backgroundTest = true;
    EXPECT_EQ(failureOf(headless, safari), text(NativeWindowMenuFailure::permission));

    // A second File menu: which one is meant cannot be told.
    desktop.addElement(bar,
                       Tree{{{"AXRole", std::string("AXMenuBarItem")}, {"AXIdentifier", std::string("FileMenu")}}});
    // The added item has an identifier and no title, while the first File item has a title and no
    // identifier; either mark is enough to make it count.
    EXPECT_EQ(failureOf(services(), safari), text(NativeWindowMenuFailure::unavailable));
}

TEST_F(NativeWindowMenuAccessTest, AnApplicationTooSlowForTheHalfSecondGivesNothing) {
    // Every answer takes 0.05 s: the walk runs out of its budget before it ends.
    desktop.setResponseTime(application->pid(), 0.05);
    EXPECT_EQ(failureOf(services(), safari), text(NativeWindowMenuFailure::unavailable));
    // At 0.05 s each, ten answers use up the half second; at 0.001 s the same budget has room for
    // about 500.
    desktop.setResponseTime(application->pid(), 0.001);
    EXPECT_EQ(failureOf(services(), safari), "read") << "a prompt application is read";
    // Trust is withdrawn after a successful read, so the next read has to check it anew.
    desktop.setTrusted(false);
    EXPECT_EQ(failureOf(services(), safari), text(NativeWindowMenuFailure::permission));
}

TEST_F(NativeWindowMenuAccessTest, ThePressGoesToTheItemReadOnlyWhileItAndItsApplicationAreTheSame) {
    // Reads the whole log at each call, so the count runs over the entire test and stays at 1 when
    // a later attempt presses nothing.
    const auto presses = [&] {
        std::vector<std::string> made;
        for (const auto& call : desktop.calls().callsTo("Accessibility", "performAction"))
            made.push_back(call.argument);
        return made;
    };
    std::vector<double> pauses;
    const auto pause = [&](double seconds) { pauses.push_back(seconds); };
    // The last argument is the caller's check, which perform runs between the read and the press.
    // An empty function is accepted: the first call below passes nullptr and still presses.
    const auto outcome = [&](const NativeWindowMenuRequest& request, const std::function<void()>& last) {
        try {
            nativeWindowMenuAccess::perform(services(), *application, safari, request, last, pause);
        } catch (const NativeWindowMenuError& error) {
            return text(error.failure());
        }
        return std::string("pressed");
    };
    EXPECT_EQ(outcome({NativeWindowMenuRequest::Kind::profile, "NewWindow?Work"}, nullptr), "pressed");
    EXPECT_EQ(presses().size(), 1u);
    EXPECT_TRUE(pauses.empty());

    // A profile that is gone is not read again: it will not come back.
    EXPECT_EQ(outcome({NativeWindowMenuRequest::Kind::profile, "NewWindow?Home"}, nullptr),
              text(NativeWindowMenuFailure::changed));
    EXPECT_TRUE(pauses.empty());

    // The application quits between the read and the press: nothing is pressed.
    EXPECT_EQ(outcome({NativeWindowMenuRequest::Kind::normal}, [&] { desktop.quit(application); }),
              text(NativeWindowMenuFailure::changed));
    EXPECT_EQ(presses().size(), 1u);
}

TEST_F(NativeWindowMenuAccessTest, AMissingCommandIsLookedForSixTimesBeforeItIsGivenUp) {
    // Both halves share this list, so the first must leave it empty for the count at the end to be
    // right.
    std::vector<double> pauses;
    bool checked = false;
    try {
        nativeWindowMenuAccess::perform(
            services(), *application, {"notion.id", NativeWindowApplication::Kind::notion},
            {NativeWindowMenuRequest::Kind::normal}, [&] { checked = true; },
            [&](double seconds) { pauses.push_back(seconds); });
        // Reached only if perform returns normally; without it a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "pressed";
    } catch (const NativeWindowMenuError& error) {
        EXPECT_EQ(error.failure(), NativeWindowMenuFailure::notRunning) << "another application: not looked for again";
    }
    EXPECT_TRUE(pauses.empty());
    // Safari's only Shift-Command-N item besides the private one is disabled; the private
    // one gone, a private window has no command.
    desktop.removeElement(privateItem);
    try {
        nativeWindowMenuAccess::perform(
            services(), *application, safari, {NativeWindowMenuRequest::Kind::privateWindow}, [&] { checked = true; },
            [&](double seconds) { pauses.push_back(seconds); });
        ADD_FAILURE() << "pressed";
    } catch (const NativeWindowMenuError& error) {
        EXPECT_EQ(error.failure(), NativeWindowMenuFailure::missingCommand);
    }
    // Six reads have five pauses between them, and none follows the last. The pause callback just
    // notes its length, so the exact comparison with 0.1 holds.
    EXPECT_EQ(pauses, std::vector<double>(5, 0.1)) << "six reads";
    EXPECT_FALSE(checked) << "the caller's check runs only before a press";
}

}  // namespace
}  // namespace veskadock
