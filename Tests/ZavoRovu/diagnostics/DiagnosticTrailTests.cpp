/*
 * Checks the layer that records events while the program runs and stores them through the ledger
 * file. Building a trail reads the stored ledger and appends a launch event; record then adds
 * events unless they repeat the latest of their kind. A change schedules a write for half a second
 * later, and a newer change moves that write back. The tests move a virtual clock and compare the
 * trail's ledger with what is on disk.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "ZavoRovu/diagnostics/DiagnosticTrail.h"
#include "ZavoRovu/diagnostics/VirtualDeferral.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

// Seconds since the start of 2001 in UTC: 8,825 days and 33,342 s, which is 2025-03-01T09:15:42Z.
constexpr double start = 762'513'342;

// A trail reads its clock through a captured pointer to this fixture, so the fixture must be
// declared before the trail and outlive it.
struct TrailFixture {
    TemporaryDirectory temporary;
    test::VirtualDeferral time;
    std::string file = temporary / "Diagnostics/events.json";

    // The clock must be set before a trail is built, because the launch event takes its date from
    // it at once.
    TrailFixture() { time.now = start; }

    // The folder is a parameter so that a test can point the trail at a place where nothing can be
    // written. The file member and stored() stay with the normal folder.
    DiagnosticTrail make(const std::string& dataDirectory) {
        return DiagnosticTrail(
            {DiagnosticLedgerFile(dataDirectory, StorageFiles(FileSystem::system(), UuidGenerator::system())),
             [this] { return time.now; }, time.defer(), "0.3.187"});
    }
    DiagnosticTrail make() { return make(temporary.path()); }

    DiagnosticLedger stored() const { return decodeDiagnosticLedgerFile(test::readTextFile(file)); }

    // The file, padded with blanks (still JSON) to exactly `size` bytes.
    void writeLedger(const DiagnosticLedger& ledger, std::size_t size) const {
        // The size must be at least that of the encoded ledger; a smaller one would cut the JSON
        // short instead of padding it.
        std::string bytes = encodeDiagnosticLedgerFile(ledger);
        bytes.resize(size, ' ');
        test::makeDirectoryAt(temporary / "Diagnostics");
        test::writeTextFile(file, bytes);
    }
};

std::vector<std::string> kinds(const std::vector<DiagnosticEvent>& events) {
    std::vector<std::string> names;
    for (const DiagnosticEvent& event : events) names.push_back(event.kind);
    return names;
}

TEST(DiagnosticTrail, StartsWithTheLaunchAndWritesItHalfASecondLater) {
    TrailFixture fixture;
    DiagnosticTrail trail = fixture.make();
    ASSERT_EQ(trail.ledger().events.size(), 1u);
    EXPECT_EQ(trail.ledger().events[0], (DiagnosticEvent{start, "launch", {{"version", "0.3.187"}}}));
    // Stops just before the half second is over; the next 0.01 s reaches it.
    fixture.time.advance(0.49);
    EXPECT_FALSE(test::pathExists(fixture.file));
    fixture.time.advance(0.01);
    EXPECT_EQ(fixture.stored(), trail.ledger());
    const std::string bytes = test::readTextFile(fixture.file);
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "compact";
    EXPECT_TRUE(nlohmann::json::parse(bytes)["events"][0]["date"].is_number());
}

// Comparing with the latest event of the same kind alone means that going from 2 docks to 3 and
// back to 2 is recorded as three events, while the immediate repeat is dropped.
TEST(DiagnosticTrail, OnlyTheLatestFieldsOfAKindAreCompared) {
    TrailFixture fixture;
    DiagnosticTrail trail = fixture.make();
    // Lets the launch write happen first, so that it does not mix with the writes checked below.
    fixture.time.advance(1);
    std::remove(fixture.file.c_str());
    trail.record("configuration", {{"docks", "2"}, {"screens", "DP-1"}});
    trail.record("configuration", {{"docks", "2"}, {"screens", "DP-1"}});
    trail.record("configuration", {{"docks", "3"}, {"screens", "DP-1"}});
    trail.record("configuration", {{"docks", "2"}, {"screens", "DP-1"}});
    // The same fields under another kind are another event.
    trail.record("wake", {{"docks", "2"}, {"screens", "DP-1"}});
    EXPECT_EQ(kinds(trail.ledger().events),
              (std::vector<std::string>{"launch", "configuration", "configuration", "configuration", "wake"}));
    fixture.time.advance(0.5);
    EXPECT_EQ(fixture.stored(), trail.ledger());
    // A repeat schedules no write.
    std::remove(fixture.file.c_str());
    trail.record("wake", {{"docks", "2"}, {"screens", "DP-1"}});
    EXPECT_EQ(fixture.time.pending(), 0u);
    fixture.time.advance(1);
    EXPECT_FALSE(test::pathExists(fixture.file));
}

TEST(DiagnosticTrail, ABurstIsWrittenOnceHalfASecondAfterItsLastEvent) {
    TrailFixture fixture;
    DiagnosticTrail trail = fixture.make();
    for (int index = 0; index < 10; ++index) {
        // The value alternates, so no event is dropped as a repeat of the one before.
        trail.record("presentation", {{"allHidden", index % 2 ? "true" : "false"}});
        fixture.time.advance(0.04);
    }
    EXPECT_EQ(fixture.time.pending(), 1u);
    // The last event comes at 0.36 s and the loop ends at 0.40 s, so the write is due at 0.86 s
    // and 0.85 s is still too early. Had the launch's own deadline stood, the file would exist
    // from 0.5 s on.
    fixture.time.advance(0.45);
    EXPECT_FALSE(test::pathExists(fixture.file));
    fixture.time.advance(0.01);
    EXPECT_EQ(fixture.stored().events.size(), 11u);
}

TEST(DiagnosticTrail, ReadsAFileUpToTheLimitAndIgnoresALargerOne) {
    struct Case {
        std::size_t size;
        std::size_t events;
    };
    // One byte decides: at 999,999 bytes the old event is read and joins the launch, at 1,000,000
    // the file is ignored and the launch stands alone.
    for (const Case c : {Case{999'999, 2}, Case{1'000'000, 1}}) {
        TrailFixture fixture;
        DiagnosticLedger old;
        old.append(DiagnosticEvent{start - 10, "wake", {{"phase", "immediate"}}}, start - 10);
        fixture.writeLedger(old, c.size);
        DiagnosticTrail trail = fixture.make();
        EXPECT_EQ(trail.ledger().events.size(), c.events) << c.size << " bytes";
        EXPECT_EQ(trail.ledger().events.back().kind, "launch");
    }
}

TEST(DiagnosticTrail, KeepsTheLastDayAndAMinuteAhead) {
    TrailFixture fixture;
    DiagnosticLedger old;
    // Set directly, since append would already remove the events outside the window. The append of
    // the launch event is what has to trim them.
    old.events = {DiagnosticEvent{start - 86'401, "wake", {}}, DiagnosticEvent{start - 86'400, "kept", {}},
                  DiagnosticEvent{start + 60, "ahead", {}}, DiagnosticEvent{start + 61, "too far ahead", {}}};
    fixture.writeLedger(old, encodeDiagnosticLedgerFile(old).size());
    DiagnosticTrail trail = fixture.make();
    EXPECT_EQ(kinds(trail.ledger().events), (std::vector<std::string>{"kept", "ahead", "launch"}));
    // Aged since the last append: still in the ledger, no longer recent.
    fixture.time.advance(1);
    // "kept" is now 86,401 s old. recentEvents filters by the current time when asked and leaves
    // the ledger itself as it was.
    EXPECT_EQ(kinds(trail.recentEvents()), (std::vector<std::string>{"ahead", "launch"}));
    EXPECT_EQ(trail.ledger().events.size(), 3u);
}

TEST(DiagnosticTrail, AFolderThatCannotBeMadeLosesNothingInMemory) {
    TrailFixture fixture;
    test::writeTextFile(fixture.temporary / "blocked", "a file, not a folder");
    DiagnosticTrail trail = fixture.make(fixture.temporary / "blocked");
    trail.record("presentation-suspended", {{"docks", "1"}});
    // Both the scheduled write and the flush fail here. Neither failure may reach the caller, and
    // the events stay available in memory.
    fixture.time.advance(1);
    trail.flush();
    EXPECT_EQ(kinds(trail.recentEvents()), (std::vector<std::string>{"launch", "presentation-suspended"}));
}

TEST(DiagnosticTrail, FlushAtQuitWritesNowAndCancelsTheScheduledWrite) {
    TrailFixture fixture;
    DiagnosticTrail trail = fixture.make();
    trail.record("wake", {{"phase", "settled-1"}});
    fixture.time.advance(0.1);
    trail.flush();
    // The launch was still waiting for its write, so the flush stores it together with the new
    // event.
    EXPECT_EQ(fixture.stored().events.size(), 2u);
    EXPECT_EQ(fixture.time.pending(), 0u);
}

}  // namespace
}  // namespace zavorovu
