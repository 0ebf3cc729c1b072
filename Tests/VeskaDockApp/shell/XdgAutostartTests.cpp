#include "VeskaDock/shell/XdgAutostart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(XdgAutostartTests, TheEntryIsTheInstalledTemplate) {
    EXPECT_EQ(XdgAutostartLoginItem::entryText("VeskaDock"), contents(WHARFLINE_AUTOSTART_TEMPLATE));
    EXPECT_NE(XdgAutostartLoginItem::entryText("/opt/my apps/VeskaDock")
                  .find("Exec=\"/opt/my apps/VeskaDock\" --background-launch\n"),
              std::string::npos);
}

TEST(XdgAutostartTests, FolderFromTheEnvironment) {
    LaunchEnvironment launch;
    launch.variables = {{"HOME", "/home/me/"}};
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/home/me/.config/autostart");
    launch.variables["XDG_CONFIG_HOME"] = "relative";
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/home/me/.config/autostart");
    launch.variables["XDG_CONFIG_HOME"] = "/x/config/";
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder(launch), "/x/config/autostart");
}

TEST(XdgAutostartTests, EnableWritesTheEntryAndReportsFailures) {
    QTemporaryDir temporary;
    const std::string folder = temporary.path().toStdString() + "/config/autostart";
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    XdgAutostartLoginItem item(zavorovu::StorageFiles(fileSystem, uuids), folder, "VeskaDock");
    EXPECT_FALSE(item.isEnabled());

    fileSystem.failCall(1, EROFS, zavorovu::FileSystemCall::renameReplacing);
    const std::optional<std::string> failure = item.enable();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(item.isEnabled());

    fileSystem.reset();
    EXPECT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(item.path()), XdgAutostartLoginItem::entryText("VeskaDock"));
    // Only the entry is left: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Switched off by the desktop's session settings.
    std::ofstream(item.path()) << XdgAutostartLoginItem::entryText("VeskaDock") << "Hidden=true\n";
    EXPECT_FALSE(item.isEnabled());
}

}  // namespace
}  // namespace veskadock
