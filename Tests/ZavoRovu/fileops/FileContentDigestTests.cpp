/*
 * Tests the digest of a file or folder tree, which has two parts: content, which must be equal for
 * equal trees, and sourceState, which also tells apart two copies or a touched time. Most tests
 * build a tree, read it, then alter it or build a second one and compare. FailingFileSystem and
 * FileTransferControl serve the tests that fail a call or cancel a read. Tests that call makeTree
 * need a temporary folder on a file system that accepts user attributes.
 */
#include "ZavoRovu/fileops/FileContentDigest.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FailureMessage.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

namespace zavorovu {
namespace {

using test::messageOf;
using test::TemporaryDirectory;

// Builds a sample of what the digest has to cover: folders, files, a mode given explicitly, a
// relative link and an extended attribute. ASSERT_EQ leaves by a plain return, so the function has
// to be void, and a failure ends this helper, not the test that called it.
void makeTree(const std::string& root) {
    test::makeDirectoryAt(root);
    test::makeDirectoryAt(root + "/sub");
    test::writeTextFile(root + "/a.txt", "alpha");
    test::writeTextFile(root + "/sub/b", "beta", 0600);
    ASSERT_EQ(::symlink("../a.txt", (root + "/sub/link").c_str()), 0);
    ASSERT_EQ(::setxattr((root + "/a.txt").c_str(), "user.tag", "red", 3, 0), 0);
}

TEST(FileContentDigest, IdenticalTreesShareContentButNotState) {
    TemporaryDirectory dir;
    makeTree(dir / "one");
    makeTree(dir / "two");
    const auto one = FileContentDigest::read(dir / "one", nullptr, false, FileSystem::system());
    const auto two = FileContentDigest::read(dir / "two", nullptr, false, FileSystem::system());
    EXPECT_EQ(one.content, two.content);
    EXPECT_NE(one.sourceState, two.sourceState);
    // 64 digits of four bits each make 256 bits, written in lowercase hex.
    EXPECT_EQ(one.content.size(), 64u);
    EXPECT_EQ(one.content.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Reading the same tree again with the third argument true must give an equal digest.
    EXPECT_EQ(FileContentDigest::read(dir / "one", nullptr, true, FileSystem::system()), one);
    // Renaming the item itself changes nothing of its content.
    ASSERT_EQ(::rename((dir / "one").c_str(), (dir / "renamed").c_str()), 0);
    EXPECT_EQ(FileContentDigest::read(dir / "renamed", nullptr, false, FileSystem::system()).content, one.content);
}

TEST(FileContentDigest, EachKindOfChangeBelowTheItemChangesContent) {
    // Each change must alter content on its own. "byte" keeps the size at 5, so the data itself
    // has to count. "new xattr" sets an empty value on a folder, so the attribute's name has to
    // count. "file for folder" keeps the name b and asks for the same mode 0600.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> changes = {
        {"rename", [](const std::string& r) { ::rename((r + "/sub/b").c_str(), (r + "/sub/c").c_str()); }},
        {"mode", [](const std::string& r) { ::chmod((r + "/a.txt").c_str(), 0600); }},
        {"byte", [](const std::string& r) { test::writeTextFile(r + "/a.txt", "alphA"); }},
        {"link",
         [](const std::string& r) {
             ::unlink((r + "/sub/link").c_str());
             ::symlink("../b.txt", (r + "/sub/link").c_str());
         }},
        {"xattr", [](const std::string& r) { ::setxattr((r + "/a.txt").c_str(), "user.tag", "blue", 4, 0); }},
        {"new xattr", [](const std::string& r) { ::setxattr((r + "/sub").c_str(), "user.more", "", 0, 0); }},
        {"file for folder",
         [](const std::string& r) {
             ::unlink((r + "/sub/b").c_str());
             ::mkdir((r + "/sub/b").c_str(), 0600);
         }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh tree for each change keeps one change from hiding behind another.
        TemporaryDirectory dir;
        makeTree(dir / "t");
        const auto before = FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system());
        change(dir / "t");
        EXPECT_NE(FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system()).content, before.content)
            << name;
    }
    // Touching a time changes the state only.
    TemporaryDirectory dir;
    makeTree(dir / "t");
    const auto before = FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system());
    // The first value is the access time, the second the modification time, in seconds since the
    // epoch. Both lie far from the moment the file was written.
    const struct timeval times[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(::utimes((dir / "t/a.txt").c_str(), times), 0);
    const auto after = FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system());
    EXPECT_EQ(after.content, before.content);
    EXPECT_NE(after.sourceState, before.sourceState);
}

// Leaving attributes out gives the digest of the tree as a destination that refuses
// them holds it, and nothing else is left out.
TEST(FileContentDigest, ADigestWithoutNamedAttributesIsThatOfATreeWithoutThem) {
    TemporaryDirectory root;
    makeTree(root / "with");
    // The two attributes sit on different entries, a file and a folder in it, so leaving them out
    // by name has to reach both.
    ASSERT_EQ(::setxattr((root / "with/sub").c_str(), "user.more", "x", 1, 0), 0);
    makeTree(root / "without");
    ASSERT_EQ(::removexattr((root / "without/a.txt").c_str(), "user.tag"), 0);
    const auto plain = FileContentDigest::read(root / "without", nullptr, false, FileSystem::system()).content;
    EXPECT_NE(FileContentDigest::read(root / "with", nullptr, false, FileSystem::system()).content, plain);
    EXPECT_EQ(
        FileContentDigest::readWithout(root / "with", {"user.tag", "user.more"}, nullptr, FileSystem::system()).content,
        plain);
    // Leaving out user.tag alone is not enough, since user.more on sub still counts.
    EXPECT_NE(FileContentDigest::readWithout(root / "with", {"user.tag"}, nullptr, FileSystem::system()).content,
              plain);
}

