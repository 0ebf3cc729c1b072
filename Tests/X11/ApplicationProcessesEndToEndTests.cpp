#include "X11/HidingEndToEndFixture.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::test {
namespace {

using hiding::HidingEndToEndTest;

// One application in several processes, as three terminals are: each client here is a
// process of its own with one window, all three of the Dock item's desktop entry.
class ApplicationProcessesEndToEndTest : public HidingEndToEndTest {};

// With the item's click set to cycle, each click on the icon of the frontmost
// application brings the next of its windows forward, whichever process shows it.
TEST_F(ApplicationProcessesEndToEndTest, ClicksCycleThroughTheWindowsOfEveryProcessOfTheApplication) {
    std::vector<std::unique_ptr<X11TestClient>> terms;
    std::vector<std::uint32_t> windows;
    for (int index = 1; index <= 3; ++index) {
        terms.push_back(std::make_unique<X11TestClient>(appClass));
        const std::string key = "term" + std::to_string(index);
        windows.push_back(terms.back()->open(key, 420, 300, "term " + std::to_string(index)));
        EXPECT_EQ(terms.back()->command("move " + key + " " + std::to_string(160 + 460 * (index - 1)) + " 160"), "ok");
    }
    writeConfig("cycle");
    launch();
    if (HasFatalFailure()) return;
    const auto icon = restingIcon();
    ASSERT_TRUE(icon);
    ASSERT_EQ(terms[1]->command("activate term2"), "ok");
    ASSERT_TRUE(eventually("term-2-active", [&] { return activeWindow() == windows[1]; }));

    std::vector<std::uint32_t> brought;
    std::uint32_t previous = windows[1];
    for (int click = 1; click <= 4; ++click) {
        this->click(icon->midX(), icon->midY());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually("click-" + std::to_string(click) + "-brings-another-window", [&] {
            const auto active = activeWindow();
            return active && *active != previous && std::find(windows.begin(), windows.end(), *active) != windows.end();
        })) << activationLog();
        previous = *activeWindow();
        brought.push_back(previous);
    }
    screenshot("cycled");
    EXPECT_EQ(std::set<std::uint32_t>(brought.begin(), brought.begin() + 3),
              std::set<std::uint32_t>(windows.begin(), windows.end()))
        << "three clicks reach the windows of all three processes";
    EXPECT_EQ(brought[3], brought[0]) << "the fourth starts the round again";
}

}  // namespace
}  // namespace platform::test
