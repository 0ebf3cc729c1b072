/*
 * Checks BrowserFiles against real files in temporary folders: its listing, which filters and
 * sorts rows, and its rename, which must not replace an existing name. A listing test fills a
 * BrowserReadRequest with either a directory or a list of references and compares the rows from
 * entries(). The rename tests pass a FailingFileSystem where they need to count calls, act just
 * before one or make one fail, and the system's own file system elsewhere. Expected refusals
 * arrive as ConfigError and are compared by their text, while errors of the file system arrive as
 * std::system_error and are compared by code.
 */
#include "ZavoRovu/browser/BrowserFiles.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// Sets access and modification time to the same whole second. The paths passed in are absolute, so
// AT_FDCWD has no effect on where they lead.
void setModified(const std::string& path, std::int64_t seconds) {
    FileSystem::system().setTimes(AT_FDCWD, path, FileTime{seconds, 0}, FileTime{seconds, 0}, 0);
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as which rows
// are present.
std::vector<std::string> names(const std::vector<BrowserEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.name);
    return result;
}

// A folder with a subfolder, two numbered files, two pictures whose extensions differ only
// in letter case, and a hidden file, each with its own modification time and size.
class BrowserListingTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture. Dates are set after the contents, because writing to a
    // file would move its modification time to the present.
    void SetUp() override {
        test::makeDirectoryAt(folder / "Sub");
        test::writeTextFile(folder / "file 10", "abc");
        test::writeTextFile(folder / "file 2", std::string(30, 'x'));
        test::writeTextFile(folder / "b.JPG", std::string(20, 'x'));
        test::writeTextFile(folder / "a.jpg", std::string(20, 'x'));
        test::writeTextFile(folder / ".hidden", "h");
        // The dates follow neither the names nor the sizes: newest first the visible rows are
        // b.JPG, file 10, file 2, a.jpg, Sub. A sort that used the wrong key would therefore show
        // up.
        setModified(folder / "Sub", 1000);
        setModified(folder / "file 10", 3000);
        setModified(folder / "file 2", 2000);
        setModified(folder / "b.JPG", 4000);
        setModified(folder / "a.jpg", 1500);
        setModified(folder / ".hidden", 5000);
    }

    // Builds a fresh request on each call, so no option carries over from one expectation to the
    // next. By default hidden files stay out and no search text is set.
    std::vector<std::string> list(const std::string& sort, bool reverse, bool foldersFirst, bool hidden = false,
                                  const std::string& query = "") {
        BrowserReadRequest request;
        request.directory = folder.path();
        request.sort = sort;
        request.reverse = reverse;
        request.foldersFirst = foldersFirst;
        request.hidden = hidden;
        request.query = query;
        return names(BrowserFiles::entries(request, FileSystem::system()));
    }

    // GoogleTest constructs a new fixture object for each test, so tests do not see one another's
    // files.
    TemporaryDirectory folder;
};

TEST_F(BrowserListingTest, EachSortReverseAndFoldersFirstGivesItsOrder) {
    using Names = std::vector<std::string>;
    // Dates and sizes run from high to low unless reversed. Sort words are matched with their
    // letter case: "Name" is treated like an unknown word and falls back to the order by name.
    // With foldersFirst, reversing acts within the files and Sub stays in front. For size reversed
    // that gives Sub, then 3 bytes (file 10), 20 (b.JPG, a.jpg) and 30 (file 2); the tie at 20 is
    // turned round too.
    const struct {
        const char* sort;
        bool reverse, foldersFirst;
        Names expected;
    } cases[] = {
        // Letter case is ignored and digit runs count by value.
        {"name", false, false, {"a.jpg", "b.JPG", "file 2", "file 10", "Sub"}},
        {"unknown word", false, false, {"a.jpg", "b.JPG", "file 2", "file 10", "Sub"}},
        {"name", true, false, {"Sub", "file 10", "file 2", "b.JPG", "a.jpg"}},
        {"name", false, true, {"Sub", "a.jpg", "b.JPG", "file 2", "file 10"}},
        {"name", true, true, {"Sub", "file 10", "file 2", "b.JPG", "a.jpg"}},
        {"modified", false, false, {"b.JPG", "file 10", "file 2", "a.jpg", "Sub"}},
        {"modified", true, false, {"Sub", "a.jpg", "file 2", "file 10", "b.JPG"}},
        {"modified", false, true, {"Sub", "b.JPG", "file 10", "file 2", "a.jpg"}},
        // Equal sizes by name; a folder reports no size and goes last.
        {"size", false, false, {"file 2", "a.jpg", "b.JPG", "file 10", "Sub"}},
        {"size", true, true, {"Sub", "file 10", "b.JPG", "a.jpg", "file 2"}},
        // No extension first, then upper case before lower case, before the name.
        {"kind", false, false, {"file 2", "file 10", "Sub", "b.JPG", "a.jpg"}},
        // Linux keeps no date of adding: every row lacks it, so the names decide.
        {"added", false, false, {"a.jpg", "b.JPG", "file 2", "file 10", "Sub"}},
        {"Name", false, false, {"a.jpg", "b.JPG", "file 2", "file 10", "Sub"}},
    };
    for (const auto& c : cases) {
        // Names the failing row of the table, since all rows share one expectation.
        SCOPED_TRACE(std::string(c.sort) + (c.reverse ? " reversed" : "") + (c.foldersFirst ? " folders first" : ""));
        EXPECT_EQ(list(c.sort, c.reverse, c.foldersFirst), c.expected);
    }
}

