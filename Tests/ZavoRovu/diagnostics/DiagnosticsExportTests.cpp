/*
 * Checks the report that a user can export: a JSON document built from displays, settings,
 * permissions and recent events, then written to a chosen path. Display identifiers are replaced
 * by salted digests, and dock names are left out. Option texts and event details pass through
 * strict readers, so a value that is no plain count or truth is omitted instead of copied. The
 * tests examine the document, its text form and the folder after a write.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ZavoRovu/diagnostics/DiagnosticsExport.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

namespace zavorovu {
namespace {

using nlohmann::json;
using test::TemporaryDirectory;

// Fixed so that the digest can be compared with a constant; another salt gives another digest for
// the same display.
const Uuid salt = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
// sha256("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:69732928"), worked out apart from the code.
constexpr const char* displayDigest = "f5441dfbff260f669fca114143e3bdfbf69cbc901fddcd1f9cb01e1052a7ee9e";

// Holds versions, permissions and salt constant, so a test states just the displays, settings and
// events it is about.
DiagnosticsExport make(const std::vector<DiagnosticsExport::DisplayInput>& displays, const AppConfig& config,
                       const std::vector<DiagnosticEvent>& events = {}) {
    return DiagnosticsExport({"1.2.3", "45", "6.1.0"}, displays, config,
                             {true, false, true, DiagnosticsExport::TrashReadAccess::unreadable}, events, false, salt);
}

TEST(DiagnosticsExport, DisplayIdentifiersBecomeOneSaltedDigestEverywhereAndNothingElseNamesThem) {
    AppConfig config;
    DockConfig onDisplay;
    onDisplay.name = "Private name";
    // "*" stands for mirroring on displays and is no identifier: it sets mirrorsDisplays and does
    // not appear in the exported list.
    onDisplay.displayIDs = {"69732928", "*"};
    onDisplay.screenPlacements["69732928"] = Placement{};
    DockItem running;
    running.kind = ItemKind::runningApps;
    running.options[std::string(DockItem::displayOnlyOption)] = "true";
    onDisplay.items = {DockItem{}, running};
    DockConfig mirrored;
    mirrored.displayIDs = {"*"};
    mirrored.behavior.autoHide = true;
    DockConfig primary;
    primary.behavior.reserveSpace = false;
    config.docks = {onDisplay, mirrored, primary};
    // The identifier sits in four places: the display, the dock's list, the placement keys and
    // this preference. Each must come out as the same digest, or the report could no longer be
    // matched up.
    config.preferences["macOSDockLockDisplay"] = "69732928";
    config.preferences["windowPreviews"] = "True";

    const DiagnosticsExport report =
        make({{"69732928", true, Rect{0, 0, 1280, 800}, 2, std::nullopt},
              {"42", false, Rect{1280, 0, 1001, 600}, 1.5, std::pair{std::int64_t{3840}, std::int64_t{2160}}}},
             config);
    const json& body = report.document();

    EXPECT_EQ(DiagnosticsExport::digest(salt, "69732928"), displayDigest);
    EXPECT_EQ(body["displays"][0]["id"], displayDigest);
    EXPECT_EQ(body["docks"][0]["displayIDs"], json::array({displayDigest}));
    EXPECT_TRUE(body["docks"][0]["placementsByDisplay"].contains(displayDigest));
    EXPECT_EQ(body["settings"]["systemDockLockDisplayID"], displayDigest);
    // Searches the whole text, so an identifier or name that slipped into some other field would
    // be found as well.
    EXPECT_EQ(report.text().find("69732928"), std::string::npos);
    EXPECT_EQ(report.text().find("Private name"), std::string::npos);
    EXPECT_NE(DiagnosticsExport::digest(Uuid::random(), "69732928"), displayDigest);

    // Pixels: the frame times the scale, halves away from zero, unless the mode says.
    EXPECT_EQ(body["displays"][0]["widthPixels"], 2560);
    // The frame would give 1001 * 1.5 = 1501.5, rounded to 1502, but the pixel size of the mode
    // takes precedence.
    EXPECT_EQ(body["displays"][1]["widthPixels"], 3840);
    EXPECT_EQ(body["displayCount"], 2);

    struct DockCase {
        const char* mode;
        bool usesPrimary;
        bool mirrors;
        json runningAppsOnly;
    };
    // The mode follows the behavior: the default is persistent, autoHide gives automatic, and
    // reserveSpace switched off gives floating. A dock without any display identifiers uses the
    // primary display.
    const DockCase cases[] = {
        {"persistent", false, true, true}, {"automatic", false, true, nullptr}, {"floating", true, false, nullptr}};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const json& dock = body["docks"][index];
        SCOPED_TRACE(index);
        EXPECT_EQ(dock["displayMode"], cases[index].mode);
        EXPECT_EQ(dock["usesPrimaryDisplay"], cases[index].usesPrimary);
        EXPECT_EQ(dock["mirrorsDisplays"], cases[index].mirrors);
        // Falls back to null when the key is absent, as for the two docks without a running-apps
        // item.
        EXPECT_EQ(dock.value("runningAppsFromThisDisplayOnly", json(nullptr)), cases[index].runningAppsOnly);
    }
    EXPECT_EQ(body["docks"][1]["displayIDs"], json::array());
    EXPECT_FALSE(body["settings"]["previews"]) << "preferences compare exactly";
    EXPECT_TRUE(body["settings"]["showRunningIndicators"]);
    EXPECT_EQ(body["permissions"]["trashReadAccess"], "unreadable");
    EXPECT_EQ(body["schemaVersion"], 1);
}

TEST(DiagnosticsExport, CountsAndTruthsReadOnlyWhatTheyMean) {
    // A count is an optional sign and digits with a value from 0 to 4096. "-0" therefore passes as
    // 0, while separators, trailing letters, a lone sign and numbers too large for 64 bits give no
    // value.
    const std::pair<std::optional<std::string>, std::optional<std::int64_t>> counts[] = {
        {"4096", 4096},
        {"4097", std::nullopt},
        {"+12", 12},
        {"-0", 0},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"1,2", std::nullopt},
        {"12a", std::nullopt},
        {"+", std::nullopt},
        {std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt}};
    for (const auto& [text, count] : counts)
        EXPECT_EQ(DiagnosticsExport::readCount(text), count) << text.value_or("none");
    EXPECT_EQ(DiagnosticsExport::readTruth("true"), true);
    EXPECT_EQ(DiagnosticsExport::readTruth("false"), false);
    // Truths are matched in lower case exactly; other spellings count as unknown, not as false.
    EXPECT_EQ(DiagnosticsExport::readTruth("TRUE"), std::nullopt);
}

TEST(DiagnosticsExport, KeepsTheNewestHundredLinesOfTheKnownKindsOldestFirst) {
    std::vector<DiagnosticEvent> events;
    // 2025-03-01T09:15:42Z plus i seconds.
    for (int i = 0; i < 150; ++i)
        events.push_back({762'513'342.0 + i,
                          i % 2 ? "presentation" : "launch",
                          {{"docks", std::to_string(4090 + i % 10)}, {"allHidden", i % 3 ? "false" : "yes"}}});
    // A kind the report does not know. It has to be filtered out before the newest hundred are
    // counted, or it would take one of their places.
    events.insert(events.begin() + 120, DiagnosticEvent{762'600'000, "hover", {}});
    events.push_back({762'513'342.0 + 200, "presentation-suspended", {{"overview", "true"}, {"screens", "2"}}});

    const json lines = make({}, AppConfig{}, events).document()["logLines"];
    // 151 events have known kinds, so the first 51, numbers 0 to 50, are cut.
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0]["at"], "2025-03-01T09:16:33Z") << "event 51 is the oldest kept";
    EXPECT_EQ(lines[0]["dockCount"], 4091);
    // For event 51 the detail is "yes", which is no truth, so the key is left out instead of being
    // guessed.
    EXPECT_FALSE(lines[0].contains("allDocksHidden"));
    EXPECT_FALSE(lines[6].contains("dockCount")) << "4097 is no count";
    // The details are renamed on the way out, screens to displayCount and overview to
    // missionControl, and their strings become a number and a boolean.
    EXPECT_EQ(lines[99], (json{{"at", "2025-03-01T09:19:02Z"},
                               {"kind", "presentation-suspended"},
                               {"displayCount", 2},
                               {"missionControl", true}}));
}

TEST(DiagnosticsExport, WritesSortedJsonAndNeverLeavesAPartFile) {
    TemporaryDirectory folder;
    AppConfig config;
    config.docks = {DockConfig{}};
    const DiagnosticsExport report = make({}, config);
    const std::string path = folder / "Wharfline Diagnostics.json";
    // An existing file must be replaced completely, with nothing of the old text left over.
    test::writeTextFile(path, "old");
    report.write(path);
    const std::string text = test::readTextFile(path);
    EXPECT_EQ(json::parse(text), report.document());
    // Sorted keys make the text the same for the same content, both at the top level and inside a
    // dock.
    EXPECT_LT(text.find("\"appBuild\""), text.find("\"appVersion\""));
    EXPECT_LT(text.find("\"bottomPadding\""), text.find("\"edge\""));
    EXPECT_NE(text.find("\n  \"displayCount\": 0,\n"), std::string::npos) << "one member per line";
    EXPECT_EQ(test::directoryNames(folder.path()), std::vector<std::string>{"Wharfline Diagnostics.json"});

    // A folder where the file should go: the write fails and leaves nothing beside it.
    const std::string blocked = folder / "blocked.json";
    test::makeDirectoryAt(blocked);
    // The target is a folder and cannot be replaced by a file. The listings below also confirm
    // that no temporary file stays beside it or inside it.
    EXPECT_ANY_THROW(report.write(blocked));
    // Unlike the ledger file, the export does not create the parent folder; the path is expected
    // to exist up to the file name.
    EXPECT_ANY_THROW(report.write(folder / "missing/report.json"));
    EXPECT_EQ(test::directoryNames(folder.path()),
              (std::vector<std::string>{"Wharfline Diagnostics.json", "blocked.json"}));
    EXPECT_TRUE(test::directoryNames(blocked).empty());
}

}  // namespace
}  // namespace zavorovu
