#include "X11/EndToEndDropFixture.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- Saving what the user changes --------------------------------------------------------

class EndToEndSaveTest : public EndToEndDropTest {
protected:
    // The configuration on disk; none while it cannot be read.
    std::optional<zavorovu::AppConfig> saved() {
        zavorovu::SequentialUuidGenerator unused;
        try {
            return zavorovu::decodeAppConfig(readConfig(), unused);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The Main Dock's file items on disk, by target.
    std::vector<zavorovu::DockItem> savedFiles() {
        std::vector<zavorovu::DockItem> files;
        if (const auto config = saved())
            for (const zavorovu::DockItem& item : config->docks.front().items)
                if (item.kind == zavorovu::ItemKind::file) files.push_back(item);
        return files;
    }

    // A point in the leading quarter of Main's spacer, as the Dock lays out `config` (the
    // one on disk): a file dropped there is pinned beside the spacer. The bar grows by the
    // drag's gap, so the gap may settle on either side of it; a point past the spacer would
    // land on the files pinned after it, and a file takes no drop.
    // `y`: the icons' height as laid out before the application ran; a layout worked out
    // while it runs makes room for its own Docks' reservations.
    zavorovu::Point onSpacer(double y, std::optional<zavorovu::AppConfig> config = std::nullopt) {
        if (!config) config = saved();
        if (!config) return {};
        const Resting main = expectedLayout(*config).at("Main");
        const auto& items = config->docks.front().items;
        const auto spacer = std::find_if(items.begin(), items.end(),
                                         [](const auto& item) { return item.kind == zavorovu::ItemKind::spacer; });
        const auto index = static_cast<std::size_t>(spacer - items.begin());
        if (spacer == items.end() || index >= main.icons.size()) return {};
        const Rect& room = main.icons[index];
        return {room.minX() + room.w / 4, y};
    }

    std::string home() const { return directory.path().toStdString() + "/home"; }
};

// A file whose name is no UTF-8 (Latin-1 "café") pinned to a Dock is saved with its exact
// path and a name that is text; the changes after it are saved too. A save that
// fails is told at once, in the application's window, which comes up without taking the
// keyboard from the window the user works in; the next change saves what was kept.
TEST_F(EndToEndSaveTest, AFileWhoseNameIsNoTextIsPinnedAndASaveThatFailsIsToldAndTriedAgain) {
    std::filesystem::create_directories(home());
    const std::string latin = home() + "/caf\xE9.txt";
    const std::vector<std::string> later = {home() + "/notes.txt", home() + "/kept.txt", home() + "/after.txt"};
    std::ofstream(latin) << "Latin-1";
    for (const std::string& file : later) std::ofstream(file) << file;
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::spacer, "", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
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

    // The window the user types in.
    X11TestClient editor("wharfline-e2e-editor");
    const std::uint32_t typing = editor.open("editor", 400, 300, "Editor");
    ASSERT_EQ(editor.command("activate editor"), "ok");
    ASSERT_TRUE(eventually("editor-focused", [&] { return activeWindow(desktop.connection()) == typing; }));

    const auto pinned = [&](const std::string& target) {
        const auto files = savedFiles();
        return std::any_of(files.begin(), files.end(), [&](const auto& item) { return item.target == target; });
    };
    const double y = main.icons.front().midY();
    EXPECT_EQ(dropFiles({latin}, onSpacer(y), "copy"), "dragged copy");
    ASSERT_TRUE(eventually("latin-saved", [&] { return pinned(latin); })) << logged();
    const auto files = savedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().name, "caf\\xe9");
    EXPECT_EQ(dropFiles({later[0]}, onSpacer(y), "copy"), "dragged copy");
    EXPECT_TRUE(eventually("next-saved", [&] { return pinned(later[0]) && pinned(latin); })) << logged();
    EXPECT_TRUE(eventually("editor-focused-again", [&] { return activeWindow(desktop.connection()) == typing; }));

    // A folder where the configuration file goes: the next save fails.
    const zavorovu::Point beforeFailure = onSpacer(y);
    const std::string file = configPath();
    const std::string aside = file + ".aside";
    std::filesystem::rename(file, aside);
    std::filesystem::create_directories(file + "/in-the-way");
    EXPECT_EQ(dropFiles({later[1]}, beforeFailure, "copy"), "dragged copy");
    std::string failed = localized("保存失败：%@");
    failed.erase(failed.find("%@"));
    EXPECT_TRUE(eventually("failure-told", [&] { return logged().find("Message: " + failed) != std::string::npos; }))
        << logged();
    EXPECT_TRUE(eventually("window-shown", [&] { return shellWindowShown(); })) << logged();
    screenshot("failure-told");
    EXPECT_FALSE(waitUntil([&] { return activeWindow(desktop.connection()) != typing; }, 1.5))
        << "the window that told it took the keyboard";

    std::filesystem::remove_all(file);
    std::filesystem::rename(aside, file);
    // The Dock shows the item the failed save left out: one more than the file holds.
    std::optional<zavorovu::AppConfig> shown = saved();
    ASSERT_TRUE(shown);
    auto& now = shown->docks.front().items;
    now.insert(now.end(),
               zavorovu::DockItem(zavorovu::ItemKind::file, "kept", later[1], zavorovu::ItemsMode::separate, uuids));
    EXPECT_EQ(dropFiles({later[2]}, onSpacer(y, shown), "copy"), "dragged copy");
    EXPECT_TRUE(eventually("kept-saved", [&] { return pinned(later[1]) && pinned(later[2]) && pinned(latin); }))
        << logged();
    terminate();
}

}  // namespace
}  // namespace platform::test
