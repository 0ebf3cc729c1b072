#include "VeskaDock/drops/DockFolderDropSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;
using zavorovu::FolderDropChoice;
using zavorovu::FolderDropOperation;

// A folder that already holds some names, files of the same names to drop on it, and a
// session over them on a file queue that runs its jobs when drained.
struct Drop {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string folder = root + "/Folder", data = root + "/data";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.folder-copy",
                                      platform::InlineSerialQueue::Mode::onDrain};
    zavorovu::MoveContext context{zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system(),
                                  zavorovu::VolumeIdentifier::system()};
    std::shared_ptr<zavorovu::FileTransferControl> control =
        std::make_shared<zavorovu::FileTransferControl>([](const auto&) {}, [] { return 0.0; });
    std::vector<DockFolderConflict> asked;
    std::function<void(const DockFolderDecision&)> pending;
    std::optional<DockFolderDropSession::Summary> summary;
    std::shared_ptr<DockFolderDropSession> session;

    Drop() {
        fs::create_directories(folder);
        fs::create_directories(data);
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    void held(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Visible names in the folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() != '.') found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // `answer`: what each clash is answered, at once; none: the answer waits in `pending`.
    void start(std::vector<std::string> paths, FolderDropOperation operation, std::optional<DockFolderDecision> answer,
               bool asks = true) {
        DockFolderDropSession::Ask ask;
        if (asks)
            ask = [this, answer](const DockFolderConflict& conflict,
                                 std::function<void(const DockFolderDecision&)> reply) {
                asked.push_back(conflict);
                if (answer)
                    reply(*answer);
                else
                    pending = std::move(reply);
            };
        session = DockFolderDropSession::start(
            std::move(paths), folder, operation,
            DockFolderDropSession::Services{
                scheduler, &queue, context, data, control, [] { return true; }, ask, {}, {}},
            [this](const DockFolderDropSession::Summary& value) { summary = value; });
    }
    void settle() {
        for (int round = 0; round < 64 && !summary; ++round) {
            queue.drain();
            scheduler.runPending();
        }
    }
    std::string text(FolderDropOperation operation) const {
        return summary ? DockFolderDropSession::text(operation, *summary, "") : "no summary";
    }
};

// One answer with the box ticked stands for the drop's later clashes when it replaces,
// keeps both or skips; a cancel with the box ends the drop all the same. Without the box,
// every clash is asked.
TEST(DockFolderDropSession, AnAnswerForAllStandsForTheLaterClashesOfTheDrop) {
    struct Case {
        DockFolderDecision answer;
        std::size_t asked;
        std::vector<std::string> names;
        std::string a;  // what the folder's a.txt holds after
        std::string summary;
    } cases[] = {
        {{FolderDropChoice::replace, true}, 1, {"a.txt", "b.txt", "c.txt"}, "new a", "已复制 3 个项目。"},
        {{FolderDropChoice::keepBoth, true},
         1,
         {"a 副本.txt", "a.txt", "b 副本.txt", "b.txt", "c 副本.txt", "c.txt"},
         "old a",
         "已复制 3 个项目。"},
        {{FolderDropChoice::skip, true}, 1, {"a.txt", "b.txt", "c.txt"}, "old a", "已复制 0 个项目。跳过 3 个项目。"},
        {{FolderDropChoice::cancel, true},
         1,
         {"a.txt", "b.txt", "c.txt"},
         "old a",
         "已取消剩余项目。已复制 0 个项目。"},
        {{FolderDropChoice::skip, false}, 3, {"a.txt", "b.txt", "c.txt"}, "old a", "已复制 0 个项目。跳过 3 个项目。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(zavorovu::rawValue(c.answer.choice)) + (c.answer.applyToAll ? " for all" : ""));
        Drop d;
        std::vector<std::string> paths;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            d.held(name, std::string("old ") + name[0]);
            paths.push_back(d.file(name, std::string("new ") + name[0]));
        }
        d.start(paths, FolderDropOperation::copy, c.answer);
        d.settle();
        EXPECT_EQ(d.asked.size(), c.asked);
        EXPECT_EQ(d.names(), c.names);
        EXPECT_EQ(Drop::read(d.folder + "/a.txt"), c.a);
        EXPECT_EQ(d.text(FolderDropOperation::copy), c.summary);
        // A copy keeps every source.
        for (const std::string& path : paths) EXPECT_TRUE(fs::exists(path));
    }
}

// Stopping a drop while its clash is asked answers it with cancel: the items done
// before stay done, the rest are left alone, and the summary says so with the counts.
// A drop that cannot ask stops at its first clash the same way.
TEST(DockFolderDropSession, StoppingWhileAskingLeavesWhatWasDoneAndCancelsTheRest) {
    for (const bool asks : {true, false}) {
        SCOPED_TRACE(asks ? "stopped while asking" : "nobody to ask");
        Drop d;
        d.held("b.txt", "old b");
        const auto a = d.file("a.txt", "new a"), b = d.file("b.txt", "new b"), c = d.file("c.txt", "new c");
        d.start({a, b, c}, FolderDropOperation::move, std::nullopt, asks);
        if (asks) {
            for (int round = 0; round < 16 && !d.pending; ++round) {
                d.queue.drain();
                d.scheduler.runPending();
            }
            ASSERT_TRUE(d.pending);
            EXPECT_TRUE(d.session->asking());
            EXPECT_EQ(d.asked.at(0).destination, d.folder + "/b.txt");
            d.session->stop();
            EXPECT_FALSE(d.session->asking());
            // A late answer after the stop changes nothing.
            d.pending({FolderDropChoice::replace, false});
        }
        d.settle();
        EXPECT_EQ(d.text(FolderDropOperation::move), "已取消剩余项目。已移动 1 个项目。");
        EXPECT_EQ(d.names(), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(Drop::read(d.folder + "/b.txt"), "old b");
        EXPECT_FALSE(fs::exists(a));
        EXPECT_EQ(Drop::read(b), "new b");
        EXPECT_EQ(Drop::read(c), "new c");
    }
}

// A file moved onto the folder it lies in is not asked about and counts as skipped.
TEST(DockFolderDropSession, AFileMovedOntoItsOwnFolderIsSkippedWithoutAsking) {
    Drop d;
    d.held("a.txt", "there");
    d.start({d.folder + "/a.txt"}, FolderDropOperation::move, DockFolderDecision{FolderDropChoice::replace, false});
    d.settle();
    EXPECT_TRUE(d.asked.empty());
    EXPECT_EQ(d.text(FolderDropOperation::move), "已移动 0 个项目。跳过 1 个项目。");
    EXPECT_EQ(Drop::read(d.folder + "/a.txt"), "there");
}

// The summary's pieces in their order: cancelled, done, skipped, the problems joined,
// and a save that failed after references moved.
TEST(DockFolderDropSession, TheSummaryTellsCountsProblemsAndAFailedSave) {
    DockFolderDropSession::Summary summary{2, 1, {"a.txt：源项目已改变，请重新拖入。", "b.txt：权限不足"}, true};
    EXPECT_EQ(DockFolderDropSession::text(FolderDropOperation::alias, summary, "磁盘已满"),
              "已取消剩余项目。已创建 2 个替身。跳过 1 个项目。a.txt：源项目已改变，请重新拖入。；b.txt：权限不足"
              "引用已更新，但配置尚未保存。磁盘已满");
}

}  // namespace
}  // namespace veskadock
