/*
 * Checks icon and file manager lookup against small desktop trees built in temporary folders. The
 * fixture writes a theme, application entries, a handler list and user folders, then points an
 * environment at them; a test may change that environment before it builds its FreedesktopIcons.
 * The table tests build a fresh tree for each case and call the choosing functions directly.
 * Pictures are solid colours, so the colour of one pixel tells which file a lookup ended at.
 */
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/IconThemeLookup.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

namespace platform::x11 {
namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends and code
// under test can read it at once. The text goes out by its length in binary mode, which keeps a
// NUL inside it. An existing file is replaced.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The assertion returns from this helper only, not from its caller; a failed save marks the test
// as failed but lets the setup go on.
void writePng(const std::filesystem::path& path, QColor color, int side = 48) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// A small icon theme and application entries under a temporary data folder, never the
// machine's own.
class FreedesktopIconsTest : public testing::Test {
protected:
    // Tests build FreedesktopIcons themselves after this has run, so they can still add themes or
    // change the environment first.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        root_ = folder_.path().toStdString();
        const auto theme = root_ / "data/icons/FixtureTheme";
        write(theme / "index.theme",
              "[Icon Theme]\nName=Fixture\nDirectories=48x48/apps,48x48/places,48x48/mimetypes,scalable/apps\n\n"
              "[48x48/apps]\nSize=48\nType=Fixed\n\n[48x48/places]\nSize=48\nType=Fixed\n\n"
              "[48x48/mimetypes]\nSize=48\nType=Fixed\n\n"
              "[scalable/apps]\nSize=48\nMinSize=16\nMaxSize=512\nType=Scalable\n");
        // Each picture of the theme has a colour of its own, so a test can tell a wrong file from
        // the right one: red for the editor, blue for the empty trash, yellow for the full one.
        writePng(theme / "48x48/apps/fixture-editor.png", Qt::red);
        writePng(theme / "48x48/apps/fixture-files.png", Qt::green);
        // As many applications ship their only icon: one SVG, drawn at any size.
        write(theme / "scalable/apps/fixture-vector.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
              "<rect x=\"4\" y=\"4\" width=\"40\" height=\"40\" fill=\"#ff8000\"/></svg>\n");
        writePng(theme / "48x48/places/user-trash.png", Qt::blue);
        writePng(theme / "48x48/places/user-trash-full.png", Qt::yellow);
        writePng(theme / "48x48/places/folder-documents.png", Qt::cyan);
        writePng(theme / "48x48/mimetypes/text-plain.png", Qt::magenta);
        // Kept outside the theme and larger than the 32 pixels asked for later, so the decoding
        // has to reduce it.
        writePng(root_ / "own/editor-logo.png", Qt::darkRed, 64);
        write(root_ / "data/applications/fixture-editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=fixture-editor\n");
        // Lies one folder below the applications folder, which makes its id
        // "org-example-Files.desktop": the folder separator turns into a dash. The handler list
        // below names it by that id.
        write(root_ / "data/applications/org/example-Files.desktop",
              "[Desktop Entry]\nType=Application\nName=Files\nExec=files\nIcon=fixture-files\n");
        write(root_ / "data/applications/absolute.desktop",
              "[Desktop Entry]\nType=Application\nName=Own\nExec=own\nIcon=" +
                  (root_ / "own/editor-logo.png").string() + "\n");
        write(root_ / "config/mimeapps.list", "[Default Applications]\ninode/directory=org-example-Files.desktop;\n");
        // The documents folder gets a name unlike its purpose, so only this setting can link
        // "Papers" to the documents icon. The music entry comes down to the home folder itself.
        write(root_ / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"$HOME/\"\n");
        std::filesystem::create_directories(root_ / "home/Papers");
        write(root_ / "home/notes.txt", "text");

        environment_.home = (root_ / "home").string();
        // This folder is not created here, so every test starts without a trash; the trash test
        // writes into it later.
        environment_.dataHome = (root_ / "datahome").string();
        environment_.dataDirs = {(root_ / "data").string()};
        environment_.configHome = (root_ / "config").string();
        environment_.themeName = "FixtureTheme";
    }

    // Owns the whole tree and deletes it when the fixture is destroyed. The paths in the other two
    // members point into it and are of use only while it lives.
    QTemporaryDir folder_;
    std::filesystem::path root_;
    IconEnvironment environment_;
};

