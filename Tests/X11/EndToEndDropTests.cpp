// Files dropped on a Dock's Trash and folders by another application.

#include "X11/EndToEndDropFixture.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// Files dropped on a Dock's Trash that cannot go to the Trash: the user is told which and
// why in the application's window, which comes up for it, and the files stay where they were.
TEST_F(EndToEndDropTest, FilesTheTrashCannotTakeAreToldOfInTheApplicationsWindow) {
    // A file stands where the home Trash would be made.
    const std::string share = directory.path().toStdString() + "/home/share";
    std::filesystem::create_directories(share);
    std::ofstream(share + "/Trash") << "not a folder";
    const std::string file = directory.path().toStdString() + "/report.txt";
    std::ofstream(file) << "quarterly figures";

    const zavorovu::Point onTrash = launchWithTheTrashOnMain();
    if (HasFailure()) return;
    EXPECT_FALSE(shellWindowShown());

    EXPECT_EQ(dropFiles({file}, onTrash, "copy"), "dragged copy");

    // Named, with the real reason: a file stands where the Trash's folder would be.
    std::string told = localized("无法移到废纸篓：%@");
    told.replace(told.find("%@"), 2, "report.txt：Not a directory");
    EXPECT_TRUE(eventually("message-window", [&] { return shellWindowShown(); })) << logged();
    EXPECT_TRUE(waitUntil([&] { return logged().find(told) != std::string::npos; })) << told << " in " << logged();
    screenshot("message-window");
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file stays";
    terminate();
}

// A file that is gone by the time it is dropped (moved or deleted while dragged) pins
// nothing, and the user is told so beside the Dock rather than left without an answer.
TEST_F(EndToEndDropTest, AFileGoneByItsDropIsToldBesideTheDock) {
    const std::string gone = directory.path().toStdString() + "/moved-away.txt";
    const zavorovu::Point onTrash = launchWithTheTrashOnMain();
    if (HasFailure()) return;
    const std::string before = readConfig();
    dropFiles({gone}, onTrash, "copy");
    const std::string told = localized("拖入的项目已不在原处，什么也没有添加。");
    EXPECT_TRUE(waitUntil([&] { return logged().find(told) != std::string::npos; })) << told << " in " << logged();
    const std::string notice = localized("新窗口提示");
    EXPECT_TRUE(eventually("notice-beside-the-dock", [&] {
        const auto windows = viewableWindowsOf(desktop.connection(), application.processId());
        return std::any_of(windows.begin(), windows.end(),
                           [&](const ProcessWindow& window) { return titleOf(window.window).ends_with(notice); });
    })) << describeWindows();
    screenshot("gone-file-told");
    EXPECT_FALSE(shellWindowShown()) << "told beside the Dock";
    EXPECT_EQ(readConfig(), before) << "nothing pinned";
    terminate();
}

// The Trash item shows the full Trash once a file went there, dropped on it or put there
// by another program, and the empty one again once it is emptied.
TEST_F(EndToEndDropTest, TheTrashItemShowsFullWhileTheHomeTrashHoldsFiles) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string icons = home + "/system/icons/hicolor/64x64/apps";
    const QColor empty(40, 90, 200), full(60, 190, 60);
    for (const auto& [name, colour] : {std::pair{"user-trash", empty}, std::pair{"user-trash-full", full}}) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        ASSERT_TRUE(icon.save(QString::fromStdString(icons + "/" + name + ".png")));
    }
    std::filesystem::create_directories(home + "/Downloads");
    const std::string dropped = home + "/Downloads/old-draft.txt";
    std::ofstream(dropped) << "draft";
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    config.preferences["showTrashFullIcon"] = "true";
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const zavorovu::Point onTrash{main.icons.back().midX(), main.icons.back().midY()};
    auto trashShows = [&](QColor colour) {
        return [this, colour, onTrash] { return near(pixelAt(grabScreen(), onTrash), colour); };
    };

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("trash-empty-at-launch", trashShows(empty), 15));

    EXPECT_EQ(dropFiles({dropped}, onTrash, "copy"), "dragged copy");
    const std::string files = home + "/share/Trash/files";
    EXPECT_TRUE(eventually("trashed", [&] { return std::filesystem::exists(files + "/old-draft.txt"); }));
    EXPECT_FALSE(std::filesystem::exists(dropped));
    movePointer({960, 540});
    EXPECT_TRUE(eventually("trash-full-after-drop", trashShows(full)));
    screenshot("full-after-drop");

    std::filesystem::remove_all(home + "/share/Trash");
    EXPECT_TRUE(eventually("trash-emptied", trashShows(empty)));

    // Another program puts a file in the home Trash.
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(home + "/share/Trash/info");
    std::ofstream(home + "/share/Trash/info/letter.txt.trashinfo")
        << "[Trash Info]\nPath=/tmp/letter.txt\nDeletionDate=2024-05-01T10:00:00\n";
    std::ofstream(files + "/letter.txt") << "letter";
    EXPECT_TRUE(eventually("trash-full-from-elsewhere", trashShows(full)));
    terminate();
}