TEST_F(BrowserListingTest, HiddenNamesAndTheSearchTextFilterTheRows) {
    EXPECT_EQ(list("name", false, false, true),
              (std::vector<std::string>{".hidden", "a.jpg", "b.JPG", "file 2", "file 10", "Sub"}));
    // The search ignores letter case and runs over the whole name, extension included.
    EXPECT_EQ(list("name", false, false, false, "jpg"), (std::vector<std::string>{"a.jpg", "b.JPG"}));
    // The space at the end is part of the search text. Here it makes no difference to the result,
    // but in the next check a leading space leaves nothing, so the text must not be trimmed.
    EXPECT_EQ(list("name", false, false, false, "FILE "), (std::vector<std::string>{"file 2", "file 10"}));
    EXPECT_EQ(list("name", false, false, false, " file"), std::vector<std::string>{});
    EXPECT_EQ(list("name", false, false, false, "hid"), std::vector<std::string>{});
    // A row has to pass both filters: "hid" matches .hidden, yet the row appears only when hidden
    // items are asked for as well.
    EXPECT_EQ(list("name", false, false, true, "hid"), std::vector<std::string>{".hidden"});
}

TEST_F(BrowserListingTest, RowsCarryTheirPathKindDateAndSize) {
    BrowserReadRequest request;
    // The extra slash must not reach the rows: the path expected below is the plain join of folder
    // and name, without a doubled slash.
    request.directory = folder.path() + "/";
    request.sort = "name";
    const auto entries = BrowserFiles::entries(request, FileSystem::system());
    // Six items exist and .hidden is left out. In name order index 1 is b.JPG and index 4 is Sub,
    // which the checks below rely on.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].path, folder / "b.JPG");
    EXPECT_FALSE(entries[1].directory);
    EXPECT_EQ(entries[1].size, 20);
    EXPECT_EQ(entries[1].modified, (FileTime{4000, 0}));
    EXPECT_FALSE(entries[1].added);
    EXPECT_FALSE(entries[1].created) << "read only for its own sort";
    EXPECT_TRUE(entries[4].directory);
    // A folder's row gives 0 rather than the size the file system reports for the directory
    // itself.
    EXPECT_EQ(entries[4].size, 0);
}

TEST(BrowserListing, AFolderThatCannotBeListedFailsWithItsError) {
    TemporaryDirectory folder;
    BrowserReadRequest request;
    request.directory = folder / "missing";
    try {
        BrowserFiles::entries(request, FileSystem::system());
        // Reached only if no exception was thrown. Without it a listing that quietly came back
        // empty would pass.
        FAIL() << "listed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    test::writeTextFile(folder / "plain", "");
    // A path that exists but is no directory must fail too, not give an empty list. Only the
    // exception type is checked here.
    request.directory = folder / "plain";
    EXPECT_THROW(BrowserFiles::entries(request, FileSystem::system()), std::system_error);
}

TEST(BrowserListing, TwoNamesThatDifferOnlyInNormalisationAreTwoFilesOfAFolderButOneReference) {
    TemporaryDirectory folder;
    // The same visible name in two byte sequences: C3 A9 is the single letter é, while CC 81 is a
    // combining accent that follows a plain e. Linux file systems usually compare names as bytes,
    // so both files can exist side by side.
    const std::string composed = "caf\xC3\xA9", decomposed = "cafe\xCC\x81";
    test::writeTextFile(folder / composed, "one");
    test::writeTextFile(folder / decomposed, "two");
    BrowserReadRequest request;
    request.directory = folder.path();
    request.sort = "name";
    EXPECT_EQ(BrowserFiles::entries(request, FileSystem::system()).size(), 2u);

    BrowserReadRequest references;
    // Three references shrink to one row: the second equals the first canonically, the third byte
    // for byte. The first spelling is the one that is kept.
    references.references = {folder / composed, folder / decomposed, folder / composed};
    references.sort = "manual";
    const auto rows = BrowserFiles::entries(references, FileSystem::system());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, folder / composed);
    // Accents count in the search, in either form.
    request.query = "cafe";
    // The decomposed name does begin with the bytes of "cafe", so a plain byte search would find
    // it. The accent has to be taken together with its letter before comparing.
    EXPECT_EQ(BrowserFiles::entries(request, FileSystem::system()).size(), 0u);
    request.query = "CAF\xC3\x89";
    // The search text is a composed capital É, and it finds both files: letter case and
    // normalisation are evened out on both sides.
    EXPECT_EQ(BrowserFiles::entries(request, FileSystem::system()).size(), 2u);
}

