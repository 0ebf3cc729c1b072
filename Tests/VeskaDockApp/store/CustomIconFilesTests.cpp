/*
 * Checks the store for custom icons: what save() accepts, how it names files, what list() returns,
 * and what remains after a failed write or a power cut. The fixture works in a temporary folder,
 * with a new CustomIconFiles for each call, so results have to come from the disk and not from
 * memory. The last test swaps the real file system for a simulated one that loses power at
 * different points, and looks at the list after each loss.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskaDock/store/CustomIconFiles.h"
#include "VeskaDockApp/store/TestImages.h"
#include "ZavoRovu/fileops/PowerLossDriver.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/StorageFilesFaults.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;
using test::encodedImage;

// Binary mode, since the result is compared with image bytes.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Every path below `root`, relative to it.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        result.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no fixed order, so the paths are sorted before they are compared.
    std::sort(result.begin(), result.end());
    return result;
}

class CustomIconFilesTest : public ::testing::Test {
protected:
    fs::path data() const { return fs::path(directory_.path().toStdString()); }
    // A new object for each call, while the generator stays in the fixture and keeps counting, so
    // two saves get different names.
    CustomIconFiles icons() {
        return CustomIconFiles(data().string(), zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids_));
    }

    QTemporaryDir directory_;
    zavorovu::SequentialUuidGenerator uuids_;
};

TEST_F(CustomIconFilesTest, SavesEachImageUnderANewNameAndListsThem) {
    const std::string png = encodedImage(4, 4);
    EXPECT_TRUE(icons().list().empty());

    const fs::path first = icons().save(png, "PNG");
    // The bytes are still a PNG: the ending comes from the argument, lowercased, not from the
    // image's format.
    const fs::path second = icons().save(png, "ico");
    EXPECT_EQ(icons().list(), (std::vector<std::string>{first.string(), second.string()}));
    for (const fs::path& saved : {first, second}) {
        EXPECT_EQ(saved.parent_path(), data() / "Icons");
        // The name must parse as a UUID and also equal its normal text form, so a different
        // spelling of the same value would fail.
        const auto uuid = zavorovu::Uuid::parse(saved.stem().string());
        ASSERT_TRUE(uuid);
        EXPECT_EQ(uuid->text(), saved.stem().string());
    }
    EXPECT_EQ(first.extension(), ".png");
    EXPECT_EQ(second.extension(), ".ico");
    EXPECT_NE(first.stem(), second.stem());
    EXPECT_EQ(contents(first), png);
    EXPECT_EQ(contents(second), png);

    struct stat status {};
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    // The mask 0133 covers execution for the owner, and writing and execution for group and
    // others. 0644 gives 0, and so does a stricter mode such as 0600.
    EXPECT_EQ(status.st_mode & 0133, 0u) << "no looser than 0644";
}

TEST_F(CustomIconFilesTest, AHostileExtensionNeverLeavesTheFolder) {
    const std::string png = encodedImage(2, 2);
    // Each of these falls back to "png" instead of being refused, so the image is saved all the
    // same.
    for (const char* extension : {"../x", "png/..", "", "..", "/etc/x", "averylongext", "p.ng", "gif\n", "ä"}) {
        const fs::path saved = icons().save(png, extension);
        EXPECT_EQ(saved.parent_path(), data() / "Icons") << extension;
        EXPECT_EQ(saved.extension(), ".png") << extension;
    }
    EXPECT_EQ(icons().list().size(), 9u);
    // Nine icons and the Icons folder make ten; an extension that led elsewhere would add a path
    // or take one away.
    EXPECT_EQ(tree(data()).size(), 10u) << "nothing beside the icons";
    // Eight characters is the longest extension kept, and it is lowercased; the nine of
    // "jpeg20001" are refused.
    EXPECT_EQ(CustomIconFiles::safeExtension("JPEG2000"), "jpeg2000");
    EXPECT_EQ(CustomIconFiles::safeExtension("jpeg20001"), std::nullopt);
}

TEST_F(CustomIconFilesTest, WritesNothingForABadOrOversizedImage) {
    std::string oversized = encodedImage(1, 1);
    // The bytes begin with a valid image, so it is the length that gets this one refused: exactly
    // 10,000,000 bytes is already too many. The 9000 by 1 image has far fewer than 16 million
    // pixels, so there it is the width that counts.
    oversized.resize(10'000'000, '\0');
    for (const std::string& bytes : {std::string("not an image"), encodedImage(9000, 1), oversized}) {
        try {
            icons().save(bytes, "png");
            ADD_FAILURE() << "saved";
        } catch (const zavorovu::ConfigError& error) {
            EXPECT_EQ(error.message(), "图标需为有效图片，小于 10MB 和 1600 万像素");
        }
    }
    // Not even the Icons folder exists, so the image is checked before anything is created.
    EXPECT_TRUE(tree(data()).empty());
}

// Stops a save once the temporary file is written but before it has its final name. The exception
// is not a ConfigError, so it stands for an unexpected failure.
class FailAfterWriting final : public zavorovu::FaultPoints {
public:
    void reach(std::string_view name) override {
        if (name == zavorovu::faults::storageFiles::temporaryWritten) throw std::runtime_error("stopped");
    }
};

TEST_F(CustomIconFilesTest, AFailedWriteLeavesNoFileBehind) {
    FailAfterWriting faults;
    // Takes a pointer to `faults`, which is declared first and so outlives it.
    CustomIconFiles failing(data().string(), zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids_, &faults));
    EXPECT_THROW(failing.save(encodedImage(2, 2), "png"), std::runtime_error);
    EXPECT_EQ(tree(data()), std::vector<std::string>{"Icons"}) << "the new folder stays, empty";
    EXPECT_TRUE(icons().list().empty());
}

TEST_F(CustomIconFilesTest, ListsRegularFilesOfSubfoldersButNoLinksOrTemporaries) {
    const fs::path folder = data() / "Icons";
    fs::create_directories(folder / "Library" / "Deep");
    std::ofstream(folder / "Library" / "Deep" / "a.png") << "a";
    std::ofstream(folder / "b.png") << "b";
    // Has the form of a temporary file: a dot, the final name, a UUID and ".tmp". It must be left
    // out, while ".hidden" is listed, so a leading dot alone does not exclude a file.
    std::ofstream(folder / ".b.png.00000000-0000-4000-8000-000000000009.tmp") << "partial";
    std::ofstream(folder / ".hidden") << "h";
    fs::create_symlink(folder / "b.png", folder / "link.png");
    // Following this link would list a.png a second time under another path.
    fs::create_directory_symlink(folder / "Library", folder / "LinkedFolder");

    // Sorted by path in byte order: "." comes before "L", and capitals before small letters.
    EXPECT_EQ(icons().list(),
              (std::vector<std::string>{(folder / ".hidden").string(), (folder / "Library" / "Deep" / "a.png").string(),
                                        (folder / "b.png").string()}));
}

// Every icon listed after a power cut holds the whole image; once save() has returned
// the new one is listed.
TEST(CustomIconFilesPowerLoss, AnIconIsWholeOrNotListedAndSurvivesOnceSaved) {
    constexpr const char* data = "/home/user/data";
    const std::string png = encodedImage(64, 64);
    std::string saved;
    // Opens the folder anew on the file system as it is after the loss, with a generator of its
    // own that starts elsewhere.
    const auto listed = [&](zavorovu::PowerLossFileSystem& fs) {
        zavorovu::SequentialUuidGenerator uuids(900);
        return CustomIconFiles(data, zavorovu::StorageFiles(fs, uuids)).list();
    };
    zavorovu::PowerLossScenario scenario;
    scenario.name = "custom icon save";
    scenario.setUp = [&](zavorovu::PowerLossFileSystem& fs) { fs.makeFolders(data); };
    scenario.operation = [&](zavorovu::PowerLossFileSystem& fs) {
        // Small writes split the image into several pieces, so a power cut can also fall in the
        // middle of it.
        fs.maximumWrite = 32;
        zavorovu::SequentialUuidGenerator uuids;
        // The generator starts afresh on each run, so the icon gets the same name each time and
        // `saved` fits whichever run is checked.
        saved = CustomIconFiles(data, zavorovu::StorageFiles(fs, uuids)).save(png, "png");
    };
    // Empty on purpose: the list has to be right straight after the loss, without any cleaning up
    // first.
    scenario.recover = [](zavorovu::PowerLossFileSystem&) {};
    // Applies to a loss at any point, so an empty list is fine here; a listed file with other
    // bytes is not.
    scenario.check = [&](zavorovu::PowerLossFileSystem& fs) -> std::optional<std::string> {
        for (const std::string& path : listed(fs))
            if (fs.live().find(path)->data != png) return "a partial icon at " + path;
        return std::nullopt;
    };
    // Applies once save() has returned: exactly this one icon must be listed, neither missing nor
    // joined by a leftover.
    scenario.checkCompleted = [&](zavorovu::PowerLossFileSystem& fs) -> std::optional<std::string> {
        if (listed(fs) != std::vector<std::string>{saved}) return std::string("the saved icon did not survive");
        return std::nullopt;
    };
    const zavorovu::PowerLossReport report = zavorovu::explorePowerLoss(scenario, zavorovu::PowerLossBudget{});
    // Guards the test itself, since a run that met a single disk state would find no loss and
    // prove little.
    EXPECT_GT(report.distinct, 1u);
    EXPECT_EQ(report.lossCount, 0u) << report.summary();
}

}  // namespace
}  // namespace veskadock
