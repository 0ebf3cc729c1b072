#include "VeskaDock/drops/DockFolderDrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;
using zavorovu::FolderDropOperation;

struct Folders {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string folder = root + "/Folder", data = root + "/data";
    zavorovu::MoveContext context{zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system(),
                                  zavorovu::VolumeIdentifier::system()};
    Folders() {
        fs::create_directories(folder);
        fs::create_directories(data);
    }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(DockFolderDrop, CopiesIntoTheFolderAndKeepsTheSource) {
    Folders f;
    const auto source = f.file("report.txt", "quarterly");
    const auto outcome =
        DockFolderDrop::run({source}, f.folder, FolderDropOperation::copy, f.context, f.data, [] { return 0.0; });
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.placed, 1);
    EXPECT_EQ(Folders::read(f.folder + "/report.txt"), "quarterly");
    EXPECT_TRUE(fs::exists(source));
}

TEST(DockFolderDrop, MovesAndNeverOverwrites) {
    Folders f;
    const auto moved = f.file("a.txt", "new a");
    const auto clash = f.file("b.txt", "new b");
    std::ofstream(f.folder + "/b.txt") << "old b";
    const auto outcome =
        DockFolderDrop::run({moved, clash}, f.folder, FolderDropOperation::move, f.context, f.data, [] { return 0.0; });
    EXPECT_EQ(outcome.placed, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(Folders::read(f.folder + "/a.txt"), "new a");
    EXPECT_EQ(Folders::read(f.folder + "/b.txt"), "old b");
    EXPECT_EQ(Folders::read(clash), "new b");
}

TEST(DockFolderDrop, AMissingFolderRefusesTheWholeDrop) {
    Folders f;
    const auto source = f.file("a.txt", "a");
    const auto outcome = DockFolderDrop::run({source}, f.root + "/nowhere", FolderDropOperation::copy, f.context,
                                             f.data, [] { return 0.0; });
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(outcome.placed, 0);
    EXPECT_TRUE(fs::exists(source));
}

}  // namespace
}  // namespace veskadock