// A large file dropped on a folder from another volume is being copied when the user
// quits: the copy is stopped, the application ends at once and cleanly, the folder holds
// no part of it, and the dropped file stays as it was.
TEST_F(EndToEndDropTest, QuittingDuringALargeFolderDropStopsTheCopyAndEndsCleanly) {
    // Another volume than the data folder's, so that the drop copies.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wharfline-e2e-XXXXXX"));
    if (!elsewhere.isValid()) GTEST_SKIP() << "no memory file system to drop from";
    LargeDrop drop;
    startLargeCopy(elsewhere, '\x5a', drop);
    if (HasFatalFailure()) return;
    const std::string &source = drop.source, &folder = drop.folder;
    const std::uintmax_t size = drop.size;

    terminate();
    EXPECT_FALSE(std::filesystem::exists(folder + "/large.bin")) << "no part of the copy under the file's name";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing of the stopped copy is left in the folder";
    EXPECT_EQ(std::filesystem::file_size(source), size) << "the dropped file stays as it was";
    std::ifstream in(source, std::ios::binary);
    in.seekg(std::streamoff(size - 1));
    EXPECT_EQ(in.get(), 0x5a);
}

// The application is killed while it copies a large dropped file into a folder; at the
// next start it removes the unfinished copy, tells the user in its window, and the
// dropped file stays as it was.
TEST_F(EndToEndDropTest, ACopyCutShortByACrashIsCleanedUpAndToldOfAtTheNextStart) {
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/wharfline-e2e-XXXXXX"));
    if (!elsewhere.isValid()) GTEST_SKIP() << "no memory file system to drop from";
    LargeDrop drop;
    startLargeCopy(elsewhere, '\x3c', drop);
    if (HasFatalFailure()) return;
    const std::string &source = drop.source, &folder = drop.folder;
    const std::uintmax_t size = drop.size;
    application.kill();
    ASSERT_TRUE(application.waitForFinished(10000));
    ASSERT_FALSE(std::filesystem::is_empty(folder)) << "the crash left the unfinished copy behind";
    ASSERT_FALSE(std::filesystem::is_empty(root() + "/PendingCopies")) << "and its record";

    applicationLog.clear();
    launch();
    if (HasFatalFailure()) return;
    std::string told = localized("已清理 %@ 个未完成副本，原文件保留。");
    told.replace(told.find("%@"), 2, "1");
    EXPECT_TRUE(eventually("unfinished-copy-removed", [&] { return std::filesystem::is_empty(folder); })) << logged();
    EXPECT_TRUE(eventually("message-window", [&] { return shellWindowShown(); })) << logged();
    EXPECT_TRUE(waitUntil([&] { return logged().find(told) != std::string::npos; })) << told << " in " << logged();
    screenshot("recovery-told");
    EXPECT_TRUE(!std::filesystem::exists(root() + "/PendingCopies") ||
                std::filesystem::is_empty(root() + "/PendingCopies"))
        << "the record goes with the copy";
    EXPECT_EQ(std::filesystem::file_size(source), size) << "the dropped file stays as it was";
    terminate();
}

// A file whose name is no UTF-8 (the byte 0xE9 of Latin-1) dropped on a folder item moves
// in under its exact name, and its source hears of a copy, never of a move.
TEST_F(EndToEndDropTest, AFileWhoseNameIsNoTextDroppedOnAFolderMovesInUnderItsExactName) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    const std::string name = "caf\xE9.txt";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(downloads + "/" + name) << "in Latin-1";
    zavorovu::Point onFolder;
    launchWithFolderItem(folder, onFolder);
    if (HasFatalFailure()) return;

    EXPECT_EQ(dropFiles({downloads + "/" + name}, onFolder, "copy"), "dragged copy");
    EXPECT_TRUE(eventually("moved-in", [&] { return std::filesystem::exists(folder + "/" + name); }));
    EXPECT_EQ(contents(folder + "/" + name), "in Latin-1");
    EXPECT_FALSE(std::filesystem::exists(downloads + "/" + name));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{name});
    terminate();
}

}  // namespace
}  // namespace platform::test
