/*
 * Checks that the Alt+Tab keybinds can be cut out of openbox's settings and put back without
 * losing what the user changed meanwhile. Cutting and putting back are first tested on plain text,
 * where a cut carries the new text and the removed keybinds and can be written to a note and read
 * again. Then the same steps run on a real file behind a link, with a callback that tells openbox
 * to read it again. The last test covers how the settings file is found.
 */
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <QTemporaryDir>

namespace veskadock {
namespace {

using platform::Modifier;

// Alt+Tab appears three times: bound at the top level, inside a comment, and inside the chain that
// C-a begins. Only the first is cycling. The top-level binding has nested final actions and the
// Super+Tab one has not, so a search for the former finds the Alt+Tab binding alone.
const std::string settings = R"(<openbox_config>
  <keyboard>
    <chainQuitKey>C-g</chainQuitKey>
    <keybind key="A-Tab">
      <action name="NextWindow"><finalactions><action name="Focus"/></finalactions></action>
    </keybind>
    <!-- <keybind key="A-Tab"><action name="Commented"/></keybind> -->
    <keybind key="C-a">
      <keybind key="A-Tab"><action name="InsideAChain"/></keybind>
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

// Gives an empty text when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(OpenboxSwitcherTakeoverTest, OnlyTheAltTabKeybindsGoAndOnlyTheyComeBack) {
    // Works on text alone and touches no file. The removed keybinds are listed in the order they
    // had in the settings.
    const OpenboxSwitcherTakeover::Cut cut = OpenboxSwitcherTakeover::withoutCycling(settings);
    ASSERT_EQ(cut.removed.size(), 2u);
    EXPECT_EQ(cut.removed[0].key, "A-Tab");
    EXPECT_EQ(cut.removed[1].key, "A-S-Tab");
    EXPECT_EQ(occurrences(cut.written, "NextWindow\"><finalactions>"), 0u);
    EXPECT_EQ(occurrences(cut.written, "PreviousWindow"), 0u);
    EXPECT_EQ(occurrences(cut.written, "Commented"), 1u) << "a comment is no keybind";
    EXPECT_EQ(occurrences(cut.written, "InsideAChain"), 1u) << "Alt+Tab inside a chain is no cycling";
    // Seven closing tags before, counting those in the comment and the chain, and five after.
    EXPECT_EQ(occurrences(cut.written, "</keybind>"), occurrences(settings, "</keybind>") - 2)
        << "a chain keeps its closing tags";
    EXPECT_NE(cut.written.find(R"(<keybind key="W-Tab">)"), std::string::npos);
    EXPECT_NE(cut.written.find(R"(<keybind key="A-F4">)"), std::string::npos);
    // Everything in the cut survives the way through the note, the text written as well as the
    // removed keybinds.
    EXPECT_EQ(OpenboxSwitcherTakeover::parseRecord(OpenboxSwitcherTakeover::recordText(cut)), cut);
    // A note counts only when it is complete: no text, other text, a note cut short at 60
    // characters and one with a single character too many are all refused.
    for (const std::string& damaged :
         {std::string(), std::string("<openbox_config/>"), OpenboxSwitcherTakeover::recordText(cut).substr(0, 60),
          OpenboxSwitcherTakeover::recordText(cut) + "x"})
        EXPECT_FALSE(OpenboxSwitcherTakeover::parseRecord(damaged)) << damaged;

