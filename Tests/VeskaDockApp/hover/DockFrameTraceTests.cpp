/*
 * Checks which destination a DockFrameTrace takes from the command line and what its save writes
 * there. The fixture lays out real folders and links, and trace() builds the object under test on
 * them, with its log lines collected in logged. One test runs a table of option paths; the other
 * moves the manual scheduler on to check the content and the time limit. Files are read straight
 * after save, so a write has to be done when save returns.
 */
#include "VeskaDock/hover/DockFrameTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;

// An application folder "<root>/app" with "<root>/artifacts" beside it, a folder outside
// both, and links: one to the artifacts folder and one inside it that leads outside.
class DockFrameTraceTest : public ::testing::Test {
protected:
    DockFrameTraceTest() {
        fs::create_directories(root / "app");
        fs::create_directories(root / "artifacts");
        fs::create_directories(root / "elsewhere");
        fs::create_directory_symlink(root / "artifacts", root / "linked");
        fs::create_directory_symlink(root / "elsewhere", root / "artifacts" / "escape");
    }

    std::unique_ptr<DockFrameTrace> trace(std::vector<std::string> arguments, bool backgroundTest = false,
                                          bool bundle = true) {
        DockFrameTrace::Environment environment;
        environment.backgroundTest = backgroundTest;
        if (bundle) environment.bundle = (root / "app").string();
        environment.arguments = std::move(arguments);
        environment.currentDirectory = (root / "app").string();
        environment.version = "2.5.1";
        environment.build = "77";
        environment.pid = 4242;
        return std::make_unique<DockFrameTrace>(environment, zavorovu::StorageFiles(fileSystem, uuids), scheduler,
                                                writer, [this](const std::string& line) { logged.push_back(line); });
    }
    // The name carries the same 2.5.1 that trace() puts in environment.version. Change one without
    // the other and the paths meant to be accepted are refused like an older build's.
    std::string file(const std::string& folder) const { return (root / folder / "2.5.1-live-hover.json").string(); }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    QTemporaryDir temporary;
    // Canonical, because the temporary directory may itself lie behind a link while destinations
    // are compared as exact strings. It reads temporary, so that member has to be declared first.
    fs::path root = fs::canonical(temporary.path().toStdString());
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue writer{scheduler, "frame-trace"};
    zavorovu::FileSystem& fileSystem = zavorovu::FileSystem::system();
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<std::string> logged;
};

TEST_F(DockFrameTraceTest, OnlyTheTracesOwnNameInTheArtifactsFolderIsAccepted) {
    const std::string option = DockFrameTrace::option;
    // No destination with 0 log lines means the trace is off: no option, a background test or no
    // bundle. No destination with 1 line means a path was given and refused. An accepted path logs
    // nothing.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool backgroundTest, bundle;
        std::optional<std::string> destination;
        std::size_t logLines;
    };
    const std::string inside = file("artifacts");
    const Case cases[] = {
        {"no option", {"--other"}, false, true, std::nullopt, 0},
        {"the artifacts folder", {option + inside}, false, true, inside, 0},
        {"relative, through ..", {option + "../app/../artifacts/2.5.1-live-hover.json"}, false, true, inside, 0},
        {"through a link to the folder", {option + file("linked")}, false, true, file("linked"), 0},
        {"through a link inside it that leads out", {option + file("artifacts/escape")}, false, true, std::nullopt, 1},
        {"outside", {option + file("elsewhere")}, false, true, std::nullopt, 1},
        {"another name", {option + (root / "artifacts" / "trace.json").string()}, false, true, std::nullopt, 1},
        {"an older build's name",
         {option + (root / "artifacts" / "0.3.187-live-hover.json").string()},
         false,
         true,
         std::nullopt,
         1},
        {"the first option decides", {option + file("elsewhere"), option + inside}, false, true, std::nullopt, 1},
        {"a background test", {option + inside}, true, true, std::nullopt, 0},
        {"not run from the application's folder", {option + inside}, false, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        const auto made = trace(c.arguments, c.backgroundTest, c.bundle);
        // Dots are resolved but links are kept: the case through linked expects the path under
        // linked, not the artifacts path it leads to.
        EXPECT_EQ(made->destination(), c.destination);
        EXPECT_EQ(logged.size(), c.logLines);
        made->save({{"sessionCallbacks", 3}});
        EXPECT_EQ(fs::exists(root / "elsewhere" / "2.5.1-live-hover.json"), false);
        if (!c.destination) {
            EXPECT_FALSE(fs::exists(inside));
        }
        // Gives the next case a clean folder, also after a write through linked, which reaches
        // this same file. With no file there, remove just returns false.
        fs::remove(inside);
    }
}

TEST_F(DockFrameTraceTest, EachSessionReplacesTheFileForNineHundredSecondsAfterTheFirst) {
    const auto made = trace({std::string(DockFrameTrace::option) + file("artifacts")});
    // Shows that the lifetime starts at the first save and not at construction. Counted from
    // construction, the second save would come at 5 + 899 = 904 s and be refused.
    scheduler.advance(5);
    made->save({{"sessionCallbacks", 3}, {"version", "mine"}});
    const std::string first = read(file("artifacts"));
    const auto written = nlohmann::json::parse(first);
    EXPECT_EQ(written["sessionCallbacks"], 3);
    EXPECT_EQ(written["version"], "2.5.1") << "the running build's, over the clock's";
    EXPECT_EQ(written["build"], "77");
    EXPECT_EQ(written["pid"], 4242);
    EXPECT_EQ(written["presentedFrameRateAccepted"], false);
    EXPECT_EQ(written["fullParityAccepted"], false);
    // A parsed object holds its keys sorted, so dumping it again matches only if the file has
    // sorted keys, an indent of two and one final newline.
    EXPECT_EQ(first, written.dump(2) + "\n") << "pretty, keys sorted";
    EXPECT_LT(first.find("\"build\""), first.find("\"pid\""));

    scheduler.advance(DockFrameTrace::lifetime - 1);
    made->save({{"sessionCallbacks", 4}});
    EXPECT_EQ(nlohmann::json::parse(read(file("artifacts")))["sessionCallbacks"], 4);
    // Exactly 900 s after the first save, which is already too late, so the 4 stays. The save at
    // 899 s did not extend the time.
    scheduler.advance(1);
    made->save({{"sessionCallbacks", 5}});
    EXPECT_EQ(nlohmann::json::parse(read(file("artifacts")))["sessionCallbacks"], 4) << "expired";
}

}  // namespace
}  // namespace veskadock
