/*
 * Tests the path helpers that split, join, compare and resolve paths. All but resolving are
 * checked as plain text functions over tables of inputs, so those paths need not exist. Resolving
 * runs on a real temporary folder through a FailingFileSystem, which logs the calls and can make
 * one fail.
 */
#include "ZavoRovu/fileops/FilePaths.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// One path and what each of the three functions must return for it. Only trimmed drops trailing
// slashes; the other two cut the path as given.
struct SplitCase {
    std::string path;
    std::string trimmed;
    std::string parent;
    std::string lastComponent;
};

TEST(FilePaths, SplitsEveryKindOfPathTheSameWay) {
    // The cut is at the last slash, so "/a/b//" gives "/a/b/" and an empty name. Without a slash
    // the parent is ".". The byte FF is not valid UTF-8 and must pass through unchanged.
    const SplitCase cases[] = {
        {"/a/b", "/a/b", "/a", "b"},
        {"/a", "/a", "/", "a"},
        {"/", "/", "/", ""},
        {"///", "/", "//", ""},
        // A trailing slash leaves no name: nothing is taken for the folder above.
        {"/a/b/", "/a/b", "/a/b", ""},
        {"/a/b//", "/a/b", "/a/b/", ""},
        {"", "", ".", ""},
        {"a", "a", ".", "a"},
        {"a/b", "a/b", "a", "b"},
        // Dots are names like any other; only resolving follows them.
        {"/a/.", "/a/.", "/a", "."},
        {"/a/..", "/a/..", "/a", ".."},
        {"..", "..", ".", ".."},
        {"//a", "//a", "/", "a"},
        {"/a b/c\xC3\xA9\xFF", "/a b/c\xC3\xA9\xFF", "/a b", "c\xC3\xA9\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(paths::trimmed(c.path), c.trimmed);
        EXPECT_EQ(paths::parent(c.path), c.parent);
        EXPECT_EQ(paths::lastComponent(c.path), c.lastComponent);
    }
}

TEST(FilePaths, JoinsWithOneSlash) {
    // A slash is added only where the parent does not end in one, so "/a/" and "b" give "/a/b". An
    // empty parent counts as the root.
    const struct {
        std::string parent;
        std::string name;
        std::string joined;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/", "b", "/b"},  {"", "b", "/b"},       {"/a/", "b", "/a/b"},
        {"a", "b", "a/b"},   {"/a", "", "/a/"}, {"/a", "..", "/a/.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.parent + "\" + \"" + c.name + "\"");
        EXPECT_EQ(paths::join(c.parent, c.name), c.joined);
    }
    // Splitting a joined path gives its parts back.
    EXPECT_EQ(paths::parent(paths::join("/x/y", "z")), "/x/y");
    EXPECT_EQ(paths::lastComponent(paths::join("/", "z")), "z");
}

TEST(FilePaths, LiesBelowByWholeComponents) {
    // A folder does not lie below itself, with or without a trailing slash, and "/ab" shares
    // letters with "/a" but no whole component.
    const struct {
        std::string path;
        std::string folder;
        bool below;
    } cases[] = {
        {"/a/b", "/a", true}, {"/a/b/c", "/a", true}, {"/a", "/", true},    {"/a", "/a", false},
        {"/ab", "/a", false}, {"/", "/", false},      {"/a/", "/a", false}, {"/b/a", "/a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        EXPECT_EQ(paths::liesBelow(c.path, c.folder), c.below);
    }
}

TEST(FilePaths, ResolvesThroughTheFileSystemSeam) {
    TemporaryDirectory dir;
    // The temporary folder may itself be reached through a link, so expected paths are built on
    // its resolved form.
    const std::string real = paths::resolve(FileSystem::system(), dir.path());
    test::writeTextFile(dir / "file", "x");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "link").c_str()), 0);

    FailingFileSystem fs;
    // The link leads to sub, and ".." then leads from there back to the folder that holds the
    // file.
    EXPECT_EQ(paths::resolve(fs, dir / "link/../file"), real + "/file");
    EXPECT_EQ(paths::resolve(fs, dir / "sub/./"), real + "/sub");
    EXPECT_EQ(fs.log(), (std::vector<FileSystemCall>{FileSystemCall::realPath, FileSystemCall::realPath}));

    // Gives 0 when nothing is thrown, so a path that resolves cannot pass for an expected error.
    const auto codeOf = [&](const std::string& path) {
        try {
            paths::resolve(fs, path);
        } catch (const std::system_error& error) {
            return error.code().value();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(dir / "missing"), ENOENT);
    EXPECT_EQ(codeOf(dir / "file/x"), ENOTDIR);
    // The folder exists, so EIO can come only from the failure set here, which hits the next
    // realPath call although others came before.
    fs.failCall(1, EIO, FileSystemCall::realPath);
    EXPECT_EQ(codeOf(dir.path()), EIO);
}

}  // namespace
}  // namespace zavorovu
