#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include "ZavoRovu/fileops/MoveFixture.h"

#include <gtest/gtest.h>

namespace zavorovu {
namespace {

// Folders of one volume share an identifier; another volume has its own.
TEST(VolumeIdentifierTest, NamesVolumesNotFolders) {
    testing::TemporaryDirectory root;
    testing::makeDirectoryAt(root / "a");
    auto& volumes = VolumeIdentifier::system();
    const auto here = volumes.volumeID(root.path());
    if (!here) GTEST_SKIP() << "the file system of the temporary folder has no identifier";
    EXPECT_EQ(volumes.volumeID(root / "a"), here);
    EXPECT_EQ(volumes.volumeID(root / "missing"), std::nullopt);
    testing::OtherVolume other(root.path());
    if (other.path.empty()) GTEST_SKIP() << other.why;
    const auto there = volumes.volumeID(other.path);
    ASSERT_TRUE(there.has_value());
    EXPECT_NE(there, here);
}

}  // namespace
}  // namespace zavorovu
