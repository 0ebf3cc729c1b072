/*
 * Checks which name a duplicate gets beside its original and which paths are refused. The naming
 * tests use a real temporary folder, because the answer depends on the names already there. The
 * refusal test uses a file system that counts its calls, to show that the path is judged before
 * the disk is touched.
 */
#include "ZavoRovu/fileops/BrowserDuplicate.h"

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

TEST(BrowserDuplicate, TheCopyWordGoesBeforeTheLastExtension) {
    TemporaryDirectory folder;
    // None of these items exists in the folder, so the extension is judged by the name alone, and
    // the first candidate is free.
    const struct {
        const char* name;
        const char* first;
    } cases[] = {
        {"report.pdf", "report 副本.pdf"},
        {"Photos", "Photos 副本"},
        {"archive.tar.gz", "archive.tar 副本.gz"},
        {"Notes.app", "Notes 副本.app"},
        // A leading dot starts a hidden name, not an extension.
        {".profile", ".profile 副本"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserDuplicate::destination(folder / c.name, FileSystem::system()), folder / c.first);
    }
}

TEST(BrowserDuplicate, TheFirstFreeNameIsTakenGapsFirstAndADanglingLinkCountsAsTaken) {
    TemporaryDirectory folder;
    test::writeTextFile(folder / "report.pdf", "");
    test::writeTextFile(folder / "report 副本.pdf", "");
    // The first copy has no number, so the second candidate is numbered 2.
    EXPECT_EQ(BrowserDuplicate::destination(folder / "report.pdf", FileSystem::system()), folder / "report 副本 2.pdf");
    // The link's target does not exist, so a check that followed links would call this name free.
    // With 2 and 3 both taken, the answer is 4.
    FileSystem::system().makeSymbolicLink(folder / "nowhere", AT_FDCWD, folder / "report 副本 2.pdf");
    test::writeTextFile(folder / "report 副本 3.pdf", "");
    EXPECT_EQ(BrowserDuplicate::destination(folder / "report.pdf", FileSystem::system()), folder / "report 副本 4.pdf");
    // This opens a gap before 2 and 3; the search starts from the unnumbered name again and does
    // not go on to 4.
    FileSystem::system().unlink(AT_FDCWD, folder / "report 副本.pdf", 0);
    EXPECT_EQ(BrowserDuplicate::destination(folder / "report.pdf", FileSystem::system()), folder / "report 副本.pdf");
    // Nothing is made.
    EXPECT_EQ(test::directoryNames(folder.path()),
              (std::vector<std::string>{"report 副本 2.pdf", "report 副本 3.pdf", "report.pdf"}));
}

TEST(BrowserDuplicate, OnlyALocalPathWithANameIsCopied) {
    FailingFileSystem counted;
    // The explicit length of 4 keeps the NUL and the `b` in the string; otherwise it would end as
    // the plain path `/a`.
    for (const std::string& path :
         {std::string("relative/a.txt"), std::string("/folder/"), std::string(""), std::string("/a\0b", 4)}) {
        SCOPED_TRACE(path);
        try {
            BrowserDuplicate::destination(path, counted);
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& error) {
            EXPECT_EQ(error.message(), "只能复制本机文件");
        }
    }
    EXPECT_EQ(counted.calls(), 0u);
}

}  // namespace
}  // namespace zavorovu