TEST(BrowserListing, ReferencesKeepTheirOrderAndADeletedOneIsStillListed) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "b.txt", "bb");
    test::writeTextFile(folder / "a.txt", "a");
    test::makeDirectoryAt(folder / "Folder");
    test::writeTextFile(folder / ".dot", "");
    const std::string gone = folder / "gone.txt";
    // A name that is no UTF-8 is listed all the same.
    const std::string latin1 = folder / "caf\xE9.txt";
    test::writeTextFile(latin1, "");
    BrowserReadRequest request;
    // Eight references give five rows. The empty path, the second b.txt and .dot drop out, the
    // last because hidden items were not asked for; gone.txt stays although no such file was made.
    request.references = {folder / "b.txt",  "",    gone, folder / "a.txt", folder / "b.txt", folder / ".dot",
                          folder / "Folder", latin1};
    request.sort = "manual";
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(BrowserFiles::entries(request, FileSystem::system())),
              (Names{"b.txt", "gone.txt", "a.txt", "Folder", "caf\xE9.txt"}));
    request.reverse = true;
    EXPECT_EQ(names(BrowserFiles::entries(request, FileSystem::system())),
              (Names{"caf\xE9.txt", "Folder", "a.txt", "gone.txt", "b.txt"}));
    // Folder moves to the front, and the remaining rows keep the reversed order they had before.
    request.foldersFirst = true;
    EXPECT_EQ(names(BrowserFiles::entries(request, FileSystem::system())),
              (Names{"Folder", "caf\xE9.txt", "a.txt", "gone.txt", "b.txt"}));

    // Both options are cleared because the same request is used again; the checks below look for
    // the undated row at the end.
    request.reverse = request.foldersFirst = false;
    request.sort = "modified";
    const auto rows = BrowserFiles::entries(request, FileSystem::system());
    ASSERT_EQ(rows.size(), 5u);
    const BrowserEntry& deleted = rows.back();
    EXPECT_EQ(deleted.path, gone);
    EXPECT_FALSE(deleted.directory);
    EXPECT_EQ(deleted.size, 0);
    EXPECT_EQ(deleted.modified, BrowserEntry::distantPast);

    // A row without a creation date follows every dated one, whatever the file system
    // reports for the others.
    request.sort = "created";
    const auto created = BrowserFiles::entries(request, FileSystem::system());
    ASSERT_EQ(created.size(), 5u);
    EXPECT_EQ(created.back().path, gone);
    EXPECT_FALSE(created.back().created);
}

// The names a folder's ".hidden" lists are hidden items of that folder, as the desktop's
// file managers keep them; shown with the hidden items, and never hidden as references.
TEST(BrowserListing, TheNamesAFoldersHiddenListHoldsAreHidden) {
    TemporaryDirectory folder;
    for (const char* name : {"a.txt", "b.txt", "c d.txt", "caf\xE9"}) test::writeTextFile(folder / name, "");
    // One name per line, and a space belongs to the name. The blank line and "missing", which
    // matches no file, have no effect, the last line needs no line break, and the name ending in
    // E9 must match although it is not valid UTF-8.
    test::writeTextFile(folder / ".hidden", "b.txt\nmissing\n\nc d.txt\ncaf\xE9");
    BrowserReadRequest request;
    request.directory = folder.path();
    request.sort = "name";
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(BrowserFiles::entries(request, FileSystem::system())), Names{"a.txt"});
    request.hidden = true;
    EXPECT_EQ(names(BrowserFiles::entries(request, FileSystem::system())),
              (Names{".hidden", "a.txt", "b.txt", "c d.txt", "caf\xE9"}));

    BrowserReadRequest references;
    // b.txt is on the folder's list and hidden items are not asked for, yet it is shown. The
    // exemption covers the list only: a reference whose name begins with a dot is left out, as
    // .dot shows in the test of references above.
    references.references = {folder / "b.txt", folder / "a.txt"};
    references.sort = "manual";
    EXPECT_EQ(names(BrowserFiles::entries(references, FileSystem::system())), (Names{"b.txt", "a.txt"}));
}