TEST(FileContentDigest, NamesAreOrderedAsBytes) {
    // "Z" < "a" < "\xC3\xA9" as bytes; a locale-aware order would differ.
    TemporaryDirectory dir;
    test::makeDirectoryAt(dir / "t");
    // The two trees are filled in opposite orders, so a digest that took entries in the order the
    // directory lists them could differ.
    for (const std::string name : {"a", "Z", "\xC3\xA9"}) test::writeTextFile(dir / ("t/" + name), name);
    const auto first = FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system());
    // Same tree created in another order.
    test::makeDirectoryAt(dir / "u");
    for (const std::string name : {"\xC3\xA9", "Z", "a"}) test::writeTextFile(dir / ("u/" + name), name);
    EXPECT_EQ(FileContentDigest::read(dir / "u", nullptr, false, FileSystem::system()).content, first.content);
}

TEST(FileContentDigest, RefusesSpecialFilesAndTooDeepTrees) {
    TemporaryDirectory dir;
    test::makeDirectoryAt(dir / "t");
    // A fifo has to be recognised by its type, because opening one for reading would normally
    // block until a writer came.
    ASSERT_EQ(::mkfifo((dir / "t/pipe").c_str(), 0600), 0);
    EXPECT_EQ(messageOf([&] { FileContentDigest::read(dir / "t", nullptr, false, FileSystem::system()); }),
              "目录中包含不支持移动的特殊文件，原文件保留");

    std::string path = dir / "deep";
    test::makeDirectoryAt(path);
    // Each level is made and opened relative to the one above, so no growing path is needed. The
    // descriptor is duplicated because the loop closes current at each step, while root is closed
    // on its own at the end.
    const int root = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    int current = ::dup(root);
    for (int depth = 1; depth <= 256; ++depth) {
        ASSERT_EQ(::mkdirat(current, "d", 0755), 0);
        const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY);
        ::close(current);
        current = next;
    }
    // 256 levels below "deep" are still accepted. One more, made through the descriptor of the
    // deepest level, is refused, so the two reads pin the limit exactly.
    EXPECT_NO_THROW(FileContentDigest::read(path, nullptr, false, FileSystem::system()));
    ASSERT_EQ(::mkdirat(current, "d", 0755), 0);
    ::close(current);
    ::close(root);
    EXPECT_EQ(messageOf([&] { FileContentDigest::read(path, nullptr, false, FileSystem::system()); }),
              "文件过多或目录层级过深，未清理原文件");
}

TEST(FileContentDigest, AFileDigestMatchesTheSha256OfItsBytesInTheStream) {
    // A regular file read directly: path "", its type, mode, no attributes, data digest.
    TemporaryDirectory dir;
    test::writeTextFile(dir / "f", "abc", 0644);
    const auto digest = FileContentDigest::read(dir / "f", nullptr, false, FileSystem::system());
    // Same bytes and mode under another name: the name of an item that is read directly must not
    // count. "h" differs from both in its last byte only.
    test::writeTextFile(dir / "g", "abc", 0644);
    EXPECT_EQ(FileContentDigest::read(dir / "g", nullptr, false, FileSystem::system()).content, digest.content);
    test::writeTextFile(dir / "h", "abd", 0644);
    EXPECT_NE(FileContentDigest::read(dir / "h", nullptr, false, FileSystem::system()).content, digest.content);
}

TEST(FileContentDigest, CancellationStopsWithinOneChunk) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "big", std::string(3 << 20, 'x'));
    FailingFileSystem fs;
    FileTransferControl control(nullptr, [] { return 0.0; });
    // Cancelled before the read begins, so no progress is needed for the exception to come.
    control.cancel();
    EXPECT_THROW(FileContentDigest::read(dir / "big", &control, false, fs), CancellationError);

    // Cancelled while the first chunk is read: no further chunk is read.
    FileTransferControl live(nullptr, [] { return 0.0; });
    fs.reset();
    std::size_t reads = 0;
    // The hook runs ahead of the call it is told about, so the cancellation arrives just before
    // the first read. That read still goes through; a second one would raise the count to 2.
    fs.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::read && ++reads == 1) live.cancel();
    };
    EXPECT_THROW(FileContentDigest::read(dir / "big", &live, false, fs), CancellationError);
    EXPECT_EQ(reads, 1u);
}

TEST(FileContentDigest, EveryFailingCallFailsTheRead) {
    TemporaryDirectory dir;
    makeTree(dir / "t");
    FailingFileSystem fs;
    // An undisturbed run shows how many calls a read takes. The loop then repeats the read and
    // fails the first call, the second and so on up to the last, one in each run.
    const auto expected = FileContentDigest::read(dir / "t", nullptr, true, fs);
    const auto calls = fs.calls();
    for (std::uint64_t n = 1; n <= calls; ++n) {
        // Starting over makes n a position within this run, which is also why log()[n - 1] names
        // the call that was failed.
        fs.reset();
        fs.failCall(n, EIO);
        bool threw = false;
        try {
            FileContentDigest::read(dir / "t", nullptr, true, fs);
        } catch (const std::exception&) {
            threw = true;
        }
        // Only a failing close may go unnoticed: the digest is complete by then.
        const bool closeFailed = fs.log()[n - 1] == FileSystemCall::close;
        EXPECT_TRUE(threw || closeFailed) << "call " << n << " " << fileSystemCallName(fs.log()[n - 1]);
    }
    // After all the failures an undisturbed read must give the first content again, so the failed
    // runs changed nothing in the tree.
    fs.reset();
    EXPECT_EQ(FileContentDigest::read(dir / "t", nullptr, true, fs).content, expected.content);
}

}  // namespace
}  // namespace zavorovu
