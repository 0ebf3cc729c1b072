#include "X11/EndToEndFixture.h"
#include "X11/EndToEndSwitcherFixture.h"

namespace platform::test {
namespace {

// A session bus of the test's own starts the accessibility bus, as a desktop session does,
// without the display: nothing of it is left on the root window. The selected card is
// read through AT-SPI, as a screen reader reads it.
class EndToEndSwitcherAccessibilityTest : public EndToEndSwitcherTest {
protected:
    EndToEndSwitcherAccessibilityTest() {
        QProcessEnvironment environment = variables();
        environment.remove("DISPLAY");
        // The bus finds the accessibility bus's service among the system's data.
        environment.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS") + ":/usr/share");
        bus.setProcessEnvironment(environment);
        bus.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!bus.waitForStarted(10000) || !waitUntil([&] { return bus.canReadLine(); }, 10)) return;
        address = QString::fromUtf8(bus.readLine()).trimmed();
        reader = variables(address);
        reader.remove("DISPLAY");
        reader.insert("XDG_DATA_DIRS", environment.value("XDG_DATA_DIRS"));
    }
    ~EndToEndSwitcherAccessibilityTest() override {
        // The accessibility bus and its registry are processes of the run, ended with it.
        endApplication(application);
        bus.kill();
        bus.waitForFinished(5000);
    }

    // The accessibility bus, started before the application so that it joins at once.
    bool accessibilityBus() {
        QProcess ask;
        ask.setProcessEnvironment(reader);
        ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"});
        return ask.waitForFinished(10000) && ask.exitCode() == 0;
    }
    void launchWithAccessibility() {
        QProcessEnvironment environment = variables(address);
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        application.setProcessEnvironment(environment);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }
    // The name of the switcher's selected element, as AT-SPI gives it; empty: none found.
    std::string selectedName() {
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
        QProcess python;
        python.setProcessEnvironment(reader);
        // The system's interpreter: the AT-SPI bindings are its packages.
        python.start("/usr/bin/python3", {"-c", script, QString::number(application.processId())});
        if (!python.waitForFinished(20000) || python.exitCode() != 0) return {};
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
    }

    QProcess bus;
    QString address;
    QProcessEnvironment reader;
};

TEST_F(EndToEndSwitcherAccessibilityTest, TheSelectedCardIsReadThroughAtSpi) {
    ASSERT_FALSE(rc.empty()) << "openbox names its settings file";
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(accessibilityBus()) << "the accessibility bus did not start";
    X11TestClient client("e2e-switcher-reader");
    client.open("behind", 480, 320, "Quarterly ledger");
    const std::uint32_t front = client.open("front", 480, 320, "Letter to the board");
    ASSERT_TRUE(eventually("the front window is active", [&] { return activeWindow() == front; }));

    launchWithAccessibility();
    ASSERT_TRUE(eventually(
        "openbox's Alt+Tab is off", [&] { return !cyclingBound(); }, 15));
    movePointer({primaryRoot.x + primaryRoot.w / 2, primaryRoot.y + primaryRoot.h / 2});
    ASSERT_TRUE(openSwitcher());
    // The switcher opens on the window behind the front one; Tab moves on to the front one.
    std::string name;
    EXPECT_TRUE(eventually(
        "the selected card is read", [&] { return (name = selectedName()).starts_with("Quarterly ledger"); }, 20))
        << name;
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    EXPECT_TRUE(eventually(
        "the next one once Tab moved on", [&] { return (name = selectedName()).starts_with("Letter to the board"); },
        20))
        << name;
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"keyup", "alt"}));
    EXPECT_TRUE(eventually("the switcher is gone", [&] { return panel() == XCB_WINDOW_NONE; }));
    terminate();
}

}  // namespace
}  // namespace platform::test