TEST(BrowserListing, ACancelledListingEndsWithTheCancellation) {
    TemporaryDirectory folder;
    // More than 128 files are needed, or the third question would not be reached.
    for (int i = 0; i < 300; ++i) test::writeTextFile(folder / ("f" + std::to_string(i)), "");
    BrowserReadRequest request;
    request.directory = folder.path();
    int asked = 0;
    // The callback counts its calls and answers true on the third, so the count shows both how
    // often the listing asks and that it stops asking once cancelled.
    EXPECT_THROW(BrowserFiles::entries(request, FileSystem::system(), [&] { return ++asked == 3; }), CancellationError);
    EXPECT_EQ(asked, 3) << "at the start and before positions 0 and 128";
    EXPECT_EQ(BrowserFiles::entries(request, FileSystem::system(), [] { return false; }).size(), 300u);
}

// Gives the text of a refusal, or a fixed phrase if the call went through. Other exceptions pass
// through and fail the test, so an error of the file system cannot be mistaken for a refusal.
std::string message(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "no refusal";
}

TEST(BrowserRename, BadNamesAreRefusedBeforeAnyFileAccess) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "a.txt", "a");
    FailingFileSystem counted;
    // The length 3 is needed for the last name: without it the literal would end at its zero byte
    // and become "a", which is a valid name.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a:b"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message([&] { BrowserFiles::rename(folder / "a.txt", name, counted); }), "请输入有效的文件名");
    }
    // The names are judged from their text alone, so a refusal costs no call and cannot depend on
    // the state of the disk.
    EXPECT_EQ(counted.calls(), 0u);
    // The same name touches nothing either.
    EXPECT_EQ(BrowserFiles::rename(folder / "a.txt", "a.txt", counted), folder / "a.txt");
    EXPECT_EQ(counted.calls(), 0u);
    // Spaces are a name like any other.
    EXPECT_EQ(BrowserFiles::rename(folder / "a.txt", "  ", counted), folder / "  ");
    EXPECT_EQ(test::readTextFile(folder / "  "), "a");
}

TEST(BrowserRename, ATakenNameOrADanglingLinkKeepsItsPlace) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "a.txt", "a");
    test::writeTextFile(folder / "b.txt", "b");
    // The link points to a path that does not exist. A check that followed it would find nothing
    // there, although the name "link" is taken.
    FileSystem::system().makeSymbolicLink(folder / "nowhere", AT_FDCWD, folder / "link");
    EXPECT_EQ(message([&] { BrowserFiles::rename(folder / "a.txt", "b.txt", FileSystem::system()); }),
              "已有同名文件，未覆盖");
    EXPECT_EQ(message([&] { BrowserFiles::rename(folder / "a.txt", "link", FileSystem::system()); }),
              "已有同名文件，未覆盖");
    EXPECT_EQ(test::readTextFile(folder / "b.txt"), "b");
    EXPECT_EQ(test::readTextFile(folder / "a.txt"), "a");
    EXPECT_EQ(BrowserFiles::rename(folder / "a.txt", "c.txt", FileSystem::system()), folder / "c.txt");
    EXPECT_EQ(test::directoryNames(folder.path()), (std::vector<std::string>{"b.txt", "c.txt", "link"}));
}

TEST(BrowserRename, ANameTakenInTheMeantimeIsNeverReplaced) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "a.txt", "a");
    FailingFileSystem raced;
    // Runs just before the rename call itself, so b.txt appears after an earlier look at the
    // folder would have found the name free. Only a rename that refuses to replace can still
    // notice it, and the user gets the same message as in the ordinary case.
    raced.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::renameNoReplace) test::writeTextFile(folder / "b.txt", "came first");
    };
    EXPECT_EQ(message([&] { BrowserFiles::rename(folder / "a.txt", "b.txt", raced); }), "已有同名文件，未覆盖");
    EXPECT_EQ(test::readTextFile(folder / "b.txt"), "came first");
    EXPECT_EQ(test::readTextFile(folder / "a.txt"), "a");
}

TEST(BrowserRename, AFileSystemThatCannotPromiseNotToReplaceRefusesTheRename) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "a.txt", "a");
    FailingFileSystem refusing;
    // Makes the first such call fail with EINVAL, which is what renameat2 on Linux reports when a
    // file system does not support the flag against replacing.
    refusing.failCall(1, EINVAL, FileSystemCall::renameNoReplace);
    try {
        BrowserFiles::rename(folder / "a.txt", "b.txt", refusing);
        FAIL() << "renamed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EINVAL);
    }
    EXPECT_EQ(test::directoryNames(folder.path()), std::vector<std::string>{"a.txt"});
    // The log must hold no replacing rename. Falling back to one would make the rename work here,
    // but could overwrite a file that appeared in between.
    EXPECT_FALSE(std::count(refusing.log().begin(), refusing.log().end(), FileSystemCall::renameReplacing));
}

}  // namespace
}  // namespace zavorovu
