/*
 * Checks how XdgBaseDirectories is filled from environment variables and how mimeappsLists builds
 * its search order from it. The variables come from a map handed in through a lookup function, so
 * the real environment of the test run has no influence. The cases cover defaults, variables with
 * relative or empty parts, a list of desktops and an empty environment.
 */
#include "Platform/linux/XdgBaseDirectories.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform::x11 {
namespace {

XdgBaseDirectories read(const std::map<std::string, std::string>& variables) {
    // The lookup tells an unset variable, nullopt, from one set to some text. It borrows the map,
    // which may be a temporary of the caller, so it must not be used after this call.
    return XdgBaseDirectories::fromEnvironment([&](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

TEST(XdgBaseDirectories, TakesAbsoluteVariablesAndFallsBackUnderTheHomeFolder) {
    // The slash at the end of HOME must not lead to a double slash in the folders derived from it.
    const XdgBaseDirectories defaults = read({{"HOME", "/home/u/"}});
    EXPECT_EQ(defaults.dataHome, "/home/u/.local/share");
    EXPECT_EQ(defaults.configHome, "/home/u/.config");
    EXPECT_EQ(defaults.dataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(defaults.configDirs, std::vector<std::string>{"/etc/xdg"});

    // In the list /a/:relative::/b the first part loses its slash, the relative and the empty part
    // are skipped, and /a and /b remain in order.
    const XdgBaseDirectories set = read({{"HOME", "/home/u"},
                                         {"XDG_CONFIG_HOME", "/x/config/"},
                                         {"XDG_DATA_HOME", "relative"},
                                         {"XDG_CONFIG_DIRS", "/a/:relative::/b"},
                                         {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(set.configHome, "/x/config");
    EXPECT_EQ(set.dataHome, "/home/u/.local/share") << "a relative value counts as unset";
    EXPECT_EQ(set.configDirs, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(set.locale, "de_DE.UTF-8");
    EXPECT_TRUE(set.desktops.empty());

    const XdgBaseDirectories desktops =
        read({{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "/etc/xdg"}, {"XDG_DATA_DIRS", "/usr/share"},
              {"XDG_CURRENT_DESKTOP", "LXDE:pi::GNOME"}});
    EXPECT_EQ(desktops.desktops, (std::vector<std::string>{"lxde", "pi", "gnome"}));
    // Four folders with four names each give sixteen paths. Configuration folders come before the
    // applications folders of the data directories, and the user's folder before the system's.
    // Within a folder the desktops keep their order from the variable, in lower case, and the
    // plain mimeapps.list comes last.
    EXPECT_EQ(mimeappsLists(desktops),
              (std::vector<std::string>{"/home/u/.config/lxde-mimeapps.list",
                                        "/home/u/.config/pi-mimeapps.list",
                                        "/home/u/.config/gnome-mimeapps.list",
                                        "/home/u/.config/mimeapps.list",
                                        "/etc/xdg/lxde-mimeapps.list",
                                        "/etc/xdg/pi-mimeapps.list",
                                        "/etc/xdg/gnome-mimeapps.list",
                                        "/etc/xdg/mimeapps.list",
                                        "/home/u/.local/share/applications/lxde-mimeapps.list",
                                        "/home/u/.local/share/applications/pi-mimeapps.list",
                                        "/home/u/.local/share/applications/gnome-mimeapps.list",
                                        "/home/u/.local/share/applications/mimeapps.list",
                                        "/usr/share/applications/lxde-mimeapps.list",
                                        "/usr/share/applications/pi-mimeapps.list",
                                        "/usr/share/applications/gnome-mimeapps.list",
                                        "/usr/share/applications/mimeapps.list"}));

    // Without HOME the folders stay empty instead of becoming paths under the root such as
    // /.config.
    const XdgBaseDirectories homeless = read({});
    EXPECT_EQ(homeless.dataHome, "");
    EXPECT_EQ(homeless.configHome, "");
}

}  // namespace
}  // namespace platform::x11
