/*
 * Checks when a transfer's progress is reported, what a cancellation changes, and how the size
 * estimate is made and given up. Reports are collected from a control whose clock the test moves
 * by hand, so the limit on frequent reports can be tested without waiting. The estimates run on
 * real small trees for links and missing paths, and on an in-memory folder for the limit on
 * entries, where creating the files would be slow.
 */
#include "ZavoRovu/fileops/FileTransferControl.h"

#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavorovu {
namespace {

using Phase = FileTransferControl::Phase;

// Both callbacks capture `this`, so the fixture must stay where it was built: a copy would report
// into the first one. `control` stands last so that the clock and the list exist before it can use
// them.
struct ControlFixture {
    double now = 0.0;
    std::vector<FileTransferControl::Snapshot> reports;
    FileTransferControl control{[this](const FileTransferControl::Snapshot& s) { reports.push_back(s); },
                                [this] { return now; }};
};

TEST(FileTransferControl, ThrottlesBytesButReportsFirstBytesAndEveryStepAtOnce) {
    ControlFixture f;
    // Without a name to show, the last part of the path is shown.
    f.control.begin("/a/first.txt", std::nullopt);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports.back().currentName, "first.txt");
    f.control.copied(10);  // first bytes after a report without bytes
    EXPECT_EQ(f.reports.size(), 2u);
    // Only 0.05 has passed since the last report, so these bytes are counted but not reported yet.
    f.now += 0.05;
    f.control.copied(10);
    EXPECT_EQ(f.reports.size(), 2u);
    // Now 0.1 has passed and a report is due. It carries the held bytes as well: 10 + 10 + 10 =
    // 30.
    f.now += 0.05;
    f.control.copied(10);
    ASSERT_EQ(f.reports.size(), 3u);
    EXPECT_EQ(f.reports.back().copiedBytes, 30);
    // The clock stands still from here on, yet each of the four steps must bring its own report,
    // giving 3 + 4 = 7.
    f.control.completeItem();
    f.control.verifying("v");
    f.control.waitingForChoice("w");
    f.control.finishing();
    ASSERT_EQ(f.reports.size(), 7u);
    EXPECT_EQ(f.reports[3].completedItems, 1);
    EXPECT_EQ(f.reports[4].phase, Phase::verifying);
    EXPECT_EQ(f.reports[5].phase, Phase::waitingForChoice);
    EXPECT_EQ(f.reports[6].phase, Phase::finishing);
}

TEST(FileTransferControl, CancelReportsAtOnceAndEveryLaterUpdateStaysCancelling) {
    ControlFixture f;
    f.control.cancel();
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].phase, Phase::cancelling);
    // The refusal comes before anything is recorded, so the current name stays empty.
    EXPECT_THROW(f.control.begin("/a/b", std::string("shown")), CancellationError);
    EXPECT_EQ(f.control.snapshot().currentName, "");
    EXPECT_THROW(f.control.checkCancellation(), CancellationError);
    // Finishing an item does not throw after a cancellation: work already done is still counted,
    // but the phase does not go back.
    f.control.completeItem();
    EXPECT_EQ(f.reports.back().phase, Phase::cancelling);
    EXPECT_EQ(f.reports.back().completedItems, 1);
    EXPECT_THROW(f.control.prepare({}, FileSystem::system()), CancellationError);
}

TEST(FileTransferControl, FractionIsCappedAndHiddenOutsideCopyingOrAfterAWrongEstimate) {
    FileTransferControl::Snapshot s;
    s.phase = Phase::copying;
    s.totalBytes = 100;
    s.copiedBytes = 100;
    // 100 of 100 bytes would be 1.0; the cap keeps the bar short of full while the phase is still
    // copying.
    EXPECT_EQ(s.fraction(), 0.99);
    s.copiedBytes = 25;
    EXPECT_EQ(s.fraction(), 0.25);
    for (Phase phase : {Phase::preparing, Phase::verifying, Phase::finishing, Phase::cancelling,
                        Phase::waitingForChoice, Phase::waiting}) {
        // The byte counts stay at 25 of 100, so nothing but the phase can make the fraction
        // disappear.
        s.phase = phase;
        EXPECT_FALSE(s.fraction());
    }
    ControlFixture f;
    // No sources give a known total of zero, which is different from having no estimate.
    f.control.prepare({}, FileSystem::system());
    EXPECT_EQ(f.control.snapshot().totalBytes, 0);
    EXPECT_EQ(f.control.snapshot().totalItems, 0);
    EXPECT_EQ(f.control.snapshot().phase, Phase::copying);
    // Five bytes exceed the estimate of 0. That proves it wrong, so the total is dropped rather
    // than shown.
    f.control.copied(5);
    EXPECT_FALSE(f.control.snapshot().totalBytes);
    // Adding this to the 5 bytes already counted would overflow; the count stops at the largest
    // value instead.
    f.control.copied(INT64_MAX);
    EXPECT_EQ(f.control.snapshot().copiedBytes, INT64_MAX);
}

