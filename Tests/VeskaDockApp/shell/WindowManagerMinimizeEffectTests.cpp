/*
 * Checks how the minimize effect is read from and written to the settings text of two window
 * managers, openbox's XML and KWin's grouped keys, and how the running window manager selects
 * between them. The first two tests call static functions that turn text into an effect or into
 * new text, without touching files. The last one works on real files in a temporary folder, with
 * callbacks that name the window manager and count notifications. It reads the effect, applies
 * another and checks file and counters after each step.
 */
#include "VeskaDock/shell/WindowManagerMinimizeEffect.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace veskadock {
namespace {

using Effect = DockMinimizeEffect;

// Opens the file anew on each call, so it sees what apply() has just written. A file that can't be
// opened reads as empty text.
std::string textOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// openbox animates iconifying unless its theme turns it off; a value in a comment or in
// another section is not openbox's, and setting the effect changes only that value, or
// adds it where openbox reads it.
TEST(WindowManagerMinimizeEffect, OpenboxsAnimateIconifyIsReadAndSetInItsThemeSection) {
    // One settings text with what is read from it and what it becomes.
    struct Case {
        const char* name;
        std::string settings;
        // The effect read before any change. Genie stands for animated iconifying and is also the
        // answer when the theme section says nothing or the text is not openbox's.
        Effect inForce;
        // The file with the scale effect set, and with the genie effect set.
        std::optional<std::string> scale;
        // nullopt here means the genie result is not compared, whereas a nullopt `scale` is an
        // expected result: text that isn't openbox's must not be rewritten.
        std::optional<std::string> genie;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<openbox_config>\n";
    // The expected texts are exact, so they also fix the formatting. " NO " is read without regard
    // to spaces or case and replaced by a bare "no". A missing value is added indented on its own
    // line before the closing theme tag. Where there is just `<themes/>`, which is not a theme
    // section, a new section goes in before the end of the root element, and `<themes/>` stays.
    const std::vector<Case> cases{
        {"animated",
         head + "<theme>\n  <name>Clearlooks</name>\n  <animateIconify>yes</animateIconify>\n</theme>\n</openbox_config>\n",
         Effect::genie,
         head + "<theme>\n  <name>Clearlooks</name>\n  <animateIconify>no</animateIconify>\n</theme>\n</openbox_config>\n",
         head + "<theme>\n  <name>Clearlooks</name>\n  <animateIconify>yes</animateIconify>\n</theme>\n</openbox_config>\n"},
        {"off, spaced and in capitals",
         head + "<theme><animateIconify> NO </animateIconify></theme></openbox_config>",
         Effect::scale,
         head + "<theme><animateIconify>no</animateIconify></theme></openbox_config>",
         head + "<theme><animateIconify>yes</animateIconify></theme></openbox_config>"},
        {"on as openbox also spells it",
         head + "<theme><animateIconify>True</animateIconify></theme></openbox_config>",
         Effect::genie,
         head + "<theme><animateIconify>no</animateIconify></theme></openbox_config>",
         head + "<theme><animateIconify>yes</animateIconify></theme></openbox_config>"},
        {"only a comment and another section say it",
         head + "<!-- <theme><animateIconify>no</animateIconify></theme> -->\n<menu><animateIconify>no</animateIconify>"
                "</menu>\n<theme attr=\"x\">\n</theme>\n</openbox_config>",
         Effect::genie,
         head + "<!-- <theme><animateIconify>no</animateIconify></theme> -->\n<menu><animateIconify>no</animateIconify>"
                "</menu>\n<theme attr=\"x\">\n  <animateIconify>no</animateIconify>\n</theme>\n</openbox_config>",
         std::nullopt},
        {"no theme section, a longer tag of the same start",
         head + "<themes/>\n</openbox_config>\n",
         Effect::genie,
         head + "<themes/>\n<theme>\n  <animateIconify>no</animateIconify>\n</theme>\n</openbox_config>\n",
         std::nullopt},
        {"no openbox settings", "not a settings file", Effect::genie, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowManagerMinimizeEffect::openboxEffect(c.settings), c.inForce) << c.name;
        const auto scale = WindowManagerMinimizeEffect::withOpenboxEffect(c.settings, Effect::scale);
        EXPECT_EQ(scale, c.scale) << c.name;
        if (scale) {
            // Reads the written text back, so a value added where the reader wouldn't look, such
            // as inside the comment, would fail here.
            EXPECT_EQ(WindowManagerMinimizeEffect::openboxEffect(*scale), Effect::scale) << c.name;
        }
        if (c.genie) {
            EXPECT_EQ(WindowManagerMinimizeEffect::withOpenboxEffect(c.settings, Effect::genie), c.genie) << c.name;
        }
    }
}

// KWin's magic lamp is the genie effect, its squash (on by default) the scale effect; the
// choice turns one on and the other off and keeps every other line and group.
TEST(WindowManagerMinimizeEffect, KWinsPluginsAreReadAndSetInTheirGroup) {
    // One settings text, the effect read from it, and the full text expected after genie is set.
    struct Case {
        const char* name;
        std::string settings;
        Effect inForce;
        std::string genie;
    };
    // An empty text gets a new group. The text that ends without a newline gets one, then a blank
    // line, before the group is appended. In the third text "magiclampEnabled = true" is rewritten
    // without spaces, and the missing squash key goes in before the blank line, inside its group;
    // the key of the same name under [Windows] keeps its value and has no say in the effect.
    const std::vector<Case> cases{
        {"no file yet", "", Effect::scale, "[Plugins]\nmagiclampEnabled=true\nsquashEnabled=false\n"},
        {"another group only",
         "[Compositing]\nBackend=OpenGL",
         Effect::scale,
         "[Compositing]\nBackend=OpenGL\n\n[Plugins]\nmagiclampEnabled=true\nsquashEnabled=false\n"},
        {"the magic lamp on, a group after",
         "[Plugins]\nblurEnabled=false\nmagiclampEnabled = true\n\n[Windows]\nmagiclampEnabled=false\n",
         Effect::genie,
         "[Plugins]\nblurEnabled=false\nmagiclampEnabled=true\nsquashEnabled=false\n\n[Windows]\n"
         "magiclampEnabled=false\n"},
        {"the magic lamp off",
         "[Plugins]\nmagiclampEnabled=false\nsquashEnabled=true\n",
         Effect::scale,
         "[Plugins]\nmagiclampEnabled=true\nsquashEnabled=false\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowManagerMinimizeEffect::kwinEffect(c.settings), c.inForce) << c.name;
        const std::string genie = WindowManagerMinimizeEffect::withKWinEffect(c.settings, Effect::genie);
        EXPECT_EQ(genie, c.genie) << c.name;
        EXPECT_EQ(WindowManagerMinimizeEffect::kwinEffect(genie), Effect::genie) << c.name;
        // Starts from the genie text rather than the original, so both keys exist already and have
        // to be switched back instead of added.
        const std::string scale = WindowManagerMinimizeEffect::withKWinEffect(genie, Effect::scale);
        EXPECT_EQ(WindowManagerMinimizeEffect::kwinEffect(scale), Effect::scale) << c.name;
        // The effect alone would not prove this: squash counts as on when its key is missing, so
        // the text is searched for the explicit value.
        EXPECT_NE(scale.find("squashEnabled=true"), std::string::npos) << c.name;
    }
}

// The window manager that runs decides which file is read and written and who is told; a
// choice already in force, or another window manager, writes nothing and tells no one.
TEST(WindowManagerMinimizeEffect, TheRunningWindowManagersFileIsSetAndItIsToldOnlyOfAChange) {
    // Removes the folder and both files when the test ends.
    QTemporaryDir folder;
    const std::string rc = folder.filePath("rc.xml").toStdString();
    const std::string kwinrc = folder.filePath("kwinrc").toStdString();
    const std::string openboxSettings = "<openbox_config><theme><animateIconify>yes</animateIconify></theme></openbox_config>";
    std::ofstream(rc) << openboxSettings;
    // Captured by reference, so assigning it changes the running window manager for the one effect
    // object used throughout.
    std::optional<std::string> manager;
    int openboxTold = 0;
    int kwinTold = 0;
    // The openbox path comes from a function that may have none to give; KWin's is a plain path.
    // The file at `kwinrc` is not created here, which the KWin steps below depend on.
    WindowManagerMinimizeEffect effect(WindowManagerMinimizeEffect::Desktop{
        [&] { return manager; }, [&]() -> std::optional<std::string> { return rc; }, kwinrc,
        [&] { ++openboxTold; }, [&] { ++kwinTold; }});

    // No window manager and an unsupported one are treated alike: no current effect, and apply()
    // does nothing. The checks after the loop show that the openbox file is unchanged and that no
    // KWin file has appeared.
    for (const auto& other : {std::optional<std::string>(), std::optional<std::string>("Mutter")}) {
        manager = other;
        EXPECT_EQ(effect.current(), std::nullopt);
        effect.apply(Effect::scale);
    }
    EXPECT_EQ(textOf(rc), openboxSettings);
    EXPECT_FALSE(std::filesystem::exists(kwinrc));

    manager = "Openbox";
    EXPECT_EQ(effect.current(), Effect::genie);
    // The file says "yes", which is genie already, so the counter must stay at zero.
    effect.apply(Effect::genie);
    EXPECT_EQ(openboxTold, 0) << "in force already";
    effect.apply(Effect::scale);
    EXPECT_EQ(effect.current(), Effect::scale);
    EXPECT_EQ(textOf(rc), "<openbox_config><theme><animateIconify>no</animateIconify></theme></openbox_config>");
    EXPECT_EQ(openboxTold, 1);

    // The openbox file now says scale as well, but KWin's answer comes from its missing file,
    // which counts as the default. Applying genie then has to create that file.
    manager = "KWin";
    EXPECT_EQ(effect.current(), Effect::scale) << "KWin's default without a file";
    effect.apply(Effect::genie);
    EXPECT_EQ(effect.current(), Effect::genie);
    EXPECT_EQ(kwinTold, 1);
    // Unchanged since the openbox step: a change for one window manager is not announced to the
    // other.
    EXPECT_EQ(openboxTold, 1);

    // An openbox whose settings file is gone offers nothing.
    std::filesystem::remove(rc);
    manager = "Openbox";
    EXPECT_EQ(effect.current(), std::nullopt);
}

}  // namespace
}  // namespace veskadock
