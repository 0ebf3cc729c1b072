// What the items' icons show: a stack's newest files, a symbolic icon theme.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// A folder stack sorted by modification shows its four newest files in its icon, not the
// first four by name: the icon lists the folder as the stack's browser does.
TEST_F(EndToEndTest, AFolderStackSortedByModificationShowsItsFourNewestFilesInItsIcon) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Recent";
    std::filesystem::create_directories(folder);
    // Six entries, each drawn in a colour of its own; by name a..f, newest last.
    const std::vector<std::pair<std::string, QColor>> files{{"a", QColor(255, 0, 0)},   {"b", QColor(0, 0, 255)},
                                                            {"c", QColor(0, 200, 0)},   {"d", QColor(255, 0, 255)},
                                                            {"e", QColor(255, 255, 0)}, {"f", QColor(0, 255, 255)}};
    const std::string icons = home + "/system/icons/hicolor/64x64/apps/";
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& [name, colour] = files[index];
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        icon.save(QString::fromStdString(icons + "e2e-stack-" + name + ".png"));
        const std::string entry = folder + "/" + name + ".desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\nIcon=e2e-stack-"
                             << name << "\n";
        std::filesystem::last_write_time(
            entry, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * (10 - int(index))));
    }

    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockItem stack(zavorovu::ItemKind::folderStack, "Recent", folder, zavorovu::ItemsMode::separate, uuids);
    stack.options = {{"contents", "true"}, {"sort", "modified"}};
    config.docks[0].items.push_back(std::move(stack));
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const Rect icon = main.icons.back();

    // Pixels of each entry's colour within the stack's icon. The entries behind the front
    // one show as thin strips blended with the plate, so each coloured pixel counts for the
    // entry whose colour is nearest.
    auto shown = [&](const QImage& shot) {
        std::map<std::string, int> counts;
        for (double y = icon.minY(); y < icon.maxY(); y += 1)
            for (double x = icon.minX(); x < icon.maxX(); x += 1) {
                const QColor pixel = pixelAt(shot, {x, y});
                const int red = pixel.red(), green = pixel.green(), blue = pixel.blue();
                if (std::max({red, green, blue}) - std::min({red, green, blue}) < 60) continue;
                std::string nearest;
                int best = 1 << 20;
                for (const auto& [name, colour] : files) {
                    const int distance = std::abs(red - colour.red()) + std::abs(green - colour.green()) +
                                         std::abs(blue - colour.blue());
                    if (distance < best) best = distance, nearest = name;
                }
                ++counts[nearest];
            }
        return counts;
    };
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.end() - 1}},
                              zavorovu::Edge::bottom);
        },
        15));
    // The front picture fills most of the icon.
    const int front = int(icon.w * icon.h / 2);
    std::map<std::string, int> counts;
    EXPECT_TRUE(eventually(
        "newest-four",
        [&] {
            counts = shown(grabScreen());
            return counts["c"] >= 10 && counts["d"] >= 10 && counts["e"] >= 10 && counts["f"] >= front;
        },
        15))
        << "c " << counts["c"] << ", d " << counts["d"] << ", e " << counts["e"] << ", f " << counts["f"];
    screenshot("stack-by-modification");
    // A few pixels where two strips blend may come near another colour; a file in the
    // icon shows as a whole strip.
    EXPECT_LT(counts["a"], 5) << "the oldest file is not in the icon";
    EXPECT_LT(counts["b"], 5);
    // The newest lies in front, the largest part of the picture.
    EXPECT_GT(counts["f"], counts["c"] + counts["d"] + counts["e"]);
    terminate();
}