    // Ends with a line break and indentation, so the keybind it is put in front of starts on a
    // line of its own.
    const std::string added = R"(<keybind key="W-e"><action name="Execute"/></keybind>
  )";
    struct Case {
        const char* what;
        // The file as the user left it while the takeover held Alt+Tab.
        std::function<std::string(const std::string& written)> edit;
        std::function<void(const std::string& back)> check;
    };
    const Case cases[] = {
        {"untouched comes back byte for byte", [](const std::string& written) { return written; },
         [](const std::string& back) { EXPECT_EQ(back, settings); }},
        {"a keybind added meanwhile stays beside them",
         [&](const std::string& written) {
             // The text is no longer the one the cut wrote, so the keybinds have to go into a file
             // that the note does not match.
             std::string edited = written;
             return edited.insert(edited.find("<keybind key=\"A-F4\">"), added);
         },
         [&](const std::string& back) {
             EXPECT_NE(back.find(added), std::string::npos);
             // Two of these were never removed and one comes back; a fourth would be a doubled
             // binding.
             EXPECT_EQ(occurrences(back, R"(<keybind key="A-Tab">)"), 3u) << "at the top, in the comment, in the chain";
             EXPECT_EQ(occurrences(back, R"(<keybind key="A-S-Tab">)"), 1u);
             // Here it is enough that the keybind lands before the end of the keyboard section;
             // its old place is not required.
             EXPECT_LT(back.find("PreviousWindow"), back.find("</keyboard>"));
         }},
        {"a key the user bound again keeps the user's binding",
         [](const std::string& written) {
             std::string edited = written;
             // Key names compare without regard to case, so a-tab counts as the noted A-Tab, which
             // is then left out. A-S-Tab was not bound again and still comes back.
             return edited.insert(edited.find("</keyboard>"),
                                  "<keybind key=\"a-tab\"><action name=\"Mine\"/></keybind>");
         },
         [](const std::string& back) {
             EXPECT_EQ(occurrences(back, "NextWindow\"><finalactions>"), 0u);
             EXPECT_EQ(occurrences(back, "Mine"), 1u);
             EXPECT_EQ(occurrences(back, "PreviousWindow"), 1u);
         }},
        {"no keyboard section left: one is made",
         [](const std::string&) { return std::string("<openbox_config>\n</openbox_config>\n"); },
         [](const std::string& back) {
             // The new section starts with the A-Tab keybind, on the line after its opening tag.
             EXPECT_NE(back.find("<keyboard>\n<keybind key=\"A-Tab\">"), std::string::npos);
             EXPECT_NE(back.find("PreviousWindow"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same cut, so an edit made in one case does not carry over to
        // the next.
        const auto back = OpenboxSwitcherTakeover::withCyclingBack(c.edit(cut.written), cut);
        ASSERT_TRUE(back);
        c.check(*back);
    }
    // With nowhere to put the keybinds the result is empty rather than the text unchanged, so a
    // caller can tell that nothing was given back.
    EXPECT_FALSE(OpenboxSwitcherTakeover::withCyclingBack("not openbox's", cut)) << "no place for them";
}

// Taking a keybind out can join the text around it into the start of a comment, which
// then hides the head of a chain and seems to bind the Alt+Tab inside it: the file as the
// cut left it still takes every keybind back where it was.
TEST(OpenboxSwitcherTakeoverTest, TheFileAsTheCutLeftItGetsEveryKeybindBack) {
    // An opening bracket and an exclamation mark stand before the first keybind and two dashes
    // after it. Once it is cut out they meet and open a comment, which runs on past the head of
    // the W-e chain.
    const std::string odd =
        R"(<keyboard><!<keybind key="A-Tab"/>--><keybind key="W-e"> --> <keybind key="A-Tab"/></keybind></keyboard>)";
    const auto cut = OpenboxSwitcherTakeover::withoutCycling(odd);
    // The second A-Tab is inside the W-e chain and is left alone.
    ASSERT_EQ(cut.removed.size(), 1u);
    EXPECT_EQ(OpenboxSwitcherTakeover::withCyclingBack(cut.written, cut), odd);
}

TEST(OpenboxSwitcherTakeoverTest, TheFileIsWrittenThroughItsLinkAndAFailedGiveBackKeepsTheNote) {
    QTemporaryDir directory;
    const std::string folder = directory.path().toStdString();
    std::filesystem::create_directories(folder + "/dotfiles");
    const std::string real = folder + "/dotfiles/rc.xml";
    const std::string path = folder + "/rc.xml";
    std::ofstream(real) << settings;
    // Set explicitly, so the check after the cut can show that rewriting the file keeps its mode.
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, path);
    int reconfigured = 0;
    bool reconfigureWorks = true;
    // Counts how often openbox is told to read its settings again, and can be made to fail.
    OpenboxSwitcherTakeover takeover(path, [&] {
        ++reconfigured;
        return reconfigureWorks;
    });
    EXPECT_FALSE(takeover.off());
    EXPECT_TRUE(takeover.binds(platform::ModifierFlags(Modifier::option), "Tab"));
    ASSERT_TRUE(takeover.disable());
    EXPECT_TRUE(takeover.off());
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays a link";
    // The takeover was given the link, yet the changed text is in the file the link points to.
    EXPECT_EQ(read(real), OpenboxSwitcherTakeover::withoutCycling(settings).written);
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    // The Alt+Tab left inside the chain does not count as a binding.
    EXPECT_FALSE(takeover.binds(platform::ModifierFlags(Modifier::option), "Tab"));
    EXPECT_TRUE(takeover.binds(platform::ModifierFlags(Modifier::control), "tab")) << "W-Tab is Super+Tab";
    // Super+Tab is bound but not with shift added, so the modifiers have to match exactly.
    EXPECT_FALSE(takeover.binds(Modifier::control | Modifier::shift, "Tab"));
    // Turning it off again keeps the first note, not one of the stripped file.
    ASSERT_TRUE(takeover.disable());

    // The user edits the file while the takeover runs.
    std::string edited = read(real);
    edited.insert(edited.find("</keyboard>"), "<keybind key=\"W-e\"><action name=\"Execute\"/></keybind>\n  ");
    // The temporary stream closes at the end of this statement, so the edit is in the file before
    // the takeover reads it again.
    std::ofstream(real) << edited;

    // openbox not told: the binding is not back, so the note stays as the flag; giving
    // back again does not put the keybinds in twice.
    reconfigureWorks = false;
    EXPECT_FALSE(takeover.restore());
    EXPECT_TRUE(takeover.off());
    reconfigureWorks = true;
    // Starts from the path of the settings and a callback of its own, without the object that made
    // the cut.
    EXPECT_TRUE(OpenboxSwitcherTakeover::restore(path, [&] {
        ++reconfigured;
        return true;
    })) << "as the watchdog gives it back";
    EXPECT_FALSE(takeover.off());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    const std::string back = read(real);
    EXPECT_EQ(occurrences(back, "NextWindow\"><finalactions>"), 1u);
    EXPECT_EQ(occurrences(back, "PreviousWindow"), 1u);
    EXPECT_EQ(occurrences(back, "W-e"), 1u) << "the user's keybind stays";
    // The two calls of disable, the failed restore and the one that succeeded make four; the
    // restore after them finds no note and tells openbox nothing.
    EXPECT_EQ(reconfigured, 4);
    EXPECT_TRUE(takeover.restore()) << "nothing left off is nothing to give back";
    EXPECT_EQ(reconfigured, 4);
}

// Whose settings the takeover edits: the file the running openbox names, else rc.xml where
// the environment of the process it names puts it, or the application's own where it names
// none; nothing from what a window manager that ran before left on the root window.
TEST(OpenboxSwitcherTakeoverTest, TheSettingsFileIsTheRunningOpenboxs) {
    QTemporaryDir directory;
    const std::string folder = directory.path().toStdString();
    // Both folders get a file, so choosing the wrong one gives a wrong path and not just an empty
    // result.
    for (const char* config : {"/xdg/openbox", "/home/.config/openbox"})
        std::filesystem::create_directories(folder + config);
    std::ofstream(folder + "/xdg/openbox/rc.xml") << settings;
    std::ofstream(folder + "/home/.config/openbox/rc.xml") << settings;
    std::filesystem::create_directories(folder + "/empty");
    using Variables = std::map<std::string, std::string>;
    // The members after the description are what is known about the window manager, the file it
    // names, its process and our own variables, followed by the expected path. No path means there
    // is no file to edit.
    struct Case {
        const char* what;
        std::optional<std::string> manager;
        std::optional<std::string> named;
        std::optional<long> pid;
        Variables ours;
        std::optional<std::string> found;
    };
    const Variables both = {{"XDG_CONFIG_HOME", folder + "/xdg"}, {"HOME", folder + "/home"}};
    // This test's own process, which exists but is not openbox. With a named file it does not
    // matter; without one the search ends there and does not fall back to our variables.
    const long notOpenbox = static_cast<long>(::getpid());
    const std::vector<Case> cases = {
        {"no window manager", std::nullopt, "/named/rc.xml", std::nullopt, both, std::nullopt},
        {"another window manager runs", "Mutter", "/named/rc.xml", 7, both, std::nullopt},
        {"the file openbox was started with", "Openbox", "/named/rc.xml", notOpenbox, both, "/named/rc.xml"},
        {"no pid: our XDG_CONFIG_HOME", "Openbox", std::nullopt, std::nullopt, both, folder + "/xdg/openbox/rc.xml"},
        {"no pid: our home",
         "openbox",
         "",
         std::nullopt,
         {{"HOME", folder + "/home"}},
         folder + "/home/.config/openbox/rc.xml"},
        {"no pid: no rc.xml there",
         "Openbox",
         std::nullopt,
         std::nullopt,
         {{"XDG_CONFIG_HOME", folder + "/empty"}},
         std::nullopt},
        {"no pid: no folder known", "Openbox", std::nullopt, std::nullopt, {}, std::nullopt},
        {"a pid that is no openbox", "Openbox", std::nullopt, notOpenbox, both, std::nullopt},
        {"a pid of 0", "Openbox", std::nullopt, 0, both, std::nullopt},
    };
    // A named file is returned although the test never creates it, while a folder counts only if
    // rc.xml is in it. The manager's name is accepted in either case, and an empty file name
    // counts as none. A pid of 0 is still a given pid, unlike an absent one, so our variables are
    // not used for it.
    for (const Case& c : cases) {
        // Looks only at the variables of the case, so the environment the tests run in has no
        // influence.
        const auto ours = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.ours.find(name);
            return found == c.ours.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(OpenboxSwitcherTakeover::configFile(c.manager, c.named, c.pid, ":0", ours), c.found) << c.what;
    }
}

}  // namespace
}  // namespace veskadock
