#include "Platform/FilePreferences.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
namespace {

class FilePreferencesTest : public ::testing::Test {
protected:
    std::string folder() const { return temporary.path().toStdString() + "/Preferences"; }
    std::string read(const std::string& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void writeFile(const std::string& path, const std::string& text) const { std::ofstream(path) << text; }

    QTemporaryDir temporary;
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    FilePreferenceDomains domains{zavorovu::StorageFiles(fileSystem, uuids), folder()};
};

TEST_F(FilePreferencesTest, ValuesOfEachKindSurviveANewProcess) {
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("autohide", PreferenceValue{true});
    dock.setValue("autohide-delay", PreferenceValue{std::int64_t{86400}});
    dock.setValue("autohide-time-modifier", PreferenceValue{0.5});
    dock.setValue("orientation", PreferenceValue{std::string("left")});
    ASSERT_TRUE(dock.synchronize());
    EXPECT_NE(read(domains.path("com.apple.dock")).find("<plist"), std::string::npos) << "an XML property list";

    FilePreferenceDomains later(zavorovu::StorageFiles(fileSystem, uuids), folder());
    auto& again = later.domain("com.apple.dock");
    EXPECT_EQ(again.value("autohide"), PreferenceValue{true});
    EXPECT_EQ(again.value("autohide-delay"), PreferenceValue{std::int64_t{86400}});
    EXPECT_EQ(again.value("autohide-time-modifier"), PreferenceValue{0.5});
    EXPECT_EQ(again.value("orientation"), PreferenceValue{std::string("left")});
}

TEST_F(FilePreferencesTest, ASynchronizeKeepsKeysItDidNotChangeAndSeesOthersChanges) {
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("autohide", PreferenceValue{false});
    ASSERT_TRUE(dock.synchronize());
    writeFile(domains.path("com.apple.dock"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>autohide</key><false/><key>persistent-apps</key><array><string>x</string></array>"
              "<key>tilesize</key><integer>48</integer></dict></plist>");
    EXPECT_EQ(dock.value("tilesize"), std::nullopt);
    dock.setValue("autohide", std::nullopt);
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), std::nullopt);
    EXPECT_EQ(dock.value("tilesize"), PreferenceValue{std::int64_t{48}});
    EXPECT_EQ(dock.value("persistent-apps"), PreferenceValue{ForeignPreference{}});
    EXPECT_NE(read(domains.path("com.apple.dock")).find("<array>"), std::string::npos);
}

TEST_F(FilePreferencesTest, FailuresReportAndKeepTheChangesAndTheFile) {
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("autohide", PreferenceValue{false});
    ASSERT_TRUE(dock.synchronize());
    const std::string before = read(domains.path("com.apple.dock"));

    dock.setValue("autohide", PreferenceValue{true});
    fileSystem.reset();
    fileSystem.failCall(1, EIO, zavorovu::FileSystemCall::renameReplacing);
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(read(domains.path("com.apple.dock")), before);
    fileSystem.reset();
    EXPECT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{true});

    writeFile(domains.path("com.apple.dock"), "not a property list");
    dock.setValue("autohide", PreferenceValue{false});
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(read(domains.path("com.apple.dock")), "not a property list");
}

TEST_F(FilePreferencesTest, DomainNamesStayInsideTheFolder) {
    for (const char* name : {"", "../escape", ".hidden", "a/b"})
        EXPECT_THROW(domains.domain(name), std::invalid_argument) << name;
}

}  // namespace
}  // namespace platform