TEST_F(FreedesktopIconsTest, ApplicationEntriesTakeTheirIconValue) {
    FreedesktopIcons icons(environment_);
    // The source has two parts, a file and a theme name. Here the file part stays empty and the
    // name is passed on as written in the entry.
    EXPECT_EQ(icons.sourceForFile((root_ / "data/applications/fixture-editor.desktop").string()),
              (IconSource{{}, "fixture-editor"}));
    // An absolute Icon= is a file to decode, not a theme name.
    const auto own = icons.sourceForFile((root_ / "data/applications/absolute.desktop").string());
    EXPECT_EQ(own.file, (root_ / "own/editor-logo.png").string());
    const QImage decoded = icons.decodeFile(own.file, 32, {});
    // Stops the test before a pixel of a null image is read. The 64 pixel logo comes back at 32,
    // and (16, 16) is its middle.
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(32, 32));
    EXPECT_EQ(QColor(decoded.pixel(16, 16)), QColor(Qt::darkRed));
}

TEST_F(FreedesktopIconsTest, ThemedIconsComeFromTheFixtureTheme) {
    FreedesktopIcons icons(environment_);
    const QImage editor = icons.renderThemed("fixture-editor", 48);
    // The size is asserted, not just expected, because the pixel read below needs a picture that
    // reaches to (24, 24).
    ASSERT_EQ(editor.size(), QSize(48, 48));
    EXPECT_EQ(QColor(editor.pixel(24, 24)), QColor(Qt::red));
    EXPECT_TRUE(icons.renderThemed("no-such-icon-anywhere", 48).isNull());
}

// An icon the theme has only as SVG is drawn, at every size asked, not left blank.
TEST_F(FreedesktopIconsTest, ThemedIconsDrawnFromSvgAreNotBlank) {
    FreedesktopIcons icons(environment_);
    // The shape covers 4 to 44 of a 48 unit box, so the centre is orange at each size and the
    // corner lies in the margin. At 512 pixels that margin is about 42 pixels wide.
    for (const int side : {48, 128, 512}) {
        const QImage vector = icons.renderThemed("fixture-vector", side);
        ASSERT_EQ(vector.size(), QSize(side, side)) << side;
        EXPECT_EQ(QColor(vector.pixel(side / 2, side / 2)), QColor(0xff, 0x80, 0x00)) << side;
        EXPECT_EQ(qAlpha(vector.pixel(0, 0)), 0) << "the margin stays clear at " << side;
    }
}

TEST_F(FreedesktopIconsTest, FilesTakeTheirTypesIconAndSpecialFoldersTheirOwn) {
    FreedesktopIcons icons(environment_);
    // These checks compare names only and render nothing. The text file is known by its type, the
    // folder by the user's folder settings, and the home folder by the environment's home path.
    EXPECT_EQ(icons.sourceForFile((root_ / "home/notes.txt").string()).themeName, "text-plain");
    EXPECT_EQ(icons.sourceForFile((root_ / "home/Papers").string()).themeName, "folder-documents");
    EXPECT_EQ(icons.sourceForFile((root_ / "home").string()).themeName, "user-home");
    // A special folder set to the home folder is unused, not the home folder's icon.
    EXPECT_NE(icons.sourceForFile((root_ / "home").string()).themeName, "folder-music");
}

TEST_F(FreedesktopIconsTest, TrashFollowsTheFreedesktopTrashFolder) {
    FreedesktopIcons icons(environment_);
    // One object answers before and after the file is written, so the answer has to follow the
    // folder's present contents and may not be kept from the first call.
    EXPECT_FALSE(icons.trashHasItems());
    write(root_ / "datahome/Trash/files/old.txt", "x");
    EXPECT_TRUE(icons.trashHasItems());
    // The picture follows the argument alone: with an item still in the folder, passing false
    // gives the empty trash. Callers have to ask for the state first and hand it over.
    EXPECT_EQ(icons.trash(true).themeName, "user-trash-full");
    EXPECT_EQ(icons.trash(false).themeName, "user-trash");
}