// The welcome flow's Downloads stack, on a folder with nothing in it yet and on one that
// is not there: each shows a picture filling its icon, not a bare outline.
TEST_F(EndToEndTest, AnEmptyDownloadsStackShowsItsSymbol) {
    const std::string home = directory.path().toStdString() + "/home";
    std::filesystem::create_directories(home + "/Downloads");
    zavorovu::AppConfig config = standardConfig();
    for (const std::string& folder : {home + "/Downloads", home + "/Gone"}) {
        zavorovu::DockItem stack(zavorovu::ItemKind::folderStack, "Downloads", folder, zavorovu::ItemsMode::separate,
                                 uuids);
        stack.options = {
            {"contents", "true"}, {"sort", "added"}, {"layout", "automatic"}, {"symbol", "arrow.down.circle.fill"}};
        config.docks[0].items.push_back(std::move(stack));
    }
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 2);

    // The share of the middle of an icon (half its side each way) that differs from the
    // plate above it: an outline the size of a symbol leaves it bare.
    const auto covered = [&](const QImage& shot, const Rect& icon) {
        const QColor plate = pixelAt(shot, {icon.midX(), (icon.maxY() + main.frame.maxY()) / 2});
        int differing = 0, all = 0;
        for (double y = icon.minY() + icon.h / 4; y < icon.maxY() - icon.h / 4; y += 1)
            for (double x = icon.minX() + icon.w / 4; x < icon.maxX() - icon.w / 4; x += 1, ++all)
                if (!near(pixelAt(shot, {x, y}), plate)) ++differing;
        return all ? double(differing) / all : 0.0;
    };
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    // At rest first: a Dock sliding in passes its pictures over the points measured.
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.begin() + 3}},
                              zavorovu::Edge::bottom);
        },
        15));
    double empty = 0, gone = 0;
    EXPECT_TRUE(eventually("stack-pictures",
                           [&] {
                               const QImage shot = grabScreen();
                               empty = covered(shot, main.icons[apps.size()]);
                               gone = covered(shot, main.icons[apps.size() + 1]);
                               return empty > 0.25 && gone > 0.25;
                           }))
        << "covered: empty " << empty << ", gone " << gone;
    screenshot("empty-downloads-stack");
    terminate();
}

// A desktop whose icon theme, named in its GTK settings as Debian's Adwaita is, has only
// symbolic icons for the Trash, folders and the file manager.
class EndToEndSymbolicThemeTest : public EndToEndTest {
protected:
    void writeSymbolicTheme() {
        const std::string home = directory.path().toStdString() + "/home";
        const std::string theme = home + "/system/icons/SymbolicOnly";
        std::filesystem::create_directories(theme + "/scalable/places");
        std::ofstream(theme + "/index.theme")
            << "[Icon Theme]\nName=Symbolic only\nInherits=hicolor\nDirectories=scalable/places\n\n"
               "[scalable/places]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n";
        for (const char* name :
             {"user-trash-symbolic", "user-trash-full-symbolic", "folder-symbolic", "system-file-manager-symbolic"})
            std::ofstream(theme + "/scalable/places/" + name + ".svg")
                << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                   "<path d=\"M3 4h10v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z M2 2h12v1H2z\" fill=\"#2e3436\"/></svg>\n";
        std::filesystem::create_directories(home + "/config/gtk-3.0");
        std::ofstream(home + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-icon-theme-name=SymbolicOnly\n";
        std::filesystem::create_directories(home + "/Projects");
    }
};

// The Trash, a folder and the file manager show the theme's symbolic pictures in the
// plate's text colour, not the outline of an item without a picture.
TEST_F(EndToEndSymbolicThemeTest, TheTrashFolderAndFileManagerOfASymbolicThemeAreDrawn) {
    writeSymbolicTheme();
    const std::string home = directory.path().toStdString() + "/home";
    zavorovu::AppConfig config = standardConfig();
    auto& items = config.docks[0].items;
    items.emplace_back(zavorovu::ItemKind::finder, "Files", "", zavorovu::ItemsMode::separate, uuids);
    items.emplace_back(zavorovu::ItemKind::folder, "Projects", home + "/Projects", zavorovu::ItemsMode::separate,
                       uuids);
    items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 3);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    // In the middle of each of the three: the shape, far from the plate beside the icon.
    auto drawn = [&](std::size_t index) {
        const QImage shot = grabScreen();
        const Rect icon = main.icons[index];
        const QColor middle = pixelAt(shot, {icon.midX(), icon.midY() - icon.h * 0.1});
        const QColor plate = pixelAt(shot, {icon.midX(), (main.frame.minY() + icon.minY()) / 2});
        return std::abs(middle.lightness() - plate.lightness()) > 80;
    };
    EXPECT_TRUE(eventually(
        "symbolic-items-drawn", [&] { return drawn(apps.size()) && drawn(apps.size() + 1) && drawn(apps.size() + 2); },
        15));
    screenshot("symbolic-theme");
    terminate();
}

}  // namespace
}  // namespace platform::test