TEST(FileTransferControl, PhaseNamesRoundTrip) {
    // Covers the values 0 to 6, so a phase added after them needs a higher bound here.
    for (int i = 0; i < 7; ++i) {
        const auto phase = static_cast<Phase>(i);
        EXPECT_EQ(phaseNamed(phaseName(phase)), phase);
    }
    EXPECT_EQ(phaseName(Phase::waitingForChoice), "waitingForChoice");
    // A text that names no phase gives an empty result, not some default phase.
    EXPECT_FALSE(phaseNamed("Copying"));
}

TEST(FileTransferControl, EstimateSumsRegularFilesAndDoesNotFollowLinks) {
    test::TemporaryDirectory dir;
    test::makeDirectoryAt(dir / "tree");
    test::makeDirectoryAt(dir / "tree/sub");
    test::writeTextFile(dir / "tree/a", "12345");
    test::writeTextFile(dir / "tree/sub/b", "123");
    test::writeTextFile(dir / "big", std::string(1000, 'x'));
    ASSERT_EQ(::symlink((dir / "big").c_str(), (dir / "tree/link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "big").c_str(), (dir / "toplink").c_str()), 0);
    // Only "a" and "b" count, 5 + 3 = 8. The file of 1000 bytes is reached by a link inside the
    // tree and by one given as a source, and following either would add to the sum.
    EXPECT_EQ(FileTransferControl::estimatedBytes({dir / "tree", dir / "toplink"}, nullptr, FileSystem::system()), 8);
    // One unreadable source makes the whole estimate empty; a partial sum of 8 would be
    // misleading.
    EXPECT_FALSE(FileTransferControl::estimatedBytes({dir / "tree", dir / "missing"}, nullptr, FileSystem::system()));
}

// One folder "/tree" holding `count` empty files (the first of 2 bytes), in memory.
class WideFolderFileSystem final : public FileSystem {
public:
    explicit WideFolderFileSystem(std::size_t count) : count_(count) {}
    // Hands out a real descriptor, a duplicate of standard input, so that `close` can really close
    // it without touching anything else. Standard input must be open for this.
    int open(int, const std::string&, int, mode_t) override { return ::dup(0); }
    std::size_t read(int, void*, std::size_t) override { return unsupported(); }
    std::size_t write(int, const void*, std::size_t) override { return unsupported(); }
    void fsync(int) override { unsupported(); }
    void syncFileSystem(int) override { unsupported(); }
    void close(int fd) override { ::close(fd); }
    void renameNoReplace(int, const std::string&, int, const std::string&) override { unsupported(); }
    void renameReplacing(int, const std::string&, int, const std::string&) override { unsupported(); }
    void unlink(int, const std::string&, int) override { unsupported(); }
    void makeDirectory(int, const std::string&, mode_t) override { unsupported(); }
    void makeSymbolicLink(const std::string&, int, const std::string&) override { unsupported(); }
    std::string readSymbolicLink(int, const std::string&) override { return unsupported(), ""; }
    std::string realPath(const std::string&) override { return unsupported(), ""; }
    // The folder is known by its full path, while its children are asked for by bare names such as
    // "0". Only that one has a size, so a result of 2 shows that the children were looked at.
    FileStatus status(int, const std::string& path, int) override {
        FileStatus status;
        status.mode = path == "/tree" ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        status.size = path == "0" ? 2 : 0;
        return status;
    }
    std::vector<std::string> listDirectory(int) override {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count_; ++i) names.push_back(std::to_string(i));
        return names;
    }
    void lock(int, int) override { unsupported(); }
    std::vector<std::string> listAttributes(int) override { return unsupported(), std::vector<std::string>{}; }
    std::string attribute(int, const std::string&) override { return unsupported(), ""; }
    void setAttribute(int, const std::string&, std::string_view) override { unsupported(); }
    void removeAttribute(int, const std::string&) override { unsupported(); }
    std::size_t copyFileRange(int, int, std::size_t) override { return unsupported(); }
    void changeMode(int, mode_t) override { unsupported(); }
    void changeOwner(int, const std::string&, uid_t, gid_t, int) override { unsupported(); }
    void setTimes(int, const std::string&, const FileTime&, const FileTime&, int) override { unsupported(); }
    std::optional<std::int64_t> seek(int, std::int64_t, int) override { return unsupported(), std::nullopt; }
    void truncate(int, std::int64_t) override { unsupported(); }
    void makeFifo(int, const std::string&, mode_t) override { unsupported(); }
    void makeHardLink(int, const std::string&, int, const std::string&) override { unsupported(); }

private:
    // Throws every time. The return type only serves the overrides, which can return the call
    // directly or put it before a comma and a value of their own type.
    static std::size_t unsupported() { throw posixError(ENOSYS, "fake"); }
    std::size_t count_;
};

TEST(FileTransferControl, EstimateStopsAfterOneHundredThousandEntries) {
    // The folder itself counts: 99,999 children make exactly the limit.
    WideFolderFileSystem exact(99999);
    EXPECT_EQ(FileTransferControl::estimatedBytes({"/tree"}, nullptr, exact), 2);
    // One child more makes 100,001 entries with the folder, and the estimate is given up instead
    // of returning the 2 bytes found so far.
    WideFolderFileSystem over(100000);
    EXPECT_FALSE(FileTransferControl::estimatedBytes({"/tree"}, nullptr, over));
}

}  // namespace
}  // namespace zavorovu