TEST_F(FreedesktopIconsTest, FileManagerIsTheFolderHandlersIcon) {
    FreedesktopIcons icons(environment_);
    // Goes from the folder type in the list to the id, from there to the entry in the subfolder,
    // and on to that entry's Icon value.
    EXPECT_EQ(icons.fileManager().themeName, "fixture-files");
    // With the list gone, nothing in the fixture names a folder handler, as it holds no cache of
    // types either. The same object then has to give the generic name, so the handler may not be
    // remembered from the call above.
    std::filesystem::remove(root_ / "config/mimeapps.list");
    EXPECT_EQ(icons.fileManager().themeName, "system-file-manager");
}

// The theme is the desktop's: the platform theme's, else GTK's settings, else what the
// `default` theme inherits; Qt's own "hicolor" names no choice.
TEST(IconThemeChoice, FollowsTheDesktopsSettingsInTheirPrecedence) {
    // One desktop setup: the name the platform theme reports, the settings files present, and the
    // theme that has to be chosen. The first field labels a failure.
    struct Case {
        const char* what;
        std::string platformTheme;
        std::map<std::string, std::string> files;  // text by path below the root
        std::string theme;
    };
    const std::string gtkUser = "config/gtk-3.0/settings.ini";
    const std::string gtkSystem = "system/gtk-3.0/settings.ini";
    const std::string inherits = "data/icons/default/index.theme";
    // Some values also test the reading itself: quotes and the spaces around "=" are taken off
    // "Papirus", and " Adwaita ,hicolor" gives its first parent without spaces. Where two sources
    // are set they name different themes, so a wrong order shows up in the result.
    const Case cases[] = {
        {"nothing set", "", {}, "hicolor"},
        {"the platform theme's", "Breeze", {{gtkUser, "[Settings]\ngtk-icon-theme-name=Adwaita\n"}}, "Breeze"},
        {"Qt's own fallback is no choice",
         "hicolor",
         {{gtkUser, "[Settings]\ngtk-icon-theme-name=Adwaita\n"}},
         "Adwaita"},
        {"the user's GTK settings before the system's",
         "",
         {{gtkUser, "[Settings]\ngtk-icon-theme-name = \"Papirus\"\n"},
          {gtkSystem, "[Settings]\ngtk-icon-theme-name=Adwaita\n"}},
         "Papirus"},
        {"the system's GTK settings", "", {{gtkSystem, "[Settings]\ngtk-icon-theme-name=Adwaita\n"}}, "Adwaita"},
        {"another group's key is not read",
         "",
         {{gtkUser, "[Other]\ngtk-icon-theme-name=Papirus\n[Settings]\ngtk-theme-name=Adwaita\n"}},
         "hicolor"},
        {"an empty name is none",
         "",
         {{gtkUser, "[Settings]\ngtk-icon-theme-name=\n"}, {inherits, "[Icon Theme]\nInherits=Adwaita\n"}},
         "Adwaita"},
        {"the default theme's first parent",
         "",
         {{inherits, "[Icon Theme]\nName=Default\nInherits= Adwaita ,hicolor\n"}},
         "Adwaita"},
        {"the user's default theme before the system's",
         "",
         {{"home/.icons/default/index.theme", "[Icon Theme]\nInherits=Yaru\n"},
          {inherits, "[Icon Theme]\nInherits=Adwaita\n"}},
         "Yaru"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's settings from answering for the next. It is
        // deleted at the end of the pass, after the choice has been made.
        QTemporaryDir folder;
        const std::filesystem::path root = folder.path().toStdString();
        for (const auto& [where, text] : c.files) write(root / where, text);
        IconEnvironment environment;
        environment.home = (root / "home").string();
        environment.dataHome = (root / "datahome").string();
        environment.dataDirs = {(root / "data").string()};
        environment.configHome = (root / "config").string();
        // The system's configuration stands in a list of its own, apart from the user's folder,
        // which is what lets the cases set one against the other.
        environment.configDirs = {(root / "system").string()};
        environment.platformTheme = c.platformTheme;
        EXPECT_EQ(chooseIconTheme(environment), c.theme) << c.what;
    }
}

// A theme that has only the symbolic form of an icon, as the desktop's own Adwaita has
// for the Trash: the symbolic one is drawn and marked, not left blank.
TEST_F(FreedesktopIconsTest, ASymbolicIconStandsInForAMissingFullColourOne) {
    const auto theme = root_ / "data/icons/SymbolicTheme";
    // The parent has a full-colour "user-trash" but no "system-file-manager" in any form. The two
    // names therefore part ways: the first is found in the parent, the second has only its
    // symbolic form here.
    write(theme / "index.theme",
          "[Icon Theme]\nName=Symbolic\nInherits=FixtureTheme\nDirectories=scalable/places\n\n"
          "[scalable/places]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (const char* name : {"user-trash-symbolic", "system-file-manager-symbolic"})
        write(theme / "scalable/places" / (std::string(name) + ".svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
              "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#2e3436\"/></svg>\n");
    // Has to come before the object is built, which is given the environment in its constructor.
    environment_.themeName = "SymbolicTheme";
    FreedesktopIcons icons(environment_);
    const QImage manager = icons.renderThemed("system-file-manager", 64);
    ASSERT_EQ(manager.size(), QSize(64, 64));
    EXPECT_TRUE(isSymbolic(manager));
    // The square spans 2 to 14 of 16 units, thus 8 to 56 of 64 pixels: (32, 32) lies inside it and
    // (1, 1) outside.
    EXPECT_GT(qAlpha(manager.pixel(32, 32)), 200) << "the shape is drawn";
    EXPECT_EQ(qAlpha(manager.pixel(1, 1)), 0) << "around it stays clear";
    // A full-colour icon of a parent theme wins over the symbolic one.
    const QImage trash = icons.renderThemed("user-trash", 48);
    ASSERT_FALSE(trash.isNull());
    EXPECT_FALSE(isSymbolic(trash));
    // Blue is the parent theme's trash picture, which shows that the parents are searched for the
    // plain name before this theme's symbolic form is taken.
    EXPECT_EQ(QColor(trash.pixel(24, 24)), QColor(Qt::blue));
    EXPECT_TRUE(icons.renderThemed("no-such-icon-anywhere", 48).isNull());
}

TEST(FreedesktopIconRules, ReadsUserDirsAndHandlers) {
    // "$HOME" is replaced by the second argument and a closing slash is cut, so "/srv/v/" gives
    // "/srv/v". The comment line and the key that is no folder setting leave no trace in the map.
    const auto dirs =
        parseUserDirs("# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\nXDG_VIDEOS_DIR=\"/srv/v/\"\nBAD=x\n", "/h");
    EXPECT_EQ(dirs,
              (std::map<std::string, std::string>{{"XDG_DOWNLOAD_DIR", "/h/Down"}, {"XDG_VIDEOS_DIR", "/srv/v"}}));
    // Handlers come from the default group alone, so "a.desktop" is left out though it stands
    // first. The blank item before the first semicolon is skipped, and the order of the rest is
    // kept.
    EXPECT_EQ(defaultHandlers("[Added Associations]\ninode/directory=a.desktop\n[Default Applications]\n"
                              "inode/directory= ;b.desktop;c.desktop\n",
                              "inode/directory"),
              (std::vector<std::string>{"b.desktop", "c.desktop"}));
    // A type that the list does not mention gives an empty list.
    EXPECT_EQ(defaultHandlers("[Default Applications]\ntext/plain=a.desktop\n", "inode/directory"),
              std::vector<std::string>{});
}

// Where the desktop's file manager is read from: mimeapps.list files of the user's and the
// system's configuration and beside the entries, each naming handlers that may not be
// installed, then the associations the lists add, then the caches of what the entries
// declare (a stock desktop names no default for folders).
TEST(DefaultFileManager, IsTheFirstInstalledHandlerOfTheListsInTheirPrecedence) {
    const std::string files = "[Default Applications]\ninode/directory=files.desktop\n";
    // The key of a list also picks its file name: "config" stands for config/mimeapps.list,
    // "lxde:config" for config/lxde-mimeapps.list, and "cache:data/applications" for the
    // mimeinfo.cache in that folder. No id means that no file manager may be found.
    struct Case {
        const char* what;
        std::map<std::string, std::string> lists;  // mimeapps.list text by its folder
        std::optional<std::string> id;
    };
    // Two cases guard against ids that come close to a real file. The 300 character name is longer
    // than common file systems allow, so looking for it can fail with an error and must not end
    // the search. The id with a NUL would read as "files.desktop" if it were cut there, and that
    // entry is installed.
    const Case cases[] = {
        {"none named", {{"config", "[Default Applications]\ntext/plain=files.desktop\n"}}, std::nullopt},
        {"no default: the first installed association added",
         {{"config", "[Added Associations]\ninode/directory=gone.desktop;files.desktop\n"}},
         "files.desktop"},
        {"a default anywhere before any association",
         {{"config", "[Added Associations]\ninode/directory=files.desktop\n"},
          {"data/applications", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}},
         "org-example-Browser.desktop"},
        {"no list: the entries' cache",
         {{"cache:data/applications", "[MIME Cache]\ninode/directory=files.desktop;\n"}},
         "files.desktop"},
        {"the user's cache before the system's",
         {{"cache:datahome/applications", "[MIME Cache]\ninode/directory=org-example-Browser.desktop;\n"},
          {"cache:data/applications", "[MIME Cache]\ninode/directory=files.desktop;\n"}},
         "org-example-Browser.desktop"},
        {"a removed association is passed over",
         {{"config", "[Removed Associations]\ninode/directory=org-example-Browser.desktop\n"},
          {"cache:data/applications", "[MIME Cache]\ninode/directory=org-example-Browser.desktop;files.desktop;\n"}},
         "files.desktop"},
        {"a removal holds for the lists after it only",
         {{"config", "[Added Associations]\ninode/directory=org-example-Browser.desktop\n"},
          {"system", "[Removed Associations]\ninode/directory=org-example-Browser.desktop\n"}},
         "org-example-Browser.desktop"},
        {"another type's cache line",
         {{"cache:data/applications", "[MIME Cache]\ntext/plain=files.desktop;\n"}},
         std::nullopt},
        {"the user's", {{"config", files}}, "files.desktop"},
        {"the first installed of one line",
         {{"config", "[Default Applications]\ninode/directory=gone.desktop;org-example-Browser.desktop;\n"}},
         "org-example-Browser.desktop"},
        {"the user's before the system's",
         {{"config", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}, {"system", files}},
         "org-example-Browser.desktop"},
        {"the system's where the user's names none installed",
         {{"config", "[Default Applications]\ninode/directory=gone.desktop\n"}, {"system", files}},
         "files.desktop"},
        {"beside the entries, last", {{"data/applications", files}}, "files.desktop"},
        {"the current desktop's list before the common one of its folder",
         {{"config", files}, {"lxde:config", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}},
         "org-example-Browser.desktop"},
        {"the desktops in their order",
         {{"gnome:config", files}, {"lxde:config", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}},
         "org-example-Browser.desktop"},
        {"the common list of a folder before a desktop's list of a later folder",
         {{"config", files}, {"lxde:system", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}},
         "files.desktop"},
        {"another desktop's list is passed over",
         {{"kde:config", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"},
          {"data/applications", files}},
         "files.desktop"},
        {"beside the entries too", {{"lxde:data/applications", files}}, "files.desktop"},
        {"a name too long for a file is passed over",
         {{"config", "[Default Applications]\ninode/directory=" + std::string(300, 'n') + ".desktop;files.desktop\n"}},
         "files.desktop"},
        {"an id holds no NUL",
         {{"config", std::string("[Default Applications]\ninode/directory=files.desktop") + '\0' + "x\n"}},
         std::nullopt},
        {"an id is no path",
         {{"config", "[Default Applications]\ninode/directory=../applications/org/example-Browser.desktop\n"}},
         std::nullopt},
        {"the configuration before the entries' folders",
         {{"data/applications", files},
          {"system", "[Default Applications]\ninode/directory=org-example-Browser.desktop\n"}},
         "org-example-Browser.desktop"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const std::filesystem::path root = folder.path().toStdString();
        // Both entries exist in every case, while "gone.desktop" is never written and so stands
        // for a handler that is not installed.
        write(root / "data/applications/files.desktop", "[Desktop Entry]\nType=Application\nName=Files\nExec=f\n");
        write(root / "data/applications/org/example-Browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=b\n");
        for (const auto& [where, text] : c.lists) {
            const std::string place = where;
            // The cache prefix is tested first because it holds a colon too; the next branch would
            // otherwise take "cache" for the name of a desktop.
            if (place.starts_with("cache:"))
                write(root / place.substr(6) / "mimeinfo.cache", text);
            else if (const auto colon = place.find(':'); colon != std::string::npos)
                write(root / place.substr(colon + 1) / (place.substr(0, colon) + "-mimeapps.list"), text);
            else
                write(root / place / "mimeapps.list", text);
        }
        XdgBaseDirectories folders;
        folders.configHome = (root / "config").string();
        folders.configDirs = {(root / "system").string()};
        folders.dataHome = (root / "datahome").string();
        folders.dataDirs = {(root / "data").string()};
        // The order counts: a list for "lxde" goes before one for "gnome". The "kde" list of one
        // case belongs to neither and has to be ignored.
        folders.desktops = {"lxde", "gnome"};
        std::optional<DefaultApplication> wanted;
        // The result carries the id together with the full path of its entry, so the expected path
        // is worked out from the id. The browser's dash after "org" stands for a subfolder, the
        // one after "files" does not occur.
        if (c.id)
            wanted = DefaultApplication{
                *c.id, (root / (*c.id == "files.desktop" ? "data/applications/files.desktop"
                                                         : "data/applications/org/example-Browser.desktop"))
                           .string()};
        EXPECT_EQ(defaultFileManager(folders), wanted) << c.what;
    }
}

// Where the lookup finds an icon: the folder of the size asked, else the nearest larger
// one, else the nearest smaller; the theme before its parents, hicolor and the pixmaps.
TEST(IconThemeLookupRules, FindsTheBestFittingFileAlongTheThemes) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const auto icons = root / "icons";
    // Names Parent as its parent while Parent names Child, so a search that does not remember the
    // themes it has visited would go round for ever. It also lists "absent/apps", a folder that
    // does not exist on disk and has to be passed over.
    write(icons / "Child/index.theme",
          "[Icon Theme]\nInherits=Parent\nDirectories=48x48/apps,512x512/apps,scalable/apps,absent/apps\n\n"
          "[48x48/apps]\nSize=48\nType=Fixed\n\n[512x512/apps]\nSize=512\nType=Fixed\n\n"
          "[scalable/apps]\nSize=16\nMinSize=8\nMaxSize=32\nType=Scalable\n\n[absent/apps]\nSize=64\n");
    // The pixels served are size times scale, here 32 times 2, thus 64.
    write(icons / "Parent/index.theme",
          "[Icon Theme]\nInherits=Child\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=32\nScale=2\nType=Fixed\n");
    write(icons / "hicolor/index.theme", "[Icon Theme]\nDirectories=128x128/apps\n\n[128x128/apps]\nSize=128\n");
    // The contents are no pictures at all: the lookup goes by names and folders and must not need
    // to decode what it finds.
    for (const char* file : {"48x48/apps/both.png", "512x512/apps/both.png", "48x48/apps/small.png",
                             "scalable/apps/both.svg", "scalable/apps/vector.svg"})
        write(icons / "Child" / file, "x");
    write(icons / "Parent/64x64/apps/parental.png", "x");
    write(icons / "Parent/64x64/apps/small.png", "x");
    write(icons / "hicolor/128x128/apps/common.png", "x");
    write(root / "pixmaps/loose.xpm", "x");
    // The first base folder does not exist, so the search has to carry on to the second.
    IconThemeLookup lookup({(root / "empty").string(), icons.string()}, "Child", {(root / "pixmaps").string()});
    struct Case {
        std::string name;
        int pixels;
        std::optional<std::filesystem::path> file;
    };
    // For "both", 48 is an exact fit, 128 takes the 512 folder as the nearest larger, 600 takes it
    // as the nearest smaller, and 20 falls within the scalable range of 8 to 32. "small" at 128
    // stays with Child's 48 pixel file though Parent's 64 is closer, as the theme comes before the
    // fit. A name with path parts finds nothing.
    const std::vector<Case> cases{
        {"both", 48, icons / "Child/48x48/apps/both.png"},
        {"both", 128, icons / "Child/512x512/apps/both.png"},
        {"both", 600, icons / "Child/512x512/apps/both.png"},
        {"both", 20, icons / "Child/scalable/apps/both.svg"},
        {"small", 128, icons / "Child/48x48/apps/small.png"},
        {"vector", 128, icons / "Child/scalable/apps/vector.svg"},
        {"parental", 48, icons / "Parent/64x64/apps/parental.png"},
        {"common", 48, icons / "hicolor/128x128/apps/common.png"},
        {"loose", 48, root / "pixmaps/loose.xpm"},
        {"nowhere", 48, std::nullopt},
        {"../Child/48x48/apps/both", 48, std::nullopt},
    };
    // The second round puts the same questions to the same lookup, so whatever it keeps from the
    // first must give equal answers, misses included.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            const auto found = lookup.find(c.name, c.pixels);
            EXPECT_EQ(found, c.file ? std::optional(c.file->string()) : std::nullopt) << c.name << " " << c.pixels;
        }
}

// The Docks draw themed icons on their worker: the lookup and the decoding run there, and
// the picture kept is the size asked, not the large file it came from.
TEST_F(FreedesktopIconsTest, ThemedIconsAreDrawnOffTheMainThreadAtTheSizeAsked) {
    const auto theme = root_ / "data/icons/LargeTheme";
    // 128 lies within the second folder's range of 56 to 512, so the green picture is the right
    // source. Red would mean that the 48 pixel file had been enlarged.
    write(theme / "index.theme",
          "[Icon Theme]\nInherits=FixtureTheme\nDirectories=48x48/apps,512x512/apps\n\n"
          "[48x48/apps]\nSize=48\nType=Fixed\n\n[512x512/apps]\nSize=512\nMinSize=56\nMaxSize=512\nType=Scalable\n");
    writePng(theme / "48x48/apps/large-app.png", Qt::red, 48);
    writePng(theme / "512x512/apps/large-app.png", Qt::green, 512);
    environment_.themeName = "LargeTheme";
    FreedesktopIcons icons(environment_);
    QImage drawn, trash;
    // The worker fills both pictures by reference, and they are read only after the join, which
    // orders the two threads. The checks stay on the main thread, where a failed assertion can
    // leave the test.
    std::thread worker([&] {
        drawn = icons.renderThemed("large-app", 128);
        trash = icons.renderThemed("user-trash-full", 64);
    });
    worker.join();
    ASSERT_EQ(drawn.size(), QSize(128, 128));
    EXPECT_EQ(QColor(drawn.pixel(64, 64)), QColor(Qt::green)) << "reduced from the larger picture";
    // This name is not in the large theme: the 48 pixel picture comes from its parent and is
    // scaled up to the size asked.
    ASSERT_EQ(trash.size(), QSize(64, 64));
    EXPECT_EQ(QColor(trash.pixel(32, 32)), QColor(Qt::yellow)) << "found in the parent theme, enlarged";
}

TEST(ImageFileDecoding, RefusesFilesAndPicturesBeyondTheLimits) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("big.png").toStdString();
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // A side of 0 keeps the picture's own size. Otherwise the longer edge is brought to the side
    // and the shape is kept: 300 by 200 at 150 gives 150 by 100.
    EXPECT_EQ(decodeImageFile(path, 0, {}).size(), QSize(300, 200));
    EXPECT_EQ(decodeImageFile(path, 150, {}).size(), QSize(150, 100));
    // The picture has 60000 pixels against a limit of 59900, one row short, with ample bytes
    // allowed. The next check turns this round, 10 bytes with ample pixels, so each limit has to
    // refuse by itself.
    EXPECT_TRUE(decodeImageFile(path, 0, {.maximumBytes = 8 * 1024 * 1024, .maximumPixels = 300 * 199}).isNull());
    EXPECT_TRUE(decodeImageFile(path, 0, {.maximumBytes = 10, .maximumPixels = 1 << 30}).isNull());
    EXPECT_TRUE(decodeImageFile(folder.filePath("missing.png").toStdString(), 0, {}).isNull());
    // Read by the format its suffix names; one whose suffix misleads, by its contents.
    for (const char* name : {"named.jpg", "unnamed"}) {
        const QString misnamed = folder.filePath(QString::fromLatin1(name));
        // The format is named outright because Qt would otherwise choose it by the suffix, and
        // "named.jpg" would then really hold a JPEG. Both files hold PNG data, one under a wrong
        // suffix and one under none.
        ASSERT_TRUE(image.save(misnamed, "PNG"));
        EXPECT_EQ(decodeImageFile(misnamed.toStdString(), 0, {}).size(), QSize(300, 200)) << name;
    }
}

}  // namespace
}  // namespace platform::x11
