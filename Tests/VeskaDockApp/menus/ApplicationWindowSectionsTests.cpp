/*
 * Turns browser profile results into menu rows and checks what the rows say and ask for. A result
 * goes into browserProfileItems, the rows come back as DockMenuItem values, and they are compared
 * by title or by the arguments their actions hand to the callback. The tests share no fixture and
 * no state, so they can run in either order. The last test puts single application identifiers to
 * offersNewWindow.
 */
#include "VeskaDock/menus/ApplicationWindowSections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

using applicationWindowSections::browserProfileItems;

// One call of the callback kept as a value. The defaulted comparison lets a whole vector of calls
// be checked at once, with its order and its length.
struct Chosen {
    std::optional<ChromiumProfile> profile;
    bool privateWindow = false;
    friend bool operator==(const Chosen&, const Chosen&) = default;
};

// The rows as titles, disabled ones in brackets.
std::vector<std::string> titles(const std::vector<DockMenuItem>& items) {
    std::vector<std::string> shown;
    for (const DockMenuItem& item : items) shown.push_back(item.enabled ? item.title : "[" + item.title + "]");
    return shown;
}

TEST(ApplicationWindowSectionsTest, TheProfileSubmenuShowsTheProfilesOrWhyThereAreNone) {
    struct Case {
        const char* name;
        // Empty stands for a read that has not answered yet, which the submenu shows differently
        // from a failed read and from an empty list.
        std::optional<BrowserProfileReadResult> result;
        std::vector<std::string> profiles;
    };
    const std::vector<Case> cases{
        {"reading", std::nullopt, {"[正在读取配置档案…]"}},
        {"unreadable", BrowserProfileReadResult::unavailable(), {"[无法读取，请先打开浏览器后重试]"}},
        {"none", BrowserProfileReadResult::ready({}), {"[没有可用的配置档案]"}},
        {"one profile is offered", BrowserProfileReadResult::ready({{"Profile 3", "Solo"}}), {"Solo"}},
        {"names that occur twice carry their folder",
         BrowserProfileReadResult::ready({{"Default", "Me"}, {"Profile 1", "Me"}, {"Profile 2", "Work"}}),
         {"Me（默认）", "Me（Profile 1）", "Work"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row is chosen in this test, so the callback can be null.
        const auto items = browserProfileItems(c.result, nullptr);
        ASSERT_EQ(titles(items), (std::vector<std::string>{"新建窗口", "新建无痕窗口", "使用配置档案新建窗口"}));
        ASSERT_TRUE(items[2].submenu);
        EXPECT_EQ(titles(items[2].submenu->items), c.profiles);
    }
}

TEST(ApplicationWindowSectionsTest, EachRowAsksForItsOwnWindow) {
    std::vector<Chosen> chosen;
    const ChromiumProfile work{"Profile 2", "Work"};
    // Work stands second, so row 1 of the submenu has to report it and not Home.
    const auto items = browserProfileItems(BrowserProfileReadResult::ready({{"Default", "Home"}, work}),
                                           [&](const std::optional<ChromiumProfile>& profile, bool privateWindow) {
                                               chosen.push_back({profile, privateWindow});
                                           });
    items[0].action();
    items[1].action();
    items[2].submenu->items[1].action();
    EXPECT_EQ(chosen, (std::vector<Chosen>{{std::nullopt, false}, {std::nullopt, true}, {work, false}}));
}

TEST(ApplicationWindowSectionsTest, OnlyTheChromiumFamilyGetsNewWindowRowsHere) {
    EXPECT_TRUE(applicationWindowSections::offersNewWindow("chromium.desktop"));
    EXPECT_TRUE(applicationWindowSections::offersNewWindow("com.brave.Browser.desktop"));
    // Only the capital letter differs from the accepted identifier above: case counts.
    EXPECT_FALSE(applicationWindowSections::offersNewWindow("Chromium.desktop"));
    // The applications driven through their menu bars, compared exactly.
    EXPECT_TRUE(applicationWindowSections::offersNewWindow("notion.id"));
    EXPECT_FALSE(applicationWindowSections::offersNewWindow("com.apple.safari"));
    EXPECT_FALSE(applicationWindowSections::offersNewWindow("org.gnome.Epiphany.desktop"));
    EXPECT_FALSE(applicationWindowSections::offersNewWindow(std::nullopt));
}

}  // namespace
}  // namespace veskadock
