/*
 * Tests two helpers of X11DesktopPictures on literal strings. settingsFile turns a quoted or bare
 * settings value into a local path, or nullopt when it names no local file, and namesDesktop looks
 * for one whole name in a colon-separated list.
 */
#include "Platform/linux/X11DesktopPictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::test {
namespace {

using x11::X11DesktopPictures;

TEST(X11DesktopPictures, TheSettingsValueNamesALocalFileOrNothing) {
    struct Case {
        std::string value;
        std::optional<std::string> path;
    };
    // Quotes and the trailing newline are dropped and percent escapes are decoded, so %C3%A9
    // becomes the two UTF-8 bytes of é.
    const std::vector<Case> cases = {
        {"'file:///usr/share/backgrounds/sea.jpg'\n", "/usr/share/backgrounds/sea.jpg"},
        {"'file:///home/ana/My%20Pictures/caf%C3%A9.png'", "/home/ana/My Pictures/café.png"},
        {"/home/ana/plain.png\n", "/home/ana/plain.png"},
        {"'https://example.org/sea.jpg'", std::nullopt},
        {"''", std::nullopt},
        {"", std::nullopt},
        {"'none'", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(X11DesktopPictures::settingsFile(c.value), c.path) << c.value;
}

TEST(X11DesktopPictures, TheDesktopListIsReadEntryByEntryIgnoringCase) {
    EXPECT_TRUE(X11DesktopPictures::namesDesktop("ubuntu:GNOME", "GNOME"));
    EXPECT_TRUE(X11DesktopPictures::namesDesktop("XFCE", "xfce"));
    EXPECT_FALSE(X11DesktopPictures::namesDesktop("GNOME-Flashback", "GNOME"));
    EXPECT_FALSE(X11DesktopPictures::namesDesktop("", "GNOME"));
    EXPECT_FALSE(X11DesktopPictures::namesDesktop("KDE:", "GNOME"));
}

}  // namespace
}  // namespace platform::test
