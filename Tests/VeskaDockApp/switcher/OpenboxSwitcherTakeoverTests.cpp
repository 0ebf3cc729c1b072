#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QTemporaryDir>

namespace veskadock {
namespace {

const std::string settings = R"(<openbox_config>
  <keyboard>
    <keybind key="A-Tab">
      <action name="NextWindow"><finalactions><action name="Focus"/></finalactions></action>
    </keybind>
    <keybind key="A-S-Tab">
      <action name="PreviousWindow"/>
    </keybind>
    <keybind key="W-Tab">
      <action name="NextWindow"/>
    </keybind>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>
)";

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OpenboxSwitcherTakeoverTest, OnlyTheAltTabKeybindsGoAndTheKeptCopyComesBackWhole) {
    const std::string without = OpenboxSwitcherTakeover::withoutCycling(settings);
    EXPECT_EQ(without.find("A-Tab"), std::string::npos);
    EXPECT_EQ(without.find("A-S-Tab"), std::string::npos);
    EXPECT_NE(without.find(R"(<keybind key="W-Tab">)"), std::string::npos);
    EXPECT_NE(without.find(R"(<keybind key="A-F4">)"), std::string::npos);
    EXPECT_NE(without.find("</keyboard>"), std::string::npos);

    QTemporaryDir directory;
    const std::string path = directory.path().toStdString() + "/rc.xml";
    std::ofstream(path) << settings;
    int reconfigured = 0;
    bool reconfigureWorks = true;
    OpenboxSwitcherTakeover takeover(path, [&] {
        ++reconfigured;
        return reconfigureWorks;
    });
    EXPECT_FALSE(takeover.off());
    ASSERT_TRUE(takeover.disable());
    EXPECT_TRUE(takeover.off());
    EXPECT_EQ(read(path), without);
    // Turning it off again keeps the first copy, not the stripped file.
    ASSERT_TRUE(takeover.disable());
    EXPECT_EQ(read(path + OpenboxSwitcherTakeover::keptSuffix), settings);

    // openbox not told: the binding is not back, so the copy stays as the flag.
    reconfigureWorks = false;
    EXPECT_FALSE(takeover.restore());
    EXPECT_TRUE(takeover.off());
    reconfigureWorks = true;
    EXPECT_TRUE(takeover.restore());
    EXPECT_FALSE(takeover.off());
    EXPECT_EQ(read(path), settings);
    EXPECT_EQ(reconfigured, 4);
    EXPECT_TRUE(takeover.restore()) << "nothing left off is nothing to give back";
    EXPECT_EQ(reconfigured, 4);
}

}  // namespace
}  // namespace veskadock
