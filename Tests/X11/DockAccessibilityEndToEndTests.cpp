#include "X11/EndToEndFixture.h"
#include "X11/X11AccessibilityBus.h"

namespace platform::test {
namespace {

// A screen reader reads a Dock's icons through AT-SPI: each one a button with its item's
// name, in the Dock's order.
class DockAccessibilityEndToEndTest : public EndToEndTest {
protected:
    ~DockAccessibilityEndToEndTest() override { endApplication(application); }

    // The names of the application's buttons, as AT-SPI gives them, in tree order.
    std::vector<std::string> buttonNames() {
        static const char* script = R"(
import sys
import pyatspi

def buttons(node, depth):
    if node is None or depth > 12:
        return
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        print(node.name)
    for index in range(node.childCount):
        buttons(node.getChildAtIndex(index), depth + 1)

for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.get_process_id() == int(sys.argv[1]):
        buttons(application, 0)
)";
        const auto printed = accessibility.run(script, {QString::number(application.processId())});
        std::vector<std::string> names;
        std::istringstream lines(printed.value_or(std::string()));
        for (std::string line; std::getline(lines, line);) names.push_back(line);
        return names;
    }

    AccessibilityBus accessibility{[this](const QString& address) { return variables(address); }};
};

TEST_F(DockAccessibilityEndToEndTest, EachIconIsReadByItsNameInTheDocksOrder) {
    ASSERT_FALSE(accessibility.address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(accessibility.start()) << "the accessibility bus did not start";
    writeConfig(standardConfig());
    std::vector<std::string> expected;
    for (const std::string& entry : entries) expected.push_back(std::filesystem::path(entry).stem().string());
    ASSERT_FALSE(expected.empty());

    application.setProcessEnvironment(accessibility.application());
    application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
    ASSERT_TRUE(application.waitForStarted(10000));
    std::vector<std::string> names;
    EXPECT_TRUE(eventually(
        "the icons are read",
        [&] {
            names = buttonNames();
            // The primary display's Dock in its order, whatever else has buttons.
            auto at = names.begin();
            for (const std::string& name : expected) {
                at = std::find(at, names.end(), name);
                if (at == names.end()) return false;
                ++at;
            }
            return true;
        },
        20))
        << ::testing::PrintToString(names);
    terminate();
}

}  // namespace
}  // namespace platform::test
