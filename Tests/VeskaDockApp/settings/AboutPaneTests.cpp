#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "SettingsTestSupport.h"
#include "VeskaDock/settings/AboutPane.h"

namespace veskadock::test {
namespace {

class AboutPaneTest : public SettingsTest {
protected:
    void SetUp() override { start(settledConfig(1)); }
};

// A relaunch that could not start leaves the application running and says so; one
// that starts hides the line again.
TEST_F(AboutPaneTest, ARelaunchThatCouldNotStartShowsItsLine) {
    std::vector<bool> answers{false, true};
    int asked = 0;
    environment->relaunch = [&] { return answers.at(static_cast<std::size_t>(asked++)); };
    AboutPane pane(*environment);
    auto* button = pane.findChild<QPushButton*>(QStringLiteral("relaunch"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(pane.relaunchError()->isHidden());
    button->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(pane.relaunchError()->isHidden());
    button->click();
    EXPECT_TRUE(pane.relaunchError()->isHidden());
    EXPECT_EQ(asked, 2);
}

TEST_F(AboutPaneTest, WithoutARelaunchThereIsNoButton) {
    AboutPane pane(*environment);
    EXPECT_EQ(pane.findChild<QPushButton*>(QStringLiteral("relaunch")), nullptr);
}

}  // namespace
}  // namespace veskadock::test
