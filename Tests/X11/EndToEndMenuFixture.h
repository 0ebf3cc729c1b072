#pragma once

#include "X11/EndToEndFixture.h"

namespace platform::test {

class EndToEndMenuTest : public EndToEndLayoutTest {
protected:
    // A click of a button at a screen point of the application's, the pointer at rest there first.
    void clickWith(zavorovu::Point point, std::uint8_t button) {
        movePointer(point);
        ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // The application's pop-up windows that show now (bubbles and popovers, of the
    // window manager's tooltip type): none of the Docks' own.
    std::vector<Rect> newWindows(const std::vector<Rect>& = {}) {
        return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
    }

    // Clicks the overflow control of a full bottom Dock's bar, found along the rightmost
    // part of the bar past the last icon that fits; the pop-ups that show then.
    std::vector<Rect> openOverflow(const Rect& bar) {
        std::vector<Rect> browser;
        for (double x = bar.maxX() - 6; x > bar.maxX() - 140 && browser.empty(); x -= 8) {
            XcbConnection& connection = desktop.connection();
            xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(bar.midY()), 0);
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            connection.sync();
            waitUntil([&] { return !(browser = newWindows()).empty(); }, 1.5);
        }
        return browser;
    }

    // A point of the Dock's plate beside its icons: past the last one, along the bar.
    static zavorovu::Point besideIcons(const Resting& dock, bool vertical) {
        const auto lowest = std::min_element(dock.icons.begin(), dock.icons.end(),
                                             [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
        const auto leftmost = std::min_element(dock.icons.begin(), dock.icons.end(),
                                               [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        if (vertical) return {lowest->midX(), (lowest->minY() + dock.frame.minY()) / 2};
        return {(leftmost->minX() + dock.frame.minX()) / 2, leftmost->midY()};
    }

    static std::size_t dividers(const zavorovu::DockConfig& dock) {
        return static_cast<std::size_t>(std::count_if(dock.items.begin(), dock.items.end(), [](const auto& item) {
            return item.kind == zavorovu::ItemKind::divider;
        }));
    }

    zavorovu::AppConfig savedConfig() {
        zavorovu::SequentialUuidGenerator unused;
        return zavorovu::decodeAppConfig(readConfig(), unused);
    }
};

}  // namespace platform::test
