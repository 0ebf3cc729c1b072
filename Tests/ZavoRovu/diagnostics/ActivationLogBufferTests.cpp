/*
 * Drives the log buffer through its whole path with a virtual clock and a real temporary folder: a
 * message is stamped, kept in memory, and written to the log file half a second after the first
 * line of its batch. Time moves when a test calls advance, which also runs the writes that have
 * come due, so the delays cost no waiting. The tests call setDirectory before the lines they
 * expect on disk. They then compare the memory copy, the file and the number of pending writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ZavoRovu/diagnostics/ActivationLogBuffer.h"
#include "ZavoRovu/diagnostics/VirtualDeferral.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// 2025-03-01T09:15:42Z.
constexpr double start = 762'513'342;

// The buffer returned by make reads its clock through a captured pointer to this fixture, so the
// fixture must outlive the buffer and stay where it is. Declaring it first in a test ensures that,
// as locals are destroyed in reverse order.
struct LogFixture {
    TemporaryDirectory temporary;
    test::VirtualDeferral time;
    std::string folder = temporary / "Diagnostics";
    std::string file = folder + "/activation.log";

    ActivationLogBuffer make(bool silent = false) {
        time.now = start;
        return ActivationLogBuffer({StorageFiles(FileSystem::system(), UuidGenerator::system()),
                                    [this] { return time.now; }, time.defer(), silent});
    }
};

// Splits at line feeds and returns the lines without them. Text after the last line feed is not
// returned but fails the expectation, so a half-written last line cannot pass unnoticed.
std::vector<std::string> fileLines(const std::string& path) {
    const std::string text = test::readTextFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
    return lines;
}

TEST(ActivationLogBuffer, BackgroundTestBuildsNoMessageAndWritesNothing) {
    LogFixture fixture;
    ActivationLogBuffer log = fixture.make(true);
    log.setDirectory(fixture.folder);
    int built = 0;
    // The message comes from a callback so that a silent buffer can skip the cost of building it;
    // the counter proves the callback did not run.
    EXPECT_EQ(log.record([&] { return ++built, std::string("never"); }), std::nullopt);
    log.append("built elsewhere");
    fixture.time.advance(1);
    log.flush();
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(test::pathExists(fixture.folder));
}

TEST(ActivationLogBuffer, LinesWithinHalfASecondOfTheFirstAreOneWrite) {
    LogFixture fixture;
    ActivationLogBuffer log = fixture.make();
    log.setDirectory(fixture.folder);
    // record hands back the bare message; the timestamp goes on the stored line alone.
    EXPECT_EQ(log.record([] { return std::string("native-primary kind=app"); }), "native-primary kind=app");
    fixture.time.advance(0.2);
    log.append("launch display=-");
    fixture.time.advance(0.2);
    log.append("completed pid=7 result=performed active=true");
    // Three lines share one scheduled write. Later lines do not push it back: it stays due 0.5 s
    // after the first, and 0.2 + 0.2 + 0.099 = 0.499 s is still too early.
    EXPECT_EQ(fixture.time.pending(), 1u);
    fixture.time.advance(0.099);
    EXPECT_FALSE(test::pathExists(fixture.file)) << "written before 0.5 s";
    fixture.time.advance(0.001);
    EXPECT_EQ(fileLines(fixture.file), (std::vector<std::string>{
                                           "2025-03-01T09:15:42Z native-primary kind=app",
                                           "2025-03-01T09:15:42Z launch display=-",
                                           "2025-03-01T09:15:42Z completed pid=7 result=performed active=true",
                                       }));
    EXPECT_EQ(fixture.time.pending(), 0u);
    // A later line starts a new batch.
    fixture.time.advance(1);
    log.append("quit-end remaining=false");
    fixture.time.advance(0.5);
    EXPECT_EQ(fileLines(fixture.file).back(), "2025-03-01T09:15:43Z quit-end remaining=false");
}

TEST(ActivationLogBuffer, LinesBeforeTheFolderIsSetNeverReachTheFile) {
    LogFixture fixture;
    ActivationLogBuffer log = fixture.make();
    log.append("early");
    // Without a folder the line schedules nothing, and setting the folder later does not bring it
    // into the file.
    EXPECT_EQ(fixture.time.pending(), 0u);
    log.setDirectory(fixture.folder);
    log.append("late");
    fixture.time.advance(0.5);
    EXPECT_EQ(fileLines(fixture.file), std::vector<std::string>{"2025-03-01T09:15:42Z late"});
}

TEST(ActivationLogBuffer, ContinuesTheFileKeepingTheNewestThreeHundred) {
    LogFixture fixture;
    test::makeDirectoryAt(fixture.folder);
    std::string existing = "\n\n";
    for (int index = 0; index < 305; ++index) existing += "old " + std::to_string(index) + "\n\n";
    test::writeTextFile(fixture.file, existing);
    ActivationLogBuffer log = fixture.make();
    log.setDirectory(fixture.folder);
    // The 305 old lines and this one make 306, so the six oldest, "old 0" to "old 5", are cut to
    // get back to 300.
    log.append("new");
    ASSERT_EQ(log.lines().size(), 300u);
    EXPECT_EQ(log.lines().front(), "old 6") << "empty lines dropped, the oldest cut";
    fixture.time.advance(0.5);
    const auto lines = fileLines(fixture.file);
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines.back(), "2025-03-01T09:15:42Z new");
    // The limit holds on every further append, not just when the old file is read.
    for (int index = 0; index < 10; ++index) log.append("more " + std::to_string(index));
    EXPECT_EQ(log.lines().size(), 300u);
}

TEST(ActivationLogBuffer, AFileThatIsNoUtf8IsReplaced) {
    LogFixture fixture;
    test::makeDirectoryAt(fixture.folder);
    // The bytes ff and fe cannot occur in UTF-8. One bad line discards the whole old content,
    // including the readable first line.
    test::writeTextFile(fixture.file, "2025-01-01T00:00:00Z kept?\n\xff\xfe broken\n");
    ActivationLogBuffer log = fixture.make();
    log.setDirectory(fixture.folder);
    log.append("fresh");
    fixture.time.advance(0.5);
    EXPECT_EQ(fileLines(fixture.file), std::vector<std::string>{"2025-03-01T09:15:42Z fresh"});
}

TEST(ActivationLogBuffer, AFailedWriteIsCarriedByTheNext) {
    LogFixture fixture;
    // A file where the folder should be: neither the folder nor the log can be made.
    test::writeTextFile(fixture.folder, "in the way");
    ActivationLogBuffer log = fixture.make();
    log.setDirectory(fixture.folder);
    log.append("first");
    fixture.time.advance(0.5);
    // The failed write raises nothing here and leaves the line in memory, where the next batch can
    // pick it up.
    EXPECT_EQ(log.lines().size(), 1u);
    std::remove(fixture.folder.c_str());
    log.append("second");
    fixture.time.advance(0.5);
    // The second line is added at 42.5 s and written at 43.0 s, yet is stamped 42: the stamp is
    // taken on append and cut to whole seconds.
    EXPECT_EQ(fileLines(fixture.file),
              (std::vector<std::string>{"2025-03-01T09:15:42Z first", "2025-03-01T09:15:42Z second"}));
}

TEST(ActivationLogBuffer, FlushAtQuitWritesTheLastHalfSecond) {
    LogFixture fixture;
    ActivationLogBuffer log = fixture.make();
    log.setDirectory(fixture.folder);
    // A flush with nothing waiting must not create an empty log.
    log.flush();
    EXPECT_FALSE(test::pathExists(fixture.file)) << "nothing due, nothing written";
    log.append("quit-start pid=9 tile=app-1");
    fixture.time.advance(0.1);
    log.flush();
    EXPECT_EQ(fileLines(fixture.file), std::vector<std::string>{"2025-03-01T09:15:42Z quit-start pid=9 tile=app-1"});
    EXPECT_EQ(fixture.time.pending(), 0u) << "the scheduled write is cancelled";
}

TEST(ActivationLogBuffer, AMessageWithALineFeedStaysOneEntryAfterARestart) {
    LogFixture fixture;
    {
        // The inner scope ends the first buffer before the second one opens the same file, as a
        // restart would.
        ActivationLogBuffer log = fixture.make();
        log.setDirectory(fixture.folder);
        log.append("menu-close reason=chosen\nsecond part");
        log.flush();
    }
    EXPECT_EQ(fileLines(fixture.file),
              std::vector<std::string>{"2025-03-01T09:15:42Z menu-close reason=chosen\\nsecond part"});
    ActivationLogBuffer restarted = fixture.make();
    restarted.setDirectory(fixture.folder);
    restarted.append("after");
    // One line read back plus the new one. A raw line feed in the file would have split the old
    // message in two and given three.
    EXPECT_EQ(restarted.lines().size(), 2u);
}

}  // namespace
}  // namespace zavorovu
