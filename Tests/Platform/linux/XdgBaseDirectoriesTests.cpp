#include "Platform/linux/XdgBaseDirectories.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform::x11 {
namespace {

XdgBaseDirectories read(const std::map<std::string, std::string>& variables) {
    return XdgBaseDirectories::fromEnvironment([&](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

TEST(XdgBaseDirectories, TakesAbsoluteVariablesAndFallsBackUnderTheHomeFolder) {
    const XdgBaseDirectories defaults = read({{"HOME", "/home/u/"}});
    EXPECT_EQ(defaults.dataHome, "/home/u/.local/share");
    EXPECT_EQ(defaults.configHome, "/home/u/.config");
    EXPECT_EQ(defaults.dataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(defaults.configDirs, std::vector<std::string>{"/etc/xdg"});

    const XdgBaseDirectories set = read({{"HOME", "/home/u"},
                                         {"XDG_CONFIG_HOME", "/x/config/"},
                                         {"XDG_DATA_HOME", "relative"},
                                         {"XDG_CONFIG_DIRS", "/a/:relative::/b"},
                                         {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(set.configHome, "/x/config");
    EXPECT_EQ(set.dataHome, "/home/u/.local/share") << "a relative value counts as unset";
    EXPECT_EQ(set.configDirs, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(set.locale, "de_DE.UTF-8");

    const XdgBaseDirectories homeless = read({});
    EXPECT_EQ(homeless.dataHome, "");
    EXPECT_EQ(homeless.configHome, "");
}

}  // namespace
}  // namespace platform::x11
