#include "VeskaDock/shell/VolumeEject.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QTemporaryDir>

#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {
namespace {

// gio names the location it was handed in its answer: a folder whose name is not UTF-8
// reaches it as its own bytes, not as a name with U+FFFD in their place.
TEST(VolumeEject, AVolumeWhoseNameIsNotTextReachesGioAsItsBytes) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string volume = temporary.path().toStdString() + "/caf\xE9-stick";
    ASSERT_TRUE(std::filesystem::create_directory(volume));

    const std::optional<std::string> reason = VolumeEject::eject(volume);
    ASSERT_TRUE(reason) << "a folder that is no mount point cannot be unmounted";
    EXPECT_NE(reason->find(zavorovu::fileUrl(volume)), std::string::npos) << *reason;
    EXPECT_EQ(reason->find("%EF%BF%BD"), std::string::npos) << *reason;
}

}  // namespace
}  // namespace veskadock
