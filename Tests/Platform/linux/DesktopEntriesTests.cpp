/*
 * Pins how desktop entry files are parsed, given ids, indexed and matched to running applications.
 * The parsing tests pass text straight to the parser, while the fixture tests write real files
 * below a temporary folder, with a user and a system applications directory, and build an index
 * over them. Those files have to exist before the index is built, because one added after it has
 * been read stays unknown by id until a reload. The matching test relies on the same lookup of
 * programs that the last test checks alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <QTemporaryDir>

#include "Platform/linux/DesktopEntries.h"

namespace platform::x11 {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first because an ofstream does not make them. The stream is a
// temporary, so it is flushed and closed when the statement ends and the file can be read by the
// next line of a test.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The mode is set explicitly because a file made by a stream has no execute permission, and
// program lookup passes over files without it.
void writeProgram(const fs::path& path) {
    write(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
}

// Supplies the group header and the type without which the parser returns nothing. The keys should
// end in a newline so that further groups can be appended, as the action tests do.
std::string entry(const std::string& keys) { return "[Desktop Entry]\nType=Application\n" + keys; }

// Googletest builds a new fixture for each test, so each one starts with an empty folder, which is
// deleted along with folder_.
class DesktopEntriesTest : public testing::Test {
protected:
    fs::path root() const { return fs::path(folder_.path().toStdString()); }
    fs::path home() const { return root() / "home/applications"; }
    fs::path system() const { return root() / "system/applications"; }
    // The user's directory comes before the system's, and that order decides which file wins when
    // both hold the same id. The search path holds nothing but the test's own bin folder, so
    // programs installed on the machine cannot change a match.
    DesktopEnvironment environment(std::string locale = {}) const {
        return {{home().string(), system().string()}, {(root() / "bin").string()}, std::move(locale)};
    }

    QTemporaryDir folder_;
};

TEST(DesktopEntry, ParsesTheEntryGroup) {
    // The text mixes the cases the parser must tell apart: spaces around the equals sign, escapes,
    // a translated name, a repeated key and a later group with keys of the same name. The first
    // unlocalized Name of the entry's own group is the one kept.
    const auto parsed = parseDesktopEntry(
        "# a comment\n"
        "[Desktop Entry]\n"
        "Type = Application\n"
        "Name=Text\\sEditor\n"
        "Name[de]=Texteditor\n"
        "Exec=ed\\t%F\n"
        "TryExec=ed\n"
        "Icon=accessories-text-editor\n"
        "StartupWMClass=Ed\n"
        "NoDisplay=true\n"
        "Categories=Utility;TextEditor;\n"
        "MimeType=text/plain;;text/x-csrc\n"
        "Comment=line\\nbreak \\\\ back\\;slash\r\n"
        "Name=Second name is ignored\n"
        "\n"
        "[Desktop Action new]\n"
        "Name=New Window\n"
        "Exec=ed --new\n",
        "C");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "Text Editor");
    EXPECT_EQ(parsed->exec, "ed\t%F");
    EXPECT_EQ(parsed->tryExec, "ed");
    EXPECT_EQ(parsed->icon, "accessories-text-editor");
    EXPECT_EQ(parsed->startupWMClass, "Ed");
    EXPECT_TRUE(parsed->noDisplay);
    EXPECT_FALSE(parsed->hidden);
    // The trailing semicolon adds no empty category, and the empty item between the two semicolons
    // of MimeType is dropped.
    EXPECT_EQ(parsed->categories, (std::vector<std::string>{"Utility", "TextEditor"}));
    EXPECT_EQ(parsed->mimeTypes, (std::vector<std::string>{"text/plain", "text/x-csrc"}));
    // Called directly to show what is left alone: the pair of backslash and semicolon stays as two
    // characters, and a lone backslash at the end is kept, while a doubled one becomes one.
    EXPECT_EQ(unescapeDesktopValue("line\\nbreak \\\\ back\\;slash\\"), "line\nbreak \\ back\\;slash\\");
}

// The actions the Actions key lists, in its order, each from its own group: the localized
// Name, its Exec; one without a group, a Name or an Exec, or listed twice, is left out.
TEST(DesktopEntry, ReadsTheActionsItsActionsKeyLists) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<DesktopAction> actions;
    };
    // Two groups are complete, though only the first has a translation and an icon. The other two
    // each lack one key, a Name or an Exec, so that each omission is tested by itself.
    const std::string groups =
        "[Desktop Action new-document]\nName=New Document\nName[de]=Neues Dokument\nExec=ed --new\nIcon=doc\n"
        "[Desktop Action private]\nName=Private\nExec=ed --private %F\n"
        "[Desktop Action nameless]\nExec=ed --x\n"
        "[Desktop Action idle]\nName=Idle\n";
    const std::vector<Case> cases{
        {"in the key's order",
         entry("Name=Ed\nExec=ed\nActions=private;new-document;\n") + groups,
         {{"private", "Private", "ed --private %F", ""}, {"new-document", "Neues Dokument", "ed --new", "doc"}}},
        {"incomplete, missing and repeated ones are left out",
         entry("Name=Ed\nExec=ed\nActions=nameless;idle;unknown;private;private\n") + groups,
         {{"private", "Private", "ed --private %F", ""}}},
        {"groups the key does not list are no actions", entry("Name=Ed\nExec=ed\n") + groups, {}},
        {"an application started on the bus keeps an action without an Exec",
         entry("Name=Ed\nExec=ed\nDBusActivatable=true\nActions=nameless;idle\n") + groups,
         {{"idle", "Idle", "", ""}}},
        {"a group before the entry's own counts too",
         "[Desktop Action private]\nName=Private\nExec=ed -p\n" + entry("Name=Ed\nExec=ed\nActions=private\n"),
         {{"private", "Private", "ed -p", ""}}},
    };
    for (const Case& c : cases) {
        // The German locale makes the first group yield "Neues Dokument", while the group without
        // a translation falls back to its plain "Private".
        const auto parsed = parseDesktopEntry(c.text, "de_DE.UTF-8");
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->actions, c.actions) << c.name;
        // Guards against an action's Exec replacing the entry's own, above all in the last row,
        // where the action group is read first.
        EXPECT_EQ(parsed->exec, "ed") << c.name;
    }
}

// The encoding is ignored and the lookup goes from specific to general: zh_CN has its own name,
// zh_TW falls back to zh, and pt_PT ends at the plain name because pt_BR is another country's. The
// @latin modifier selects sr@latin even though the locale also names a country. The empty German
// name counts as absent, so German users see "Editor".
TEST(DesktopEntry, PicksTheNameOfTheUsersLanguage) {
    const std::string text = entry(
        "Name=Editor\nName[sr]=Uređivač sr\nName[sr@latin]=Uredjivac\nName[zh]=编辑器\nName[zh_CN]=文本编辑器\n"
        "Name[pt_BR]=Editor BR\nName[de]=\n");
    const std::map<std::string, std::string> cases = {
        {"zh_CN.UTF-8", "文本编辑器"}, {"zh_TW.UTF-8", "编辑器"}, {"sr_RS.UTF-8@latin", "Uredjivac"},
        {"sr_RS", "Uređivač sr"},      {"pt_PT", "Editor"},       {"pt_BR.UTF-8", "Editor BR"},
        {"de_DE.UTF-8", "Editor"},     {"C", "Editor"},           {"", "Editor"},
    };
    for (const auto& [locale, name] : cases) EXPECT_EQ(parseDesktopEntry(text, locale)->name, name) << locale;
}

// Nothing is returned for another type, a missing type, keys that stand before any group, or a
// file that has only some other group.
TEST(DesktopEntry, IsOnlyAnApplicationEntry) {
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", ""));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=No type\n", ""));
    EXPECT_FALSE(parseDesktopEntry("Type=Application\nName=No group\n", ""));
    EXPECT_FALSE(parseDesktopEntry("[Other]\nType=Application\n", ""));
    // A hidden file of any type still hides its id.
    const auto hidden = parseDesktopEntry("[Desktop Entry]\nType=Link\nHidden=true\n", "");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}

// Folders below the applications directory are joined with hyphens, and a trailing slash on the
// directory makes no difference. The directory must match as whole path components: applicationsX
// shares the leading text but is a different folder.
TEST(DesktopFileId, IsThePathBelowTheApplicationsFolder) {
    EXPECT_EQ(desktopFileId("/usr/share/applications", "/usr/share/applications/ed.desktop"), "ed.desktop");
    EXPECT_EQ(desktopFileId("/usr/share/applications/", "/usr/share/applications/kde4/org/ed.desktop"),
              "kde4-org-ed.desktop");
    EXPECT_EQ(desktopFileId("/usr/share/applications", "/usr/share/applicationsX/ed.desktop"), std::nullopt);
    EXPECT_EQ(desktopFileId("/usr/share/applications", "/opt/ed.desktop"), std::nullopt);
}

TEST(DesktopEnvironment, FollowsTheXdgVariablesAndTheirDefaults) {
    std::map<std::string, std::string> variables = {
        {"HOME", "/home/u"}, {"PATH", "/usr/bin::/bin"}, {"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}};
    // Captures the map by reference, so the edits further down take effect at the next
    // fromEnvironment call. An absent variable is reported as nullopt, which is distinct from an
    // empty one.
    auto read = [&](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
    auto environment = DesktopEnvironment::fromEnvironment(read);
    EXPECT_EQ(environment.applicationDirectories,
              (std::vector<std::string>{"/home/u/.local/share/applications", "/usr/local/share/applications",
                                        "/usr/share/applications"}));
    // The empty element between the two colons of PATH is dropped; the locale below shows
    // LC_MESSAGES taking precedence over LANG.
    EXPECT_EQ(environment.executableSearchPath, (std::vector<std::string>{"/usr/bin", "/bin"}));
    EXPECT_EQ(environment.locale, "zh_CN.UTF-8");

    variables["XDG_DATA_HOME"] = "/data/";
    // The relative element is skipped while its neighbours keep their order. The trailing slash of
    // the data home above does not end up doubled in the result.
    variables["XDG_DATA_DIRS"] = "/one:relative/ignored:/two";
    environment = DesktopEnvironment::fromEnvironment(read);
    EXPECT_EQ(environment.applicationDirectories,
              (std::vector<std::string>{"/data/applications", "/one/applications", "/two/applications"}));
    // A relative data home is treated as if it were unset, so the default below HOME returns.
    variables["XDG_DATA_HOME"] = "relative";
    EXPECT_EQ(DesktopEnvironment::fromEnvironment(read).applicationDirectories.front(),
              "/home/u/.local/share/applications");
}

TEST_F(DesktopEntriesTest, IndexesNestedFoldersAndTheFirstFileOfAnIdWins) {
    write(system() / "org/example/viewer.desktop", entry("Name=Viewer\nExec=viewer\n"));
    write(system() / "editor.desktop", entry("Name=System editor\nExec=editor\n"));
    write(home() / "editor.desktop", entry("Name=Own editor\nExec=editor --mine\n"));
    // Hidden in the user's folder: the system's file of that id is hidden too.
    write(home() / "player.desktop", "[Desktop Entry]\nHidden=true\n");
    write(system() / "player.desktop", entry("Name=Player\nExec=player\n"));
    write(system() / "site.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    write(system() / "notes.txt", entry("Name=Not an entry\nExec=notes\n"));

    DesktopEntries entries(environment());
    std::map<std::string, std::string> names;
    // Keyed by id, so if the system's editor were also listed after the user's, it would overwrite
    // the name and fail the comparison.
    for (const auto& each : entries.entries()) names[each.id] = each.name;
    // Of the files written, the link type, the hidden player and the .txt file are left out,
    // although the last has valid entry text.
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"editor.desktop", "Own editor"},
                                                         {"org-example-viewer.desktop", "Viewer"}}));
    const auto editor = entries.byId("editor.desktop");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->path, (home() / "editor.desktop").string());
    EXPECT_EQ(editor->exec, "editor --mine");
    EXPECT_FALSE(entries.byId("player.desktop"));

    // A file outside the index is read on its own.
    EXPECT_EQ(entries.byPath((system() / "editor.desktop").string())->name, "System editor");
    // The id still comes from the path below a known applications directory, even though the index
    // holds the user's file under that id.
    EXPECT_EQ(entries.byPath((system() / "editor.desktop").string())->id, "editor.desktop");
    write(root() / "elsewhere/tool.desktop", entry("Name=Tool\nExec=tool\n"));
    // Below none of the applications directories, the bare file name serves as the id.
    EXPECT_EQ(entries.byPath((root() / "elsewhere/tool.desktop").string())->id, "tool.desktop");
    EXPECT_FALSE(entries.byPath((home() / "player.desktop").string()));
    EXPECT_FALSE(entries.byPath((system() / "site.desktop").string()));

    // Written after the index was read, so the lookup by id misses it until reload.
    write(home() / "late.desktop", entry("Name=Late\nExec=late\n"));
    EXPECT_FALSE(entries.byId("late.desktop"));
    entries.reload();
    EXPECT_TRUE(entries.byId("late.desktop"));
}

// The entries overlap on purpose, so that a window's traits often point at several of them and the
// result shows which rule ran first.
TEST_F(DesktopEntriesTest, MatchesTheNamedEntryThenClassThenIdThenExecutable) {
    writeProgram(root() / "bin/prog-a");
    writeProgram(root() / "real/prog-c");
    // The entry below names the link while the traits carry the real file, so a match requires
    // following the link.
    fs::create_symlink(root() / "real/prog-c", root() / "bin/prog-c-link");
    write(system() / "a.desktop", entry("Name=A\nStartupWMClass=Alpha\nExec=prog-a\n"));
    // Its program does not exist, which leaves only the class or the id to find this entry by.
    write(system() / "b.desktop", entry("Name=B\nStartupWMClass=beta-instance\nExec=missing-program\n"));
    write(system() / "c.desktop", entry("Name=C\nExec=prog-c-link %U\n"));
    write(system() / "gamma.desktop", entry("Name=Plain gamma\nExec=gamma\n"));
    // Shares its last component with gamma.desktop: the class "Gamma" picks gamma.desktop, a whole
    // id when case is ignored, over this entry, where it is just the last part.
    write(system() / "org.example.Gamma.desktop", entry("Name=Gamma\nExec=gamma\n"));
    // Named the reverse-DNS way, with no StartupWMClass, sharing a's program.
    write(system() / "org.xfce.mousepad.desktop", entry("Name=Mousepad\nExec=prog-a %U\n"));
    write(system() / "org.kde.dolphin.desktop", entry("Name=Dolphin\nExec=dolphin\n"));
    DesktopEntries entries(environment());

    // Resolved in full because the lookup of an Exec also yields canonical paths, and the
    // temporary folder may itself lie behind a link.
    const std::string progA = fs::canonical(root() / "bin/prog-a").string();
    const std::string progC = fs::canonical(root() / "real/prog-c").string();
    const std::string dolphinPath = (system() / "org.kde.dolphin.desktop").string();
    struct Case {
        // Filled by position, in the order the failure message prints them; rows with three values
        // leave the two application ids at their defaults.
        ApplicationTraits traits;
        std::optional<std::string> id;
    };
    // Each group of rows sets a stronger trait against weaker ones. With class "Alpha", instance
    // "beta-instance" and C's program, the three point at a, b and c, and the class wins. Case
    // matters for the ids the windows name and for StartupWMClass, but not for ids compared with
    // the class or instance.
    const std::vector<Case> cases = {
        // What the windows name comes first, exactly, GTK before KDE.
        {{"mousepad", "mousepad", progA, "org.xfce.mousepad", ""}, "org.xfce.mousepad.desktop"},
        {{"Alpha", "alpha", progA, "org.kde.dolphin", ""}, "org.kde.dolphin.desktop"},
        {{"", "", "", "org.xfce.mousepad", "org.kde.dolphin"}, "org.xfce.mousepad.desktop"},
        {{"", "", "", "", "org.kde.dolphin"}, "org.kde.dolphin.desktop"},
        {{"", "", "", "", "org.kde.dolphin.desktop"}, "org.kde.dolphin.desktop"},
        {{"", "", "", "", dolphinPath}, "org.kde.dolphin.desktop"},
        {{"", "", "", "ORG.XFCE.MOUSEPAD", ""}, std::nullopt},
        // A name no entry has leaves the rest to decide.
        {{"Alpha", "alpha", "", "org.example.Unknown", "org.example.unknown"}, "a.desktop"},
        // StartupWMClass, class before instance, exactly.
        {{"Alpha", "alpha", ""}, "a.desktop"},
        {{"Alpha", "beta-instance", progC}, "a.desktop"},
        {{"Beta", "beta-instance", progC}, "b.desktop"},
        {{"Beta-Instance", "", ""}, std::nullopt},
        // The id, ignoring case, before the executable.
        {{"org.example.Gamma", "gamma", progC}, "org.example.Gamma.desktop"},
        {{"ORG.EXAMPLE.GAMMA", "x", "/usr/bin/unrelated"}, "org.example.Gamma.desktop"},
        {{"Unknown", "org.example.gamma", ""}, "org.example.Gamma.desktop"},
        {{"B", "", ""}, "b.desktop"},
        // The id's last reverse-DNS component, in any case, after whole ids.
        {{"mousepad", "mousepad", progA}, "org.xfce.mousepad.desktop"},
        {{"Mousepad", "", ""}, "org.xfce.mousepad.desktop"},
        {{"Other", "DOLPHIN", ""}, "org.kde.dolphin.desktop"},
        {{"Gamma", "", ""}, "gamma.desktop"},
        {{"xfce", "org", ""}, std::nullopt},
        // Last, the executable, through PATH and links; the first entry of a shared one.
        {{"Other", "other", progC}, "c.desktop"},
        {{"Other", "other", progA}, "a.desktop"},
        {{"Nothing", "nothing", "/usr/bin/nothing"}, std::nullopt},
        {{"", "", ""}, std::nullopt},
    };
    for (const auto& each : cases) {
        const auto found = entries.match(each.traits);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, each.id)
            << each.traits.className << " / " << each.traits.instanceName << " / " << each.traits.executable << " / "
            << each.traits.gtkApplicationId << " / " << each.traits.kdeDesktopFile;
    }
}

TEST_F(DesktopEntriesTest, ResolvesProgramsThroughTheSearchPath) {
    writeProgram(root() / "bin/tool");
    // Written without the execute permission, so the search must pass over it although the name
    // fits.
    write(root() / "bin/plain", "not executable\n");
    // The first folder does not exist, and the search has to go on to the second.
    const std::vector<std::string> search{(root() / "missing").string(), (root() / "bin").string()};
    EXPECT_EQ(resolveProgram("tool", search), fs::canonical(root() / "bin/tool").string());
    // A path with a slash is used as it is, so it resolves with an empty search list.
    EXPECT_EQ(resolveProgram((root() / "bin/tool").string(), {}), fs::canonical(root() / "bin/tool").string());
    EXPECT_EQ(resolveProgram("plain", search), std::nullopt);
    // The name fits a directory here, which is not accepted as a program even though directories
    // carry execute permission.
    EXPECT_EQ(resolveProgram("bin", {root().string()}), std::nullopt);
    EXPECT_EQ(resolveProgram("", search), std::nullopt);
}

}  // namespace
}  // namespace platform::x11
