#pragma once

#include "X11/EndToEndFixture.h"

namespace platform::test {

// Drops of files that another application drags onto a Dock, as a file manager does: the
// helper's window holds them, the pointer presses there, goes over the Dock and lets go.
class EndToEndDropTest : public EndToEndTest {
protected:
    // Starts the application with a Trash at the end of Main, once Main shows; the middle
    // of the Trash's icon.
    zavorovu::Point launchWithTheTrashOnMain() {
        zavorovu::AppConfig config = standardConfig();
        config.docks[0].items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate,
                                           uuids);
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        EXPECT_EQ(main.icons.size(), apps.size() + 1) << "the Trash comes last";
        launch();
        EXPECT_TRUE(eventually(
            "docks-at-launch", [&] { return shows(main.frame); }, 15))
            << logged();
        return {main.icons.back().midX(), main.icons.back().midY()};
    }

    // A large file on another volume than the data folder's, dropped on a folder item so
    // that the Dock copies it.
    struct LargeDrop {
        std::string source;
        std::string folder;
        std::uintmax_t size = 0;
    };

    // Writes 640 MiB (nothing sparse) of `fill` into `elsewhere`, launches with a folder
    // item, drops the file there and waits until the copy is under way: started, not done.
    void startLargeCopy(const QTemporaryDir& elsewhere, char fill, LargeDrop& drop) {
        drop.source = elsewhere.path().toStdString() + "/large.bin";
        constexpr std::size_t chunk = 8u << 20, chunks = 80;
        {
            std::ofstream out(drop.source, std::ios::binary);
            const std::string bytes(chunk, fill);
            for (std::size_t index = 0; index < chunks; ++index) out.write(bytes.data(), std::streamsize(bytes.size()));
            ASSERT_TRUE(out.good()) << "the large file is written";
        }
        drop.size = std::filesystem::file_size(drop.source);
        drop.folder = directory.path().toStdString() + "/home/Documents";
        std::filesystem::create_directories(drop.folder);
        zavorovu::Point onFolder;
        launchWithFolderItem(drop.folder, onFolder);
        if (HasFatalFailure()) return;
        EXPECT_EQ(dropFiles({drop.source}, onFolder, "copy"), "dragged copy");
        const bool started = waitUntil([&] { return !std::filesystem::is_empty(drop.folder); }, 10);
        const bool finished = std::filesystem::exists(drop.folder + "/large.bin");
        ASSERT_TRUE(started && !finished)
            << "the copy is under way; started " << started << ", finished " << finished << "; " << logged();
    }

    void button(std::uint8_t type) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // A helper window of `windowClass` whose drag of `paths` runs, pressed in the window;
    // null, and why in `failure`, when it does not. `actions` ("copy,move") limits what the
    // drag offers.
    std::unique_ptr<X11TestClient> startDrag(const std::vector<std::string>& paths, const std::string& windowClass,
                                             const std::string& actions, std::string& failure) {
        auto client = std::make_unique<X11TestClient>(windowClass);
        const std::uint32_t window = client->open("files", 300, 200, "Files");
        XcbConnection& connection = desktop.connection();
        const auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
        if (!corner) {
            failure = "no helper window";
            return nullptr;
        }
        std::string line = "drag files";
        if (!actions.empty()) line += " --actions=" + actions;
        // Escaped: the helper splits its line at spaces, and a name may hold them.
        for (const std::string& path : paths)
            line += " " + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
        if (client->command(line) != "ok") {
            failure = "the helper refused the drag";
            return nullptr;
        }
        // Near the window's corner, clear of a note the window manager may show in the middle.
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(corner->dst_x + 40),
                            static_cast<std::int16_t>(corner->dst_y + 40), 0);
        connection.sync();
        button(XCB_BUTTON_PRESS);
        if (!waitUntil([&] { return client->command("dragged") == "dragged running"; })) {
            button(XCB_BUTTON_RELEASE);
            failure = "no drag started";
            return nullptr;
        }
        return client;
    }

    // Moves the running drag about `onto` until the source hears the Dock propose
    // `proposed`: the source sends a position for each move, once the Dock answered the last.
    ::testing::AssertionResult proposes(X11TestClient& client, zavorovu::Point onto, const std::string& proposed,
                                        const std::string& what) {
        int step = 0;
        return eventually(what, [&] {
            movePointer({onto.x + step++ % 3, onto.y});
            return client.command("target") == "target " + proposed;
        });
    }

    // Lets go of the running drag; what the source was told in the end. The source stays,
    // serving the files, until the Dock has taken the drop, as a file manager does: one
    // ended before would take its drop with it.
    std::string letGo(X11TestClient& client) {
        button(XCB_BUTTON_RELEASE);
        std::string result;
        waitUntil([&] { return (result = client.command("dragged")) != "dragged running"; }, 10);
        if (result != "dragged none" && !waitUntil([&] { return client.command("taken") == "taken yes"; }, 10))
            result += " but never taken";
        return result;
    }

    // Drags `paths` from the helper's window onto `onto` (screen space), lets go once the
    // Dock has said the drop would be `proposed`, and answers what the source was told in
    // the end ("dragged none", "dragged copy", ...). The helper's windows are of
    // `windowClass`; `actions` ("copy,move") limits what its drag offers.
    std::string dropFiles(const std::vector<std::string>& paths, zavorovu::Point onto, const std::string& proposed,
                          const std::string& windowClass = "wharfline-e2e-files", const std::string& actions = {}) {
        std::string failure;
        const auto client = startDrag(paths, windowClass, actions, failure);
        if (!client) return failure;
        bool answered = proposes(*client, onto, proposed, "drop-" + proposed);
        // The Dock answers as soon as the pointer arrives, while it still reveals and lays
        // itself out under it; let go only once its answer held for the pose it settled in.
        if (answered) {
            waitUntil([] { return false; }, 0.6);
            answered = proposes(*client, onto, proposed, "drop-" + proposed + "-settled");
        }
        const std::string result = letGo(*client);
        return answered ? result : "never proposed " + proposed + "; " + result;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts the application on the standard Docks with a folder item for `folder` at the
    // end of Main, and waits until Main's icons are drawn; `onFolder` is the item's middle.
    void launchWithFolderItem(const std::string& folder, zavorovu::Point& onFolder) {
        zavorovu::AppConfig config = standardConfig();
        config.docks[0].items.emplace_back(zavorovu::ItemKind::folder, "Documents", folder,
                                           zavorovu::ItemsMode::separate, uuids);
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        ASSERT_EQ(main.icons.size(), apps.size() + 1);
        onFolder = {main.icons.back().midX(), main.icons.back().midY()};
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
    }
};

}  // namespace platform::test
