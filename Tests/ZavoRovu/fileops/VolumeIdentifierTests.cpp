#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include "ZavoRovu/fileops/MoveFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace zavorovu {
namespace {

// Folders of one volume share an identifier; another volume has its own.
TEST(VolumeIdentifierTest, NamesVolumesNotFolders) {
    test::TemporaryDirectory root;
    test::makeDirectoryAt(root / "a");
    auto& volumes = VolumeIdentifier::system();
    const auto here = volumes.volumeID(root.path());
    if (!here) GTEST_SKIP() << "the file system of the temporary folder has no identifier";
    EXPECT_EQ(volumes.volumeID(root / "a"), here);
    EXPECT_EQ(volumes.volumeID(root / "missing"), std::nullopt);
    test::OtherVolume other(root.path());
    if (other.path.empty()) GTEST_SKIP() << other.why;
    const auto there = volumes.volumeID(other.path);
    ASSERT_TRUE(there.has_value());
    EXPECT_NE(there, here);
}

// A test across volumes that finds none says why in its skip message.
TEST(OtherVolume, SaysWhyThereIsNone) {
    test::TemporaryDirectory root;
    const test::OtherVolume other(root / "missing", root / "no-memory");
    EXPECT_EQ(other.path, "");
    EXPECT_EQ(other.why, "no second volume: cannot make the mount point " + root / "missing/other-volume" +
                             " (No such file or directory); cannot make a folder in " + root / "no-memory" +
                             " (No such file or directory)");
}

// scripts/test asks for a second volume when it runs as root, where one can be
// mounted: without it every test across volumes would only be skipped.
TEST(OtherVolume, IsThereWhereRequired) {
    const char* required = std::getenv("WHARFLINE_REQUIRE_SECOND_VOLUME");
    test::TemporaryDirectory root;
    const test::OtherVolume other(root.path());
    if (required == nullptr || std::string_view(required) != "1") {
        if (other.path.empty()) GTEST_SKIP() << other.why;
        return;
    }
    EXPECT_NE(other.path, "") << other.why << "; the tests across volumes would all be skipped";
}

}  // namespace
}  // namespace zavorovu
