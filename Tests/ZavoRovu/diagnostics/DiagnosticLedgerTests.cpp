/*
 * Checks a ledger of dated events at three levels: the list in memory, its JSON form and the file
 * that holds it. append takes the event and the current time separately, so the tests choose both
 * and need no clock. It is also where the limits on age and number apply; pushing into the event
 * list directly bypasses them. Reading answers unusable content with an empty ledger, whereas
 * saving throws when the folder cannot be made.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "ZavoRovu/diagnostics/DiagnosticLedger.h"
#include "ZavoRovu/diagnostics/DiagnosticLedgerFile.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

using zavorovu::DiagnosticEvent;
using zavorovu::DiagnosticLedger;

namespace {

// Leaves the details empty, because the window and size tests look at date and kind alone.
DiagnosticEvent event(double date, std::string kind = "launch") { return DiagnosticEvent{date, std::move(kind), {}}; }

}  // namespace

// An old event survives when its date lies from 86,400 s before now to 60 s after it, both ends
// included. Fractions count: 60.25 s ahead is already outside.
TEST(DiagnosticLedger, AppendKeepsTheWindowAroundNow) {
    const double now = 800'000'000;
    struct Case {
        double offset;
        bool kept;
    };
    const Case cases[] = {
        {-86'400, true}, {-86'401, false}, {60, true}, {61, false}, {0, true}, {-86'399.5, true}, {60.25, false},
    };
    for (const Case& c : cases) {
        DiagnosticLedger ledger;
        // Appended with its own date as the current time, so this call cannot drop it; the append
        // at now is the one that judges it.
        ledger.append(event(now + c.offset, "old"), now + c.offset);
        ledger.append(event(now, "new"), now);
        const bool kept = ledger.events.size() == 2;
        EXPECT_EQ(kept, c.kept) << "offset " << c.offset;
        EXPECT_EQ(ledger.events.back().kind, "new");
    }
}

// The window is applied to the events already there, not to the one being added. An event
// 1,000,000 s old therefore stays until the next append removes it.
TEST(DiagnosticLedger, NewEventStaysWhateverItsDateUntilTheNextAppend) {
    DiagnosticLedger ledger;
    ledger.append(event(0, "ancient"), 1'000'000);
    ASSERT_EQ(ledger.events.size(), 1u);
    ledger.append(event(1'000'000, "now"), 1'000'000);
    ASSERT_EQ(ledger.events.size(), 1u);
    EXPECT_EQ(ledger.events.front().kind, "now");
}

TEST(DiagnosticLedger, TrimsToTheLatestThousandAppendedNotTheLatestDates) {
    const double now = 5'000;
    DiagnosticLedger ledger;
    // Dates descend, so the first appended is the newest by date.
    for (int index = 0; index < 1000; ++index) ledger.append(event(now - index, std::to_string(index)), now);
    ASSERT_EQ(ledger.events.size(), 1000u);
    // Its date is 0, the oldest of them but still within a day of 5,000. It goes in, and "0" goes
    // out although its date is the newest, since the cut follows the order of appending.
    ledger.append(event(now - 5000, "last"), now);
    ASSERT_EQ(ledger.events.size(), 1000u);
    EXPECT_EQ(ledger.events.front().kind, "1");
    EXPECT_EQ(ledger.events.back().kind, "last");
}

TEST(DiagnosticLedger, EncodesCompactlyWithTheThreeKeys) {
    DiagnosticLedger ledger;
    ledger.append(event(12.5, "wake"), 12.5);
    ledger.append(DiagnosticEvent{13, "configuration", {{"docks", "2"}, {"名称", "日常"}}}, 13);
    const std::string bytes = zavorovu::encodeDiagnosticLedgerFile(ledger);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(bytes);
    // The top level holds the events and nothing else, and an event has its three keys even when
    // the details are empty, because the decoder refuses an event without details.
    ASSERT_EQ(json.size(), 1u);
    ASSERT_TRUE(json.at("events").is_array());
    const nlohmann::json& first = json.at("events").at(0);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_TRUE(first.at("details").is_object());
    EXPECT_TRUE(first.at("details").empty());
    EXPECT_EQ(json.at("events").at(1).at("details").at("名称"), "日常");
}

TEST(DiagnosticLedger, RoundTripsExactDates) {
    DiagnosticLedger ledger;
    for (double date : {0.1, 788'918'400.123456789, -3.0e-9, 1.0 / 3.0}) {
        // Pushed directly, since append would apply the window and these dates lie years apart.
        ledger.events.push_back(DiagnosticEvent{date, "presentation", {{"k", "v"}}});
    }
    // The comparison is exact, so the encoder has to write enough digits to restore the same
    // double; 1/3 and -3e-9 would show any rounding.
    EXPECT_EQ(zavorovu::decodeDiagnosticLedgerFile(zavorovu::encodeDiagnosticLedgerFile(ledger)), ledger);
}

// The date must be a number, the kind a string and the details an object whose values are strings.
// A value of the wrong type is not converted, and absent details are not read as empty ones.
TEST(DiagnosticLedger, UnreadableDocumentsGiveAnEmptyLedger) {
    const char* documents[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"events": {}})",
        R"({"events": [{"date": 1, "kind": "launch"}]})",
        R"({"events": [{"date": "1", "kind": "launch", "details": {}}]})",
        R"({"events": [{"date": 1, "kind": 3, "details": {}}]})",
        R"({"events": [{"date": 1, "kind": "launch", "details": {"a": 1}}]})",
        R"({"events": [{"date": 1, "kind": "launch", "details": []}]})",
        R"({"events": [{"date": null, "kind": "launch", "details": {}}]})",
        R"({"events": [7]})",
    };
    for (const char* document : documents) {
        EXPECT_TRUE(zavorovu::decodeDiagnosticLedgerFile(document).events.empty()) << document;
    }
}

TEST(DiagnosticLedger, ReadsUnknownKeysAndRefusesOversizedFiles) {
    const std::string valid = R"({"extra": 1, "events": [{"date": 2, "kind": "k", "details": {}, "more": true}]})";
    EXPECT_EQ(zavorovu::decodeDiagnosticLedgerFile(valid).events.size(), 1u);

    std::string padded = valid;
    // Trailing blanks are valid JSON, so size is the sole difference. At exactly maximumFileBytes
    // the text is still read; one more byte makes 1,000,000 and it is refused, so the limit is
    // 999,999.
    padded.append(DiagnosticLedger::maximumFileBytes - padded.size(), ' ');
    EXPECT_EQ(zavorovu::decodeDiagnosticLedgerFile(padded).events.size(), 1u);
    padded += ' ';
    ASSERT_EQ(padded.size(), 1'000'000u);
    EXPECT_TRUE(zavorovu::decodeDiagnosticLedgerFile(padded).events.empty());
}

namespace {

using zavorovu::DiagnosticLedgerFile;
using zavorovu::test::TemporaryDirectory;

// On the real file system; the temporary names are random.
DiagnosticLedgerFile ledgerFile(const std::string& dataDirectory) {
    return DiagnosticLedgerFile(
        dataDirectory, zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system()));
}

// The dates are 0.75 s apart, so the second append keeps the first event. One has details and a
// fractional date, the other neither.
DiagnosticLedger sampleLedger() {
    DiagnosticLedger ledger;
    ledger.append(DiagnosticEvent{100.25, "launch", {{"version", "1.2.0"}}}, 100.25);
    ledger.append(DiagnosticEvent{101, "wake", {}}, 101);
    return ledger;
}

}  // namespace

TEST(DiagnosticLedgerFile, WritesAndReadsBackTheSameLedger) {
    TemporaryDirectory directory;
    const DiagnosticLedgerFile file = ledgerFile(directory / "Data");
    EXPECT_EQ(file.path(), directory / "Data/Diagnostics/events.json");
    // No file yet is an ordinary first start and reads as an empty ledger. The save that follows
    // has to create both folder levels.
    EXPECT_TRUE(file.load().events.empty());
    file.save(sampleLedger());
    EXPECT_EQ(file.load(), sampleLedger());
    // The listing would also show a temporary file left behind by the save.
    EXPECT_EQ(zavorovu::test::directoryNames(directory / "Data/Diagnostics"), std::vector<std::string>{"events.json"});
}

TEST(DiagnosticLedgerFile, AnEventWithoutAFiniteDateCostsNoOtherEvent) {
    TemporaryDirectory directory;
    const DiagnosticLedgerFile file = ledgerFile(directory / "Data");
    DiagnosticLedger ledger = sampleLedger();
    // Using the last event's own date as now keeps both sample events inside the window, so a
    // change in the ledger could come from the two bad dates alone.
    const double now = ledger.events.back().date;
    ledger.append(event(std::nan("")), now);
    ledger.append(event(HUGE_VAL), now);
    // JSON has no number for NaN or infinity, and the decoder refuses a null date. append
    // therefore drops such events before they can spoil the file for the others.
    EXPECT_EQ(ledger, sampleLedger());
    file.save(ledger);
    EXPECT_FALSE(file.load().events.empty());
    EXPECT_EQ(file.load(), ledger);
}

TEST(DiagnosticLedgerFile, UnreadableFilesGiveAnEmptyLedger) {
    TemporaryDirectory directory;
    const DiagnosticLedgerFile file = ledgerFile(directory.path());
    zavorovu::test::makeDirectoryAt(directory / "Diagnostics");
    const std::string valid = zavorovu::encodeDiagnosticLedgerFile(sampleLedger());
    zavorovu::test::writeTextFile(file.path(), valid + std::string(1'000'000 - valid.size(), ' '));
    EXPECT_TRUE(file.load().events.empty());
    zavorovu::test::writeTextFile(file.path(), valid, 0);
    // Root can read a file whatever its permission bits are, so this expectation holds for other
    // users alone.
    if (::geteuid() != 0) {
        EXPECT_TRUE(file.load().events.empty());
    }
    std::filesystem::remove(file.path());
    // A folder in the place of the file can be opened but not read as one, and must also end in an
    // empty ledger.
    std::filesystem::create_directory(file.path());
    EXPECT_TRUE(file.load().events.empty());
}

TEST(DiagnosticLedgerFile, WritesNothingWhenTheFolderCannotBeMade) {
    TemporaryDirectory directory;
    zavorovu::test::writeTextFile(directory / "Diagnostics", "a file in the way");
    const DiagnosticLedgerFile file = ledgerFile(directory.path());
    // The caller learns of the failure by exception, and the file standing in the way keeps its
    // content.
    EXPECT_THROW(file.save(sampleLedger()), std::system_error);
    EXPECT_EQ(zavorovu::test::readTextFile(directory / "Diagnostics"), "a file in the way");
}
