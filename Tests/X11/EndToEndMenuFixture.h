#pragma once

#include "X11/EndToEndFixture.h"

namespace platform::test {

class EndToEndMenuTest : public EndToEndLayoutTest {
protected:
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
