/*
 * Drives the switcher with synthetic keys and checks that the card it marks as selected can be
 * read over AT-SPI. The test starts the accessibility bus first, then the application with that
 * bus in its environment, since a process gets its environment only at its start. Each reading
 * runs a Python script in a process of its own, and the test polls it until the expected title
 * appears.
 */
#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"
#include "X11/X11AccessibilityBus.h"

namespace platform::test {
namespace {

// The selected card is read through AT-SPI, as a screen reader reads it.
class EndToEndSwitcherAccessibilityTest : public EndToEndSwitcherTest {
protected:
    // This body runs before the members are destroyed, so the application ends while its
    // accessibility bus still exists.
    ~EndToEndSwitcherAccessibilityTest() override { endApplication(application); }

    void launchWithAccessibility() {
        application.setProcessEnvironment(accessibility.application());
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }
    // The name of the switcher's selected element, as AT-SPI gives it; empty: none found.
    std::string selectedName() {
        // Searches depth first from the switcher's window at depth 0 down to depth 8, only in the
        // process whose id is passed as argument. An element with an empty name counts as not
        // found, and the script then exits with 1.
        static const char* script = R"(
import sys
import pyatspi

def selected(node, depth):
    if node is None or depth > 8:
        return None
    states = node.getState()
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and states.contains(pyatspi.STATE_SELECTED):
        return node.name
    for index in range(node.childCount):
        found = selected(node.getChildAtIndex(index), depth + 1)
        if found:
            return found
    return None

for application in pyatspi.Registry.getDesktop(0):
    if application is None or application.get_process_id() != int(sys.argv[1]):
        continue
    for window in application:
        if window is not None and window.name == "Switch windows":
            found = selected(window, 0)
            if found:
                print(found)
                sys.exit(0)
sys.exit(1)
)";
        // A run without a result becomes an empty string, which matches no title, so a polling
        // caller simply tries again.
        return accessibility.run(script, {QString::number(application.processId())}).value_or(std::string());
    }

    AccessibilityBus accessibility{[this](const QString& address) { return variables(address); }};
};

TEST_F(EndToEndSwitcherAccessibilityTest, TheSelectedCardIsReadThroughAtSpi) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_FALSE(accessibility.address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(accessibility.start()) << "the accessibility bus did not start";
    X11TestClient client("e2e-switcher-reader");
    client.open("behind", 480, 320, "Quarterly ledger");
    // Opened last, so it is in front, and "behind" is the card selected first.
    const std::uint32_t front = client.open("front", 480, 320, "Letter to the board");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launchWithAccessibility();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    // The switcher opens on the window behind the front one; Tab moves on to the front one.
    std::string name;
    // The lambda stores each reading in name, so a failure prints the last one.
    EXPECT_TRUE(eventually(
        "the selected card is read", [&] { return (name = selectedName()).starts_with("Quarterly ledger"); }, 20))
        << name;
    // Alt is still down from openSwitcher(), so this arrives as Alt+Tab.
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    EXPECT_TRUE(eventually(
        "the next one once Tab moved on", [&] { return (name = selectedName()).starts_with("Letter to the board"); },
        20))
        << name;
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    // xdotool's keydown outlasts its process; without this Alt would stay pressed on the display.
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

}  // namespace
}  // namespace platform::test
