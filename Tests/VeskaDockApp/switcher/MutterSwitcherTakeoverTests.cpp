/*
 * Checks that GNOME's window-cycling shortcuts can be emptied and given back. The settings are
 * three functions over a map, which read a key, write a key and list them all, so no real
 * configuration is touched. Disabling keeps the old values in a note file and empties the keys;
 * restoring writes them back from that note, and the takeover counts as off until a restore has
 * fully succeeded.
 */
#include "VeskaDock/switcher/MutterSwitcherTakeover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <QTemporaryDir>

namespace veskadock {
namespace {

using platform::Modifier;
using platform::ModifierFlags;

// GNOME's defaults, as gsettings prints them, in a store of the test's own.
struct FakeSettings {
    std::map<std::string, std::string> values{
        {"switch-applications", "['<Super>Tab', '<Alt>Tab']"},
        {"switch-applications-backward", "['<Shift><Super>Tab', '<Shift><Alt>Tab']"},
        {"switch-windows", "@as []"},
        {"switch-windows-backward", "@as []"},
        {"switch-group", "['<Super>Above_Tab', '<Alt>Above_Tab']"},
        {"switch-group-backward", "['<Shift><Super>Above_Tab', '<Shift><Alt>Above_Tab']"},
        {"switch-panels", "['<Control><Alt>Tab']"},
        {"close", "['<Alt>F4']"},
    };
    // A key named here fails to be read and to be written.
    std::set<std::string> failing;
    MutterSwitcherTakeover::Settings settings() {
        // The functions capture this object, so a takeover already built sees later changes to the
        // values and to the failing keys. The object has to outlive it.
        return {[this](const std::string& key) -> std::optional<std::string> {
                    if (failing.contains(key)) return std::nullopt;
                    const auto found = values.find(key);
                    return found == values.end() ? std::nullopt : std::optional(found->second);
                },
                [this](const std::string& key, const std::string& value) {
                    if (failing.contains(key)) return false;
                    // An empty list is stored in the typed form used above, so an emptied key
                    // reads back differently from what was written, and both forms have to count
                    // as empty.
                    values[key] = value == "[]" ? "@as []" : value;
                    return true;
                },
                [this] { return std::vector<std::pair<std::string, std::string>>(values.begin(), values.end()); }};
    }
};

TEST(MutterSwitcherTakeoverTest, TheCyclingKeysGoEmptyAndOnlyThoseStillEmptyComeBack) {
    QTemporaryDir directory;
    const std::string note = directory.path().toStdString() + "/keys.txt";
    FakeSettings gnome;
    const std::map<std::string, std::string> before = gnome.values;
    MutterSwitcherTakeover takeover(note, gnome.settings());
    EXPECT_TRUE(takeover.binds(ModifierFlags(Modifier::option), "Tab"));
    EXPECT_TRUE(takeover.binds(ModifierFlags(Modifier::control), "grave")) << "the key above Tab";
    // Matches switch-panels: command is Control here, option is Alt and control is Super. The next
    // line therefore asks for Super+Alt+Tab, which no key binds.
    EXPECT_TRUE(takeover.binds(Modifier::command | Modifier::option, "Tab"));
    EXPECT_FALSE(takeover.binds(Modifier::control | Modifier::option, "Tab"));
    EXPECT_FALSE(takeover.off());

    ASSERT_TRUE(takeover.disable());
    EXPECT_TRUE(takeover.off());
    for (const std::string& key : MutterSwitcherTakeover::cyclingKeys())
        EXPECT_TRUE(MutterSwitcherTakeover::empty(gnome.values.at(key))) << key;
    EXPECT_EQ(gnome.values.at("switch-panels"), before.at("switch-panels")) << "other keys stay";
    EXPECT_FALSE(takeover.binds(ModifierFlags(Modifier::option), "Tab"));
    // Still bound, because the key that closes a window is not one of those emptied.
    EXPECT_TRUE(takeover.binds(ModifierFlags(Modifier::option), "F4"));

    // The user sets one of the keys while it runs: that one keeps the user's value.
    gnome.values["switch-group"] = "['<Super>grave']";
    gnome.failing.insert("switch-applications");
    // One refused write fails the whole call, and the note still has the value for a later try.
    EXPECT_FALSE(takeover.restore()) << "a key that cannot be set keeps the note";
    EXPECT_TRUE(takeover.off());
    gnome.failing.clear();
    // Needs the note's path and the settings, not the object that emptied the keys.
    ASSERT_TRUE(MutterSwitcherTakeover::restore(note, gnome.settings())) << "as the watchdog gives them back";
    EXPECT_FALSE(takeover.off());
    EXPECT_EQ(gnome.values.at("switch-applications"), before.at("switch-applications"));
    EXPECT_EQ(gnome.values.at("switch-applications-backward"), before.at("switch-applications-backward"));
    EXPECT_EQ(gnome.values.at("switch-group-backward"), before.at("switch-group-backward"));
    // This key was no longer empty at the restore, so the noted value was not written over it.
    EXPECT_EQ(gnome.values.at("switch-group"), "['<Super>grave']");
    EXPECT_EQ(gnome.values.at("switch-windows"), "@as []") << "an empty key was never noted";
    EXPECT_TRUE(takeover.restore()) << "nothing noted is nothing to give back";

    // A key that cannot be read is a failed arming, with nothing emptied.
    gnome.failing.insert("switch-windows");
    EXPECT_FALSE(takeover.disable());
    EXPECT_EQ(gnome.values.at("switch-applications"), before.at("switch-applications"));
    // No note is left behind by the failed attempt, so a later start finds nothing to give back.
    EXPECT_FALSE(takeover.off());
}

TEST(MutterSwitcherTakeoverTest, TheNoteReadsBackAndADamagedOneIsNoNote) {
    const std::map<std::string, std::string> noted{{"switch-applications", "['<Super>Tab', '<Alt>Tab']"},
                                                   {"switch-group", "['<Alt>Above_Tab']"}};
    EXPECT_EQ(MutterSwitcherTakeover::parseRecord(MutterSwitcherTakeover::recordText(noted)), noted);
    // A note without keys is valid and gives an empty map, which is different from no note at all.
    EXPECT_EQ(MutterSwitcherTakeover::parseRecord(MutterSwitcherTakeover::recordText({})),
              (std::map<std::string, std::string>{}));
    // In turn: no text, an entry without the opening line, and an opening line followed by an
    // entry that has no tab.
    for (const char* damaged : {"", "switch-applications\t[]\n", "wharfline mutter keybindings 1\nno tab\n"})
        EXPECT_FALSE(MutterSwitcherTakeover::parseRecord(damaged)) << damaged;
    EXPECT_TRUE(MutterSwitcherTakeover::empty("@as []"));
    EXPECT_TRUE(MutterSwitcherTakeover::empty("[]"));
    EXPECT_FALSE(MutterSwitcherTakeover::empty("['<Alt>Tab']"));
}

}  // namespace
}  // namespace veskadock
