/*
 * Builds real files, links and a FIFO in a temporary folder and asks which desktop file id each
 * path gets. The fixture passes its own applications folder as the sole search root, so the
 * entries installed on the machine play no part. An id comes from a path's place below that root,
 * and a path gets none when its name, its file type, its size or its content does not fit. The
 * tests go from plain entries through links to refusals and the size limit.
 */
#include "Platform/linux/InstalledApplicationIdentity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform::x11 {
namespace {

// The smallest entry the tests count as valid. Cases that write it and still expect no id are
// therefore refused for their name or size, not for their text.
constexpr const char* entry = "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n";

class InstalledApplicationIdentityTest : public ::testing::Test {
protected:
    std::string folder() const { return directory.path().toStdString(); }
    std::string applications() const { return folder() + "/applications"; }
    // Creates the missing parent folders, so a name may hold a subfolder such as
    // "kde/editor.desktop", and returns the full path ready for identity().
    std::string write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(applications() + "/" + name).parent_path());
        const std::string path = applications() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::optional<std::string> identity(const std::string& path) {
        return installedApplicationIdentity(path, {applications()});
    }

    QTemporaryDir directory;
};

TEST_F(InstalledApplicationIdentityTest, AnApplicationEntryIsKnownByItsDesktopFileId) {
    EXPECT_EQ(identity(write("org.example.Editor.desktop", entry)), "org.example.Editor.desktop");
    // Each folder below the root joins the id with a dash: "kde/editor.desktop" becomes
    // "kde-editor.desktop".
    EXPECT_EQ(identity(write("kde/editor.desktop", entry)), "kde-editor.desktop");
    // Outside every applications folder: its file name.
    const std::string outside = folder() + "/loose.desktop";
    std::ofstream(outside) << entry;
    EXPECT_EQ(identity(outside), "loose.desktop");
}

// A linked entry, as Flatpak exports them, is the entry it leads to: read there, and known
// by the link's place among the applications folders, else by the entry's.
TEST_F(InstalledApplicationIdentityTest, ALinkedEntryIsReadWhereItLeads) {
    const std::string installed = folder() + "/app/org.example.Viewer/export/org.example.Viewer.desktop";
    std::filesystem::create_directories(std::filesystem::path(installed).parent_path());
    std::ofstream(installed) << entry;
    std::filesystem::create_directories(applications());
    const std::string exported = applications() + "/org.example.Viewer.desktop";
    ASSERT_EQ(::symlink(installed.c_str(), exported.c_str()), 0);
    EXPECT_EQ(identity(exported), "org.example.Viewer.desktop");
    // A user's link elsewhere to an installed entry: the entry's own id.
    const std::string target = write("kde/real.desktop", entry);
    const std::string loose = folder() + "/Desktop/mine.desktop";
    std::filesystem::create_directories(folder() + "/Desktop");
    ASSERT_EQ(::symlink(target.c_str(), loose.c_str()), 0);
    // The link lies outside the root, so the target's place decides: "kde/real.desktop" gives
    // "kde-real.desktop", not "mine.desktop".
    EXPECT_EQ(identity(loose), "kde-real.desktop");
    // A link to something that is no entry, or to nothing, has none.
    const std::string text = write("notes.txt", entry);
    // The link's own name ends in ".desktop" and the text is a valid entry; the target's name
    // "notes.txt" is what rules it out.
    ASSERT_EQ(::symlink(text.c_str(), (applications() + "/notes.desktop").c_str()), 0);
    EXPECT_EQ(identity(applications() + "/notes.desktop"), std::nullopt);
    ASSERT_EQ(::symlink((folder() + "/gone.desktop").c_str(), (applications() + "/dangling.desktop").c_str()), 0);
    EXPECT_EQ(identity(applications() + "/dangling.desktop"), std::nullopt);
}

TEST_F(InstalledApplicationIdentityTest, AnythingButARegularSmallApplicationEntryHasNone) {
    std::filesystem::create_directories(applications());
    // A FIFO swapped in is refused without waiting for a writer.
    const std::string fifo = applications() + "/fifo.desktop";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(identity(fifo), std::nullopt);
    std::filesystem::create_directories(applications() + "/folder.desktop");
    EXPECT_EQ(identity(applications() + "/folder.desktop"), std::nullopt);
    EXPECT_EQ(identity(applications() + "/missing.desktop"), std::nullopt);
    // Valid text under a name without the ".desktop" ending.
    EXPECT_EQ(identity(write("link.txt", entry)), std::nullopt);
    EXPECT_EQ(identity(write("kind.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n")),
              std::nullopt);
    EXPECT_EQ(identity(write("nothing.desktop", "no group at all")), std::nullopt);
}

TEST_F(InstalledApplicationIdentityTest, ReadsUpToOneMebibyteAndNotAByteMore) {
    std::string padded = entry;
    padded += "X-Padding=";
    // The entry and the padding key take 67 bytes and the closing newline one, so the limit less
    // 68 is filled with 'a' to land exactly on it.
    const std::string exact = padded + std::string(installedEntryLimit - padded.size() - 1, 'a') + "\n";
    ASSERT_EQ(exact.size(), static_cast<std::size_t>(installedEntryLimit));
    EXPECT_EQ(identity(write("exact.desktop", exact)), "exact.desktop");
    // One byte over refuses the whole entry; it is not cut to the limit and read anyway, though
    // its first part would be valid.
    EXPECT_EQ(identity(write("over.desktop", exact + "b")), std::nullopt);
}

}  // namespace
}  // namespace platform::x11
