#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "VeskaDock/diagnostics/SystemJournal.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

// 2025-03-01T09:15:42Z.
constexpr double start = 762'513'342;

struct ActivationLogTest : ::testing::Test {
    ActivationLog make(bool silent) {
        return ActivationLog({scheduler,
                              zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system()),
                              [this] { return start + scheduler.uptime(); }, silent,
                              [this](const std::string& line) { system.push_back(line); }});
    }
    std::string file() const {
        std::ifstream in(folder + "/activation.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    QTemporaryDir temporary;
    std::string folder = temporary.path().toStdString() + "/Diagnostics";
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    std::vector<std::string> system;
};

TEST_F(ActivationLogTest, EachLineReachesTheSystemAtOnceAndTheFileInOneBatch) {
    ActivationLog log = make(false);
    log.setDirectory(folder);
    const auto record = log.recorder();
    record(ActivationLogMessage::launchDisplay(std::nullopt));
    scheduler.advance(0.25);
    record(ActivationLogMessage::launchWindow(41, true, 3));
    record(ActivationLogMessage::completed(41, "performed", [] { return true; }));
    EXPECT_EQ(system, (std::vector<std::string>{"launch display=-", "launch window pid=41 appeared=true after=300ms",
                                                "completed pid=41 result=performed active=true"}));
    EXPECT_EQ(file(), "");
    scheduler.advance(0.25);
    EXPECT_EQ(file(),
              "2025-03-01T09:15:42Z launch display=-\n"
              "2025-03-01T09:15:42Z launch window pid=41 appeared=true after=300ms\n"
              "2025-03-01T09:15:42Z completed pid=41 result=performed active=true\n");
}

TEST_F(ActivationLogTest, ABackgroundTestAsksForNothingAndWritesNothing) {
    ActivationLog log = make(true);
    log.setDirectory(folder);
    int asked = 0;
    log.record(ActivationLogMessage::completed(7, "suppressed", [&asked] { return ++asked > 0; }));
    scheduler.advance(1);
    log.flush();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(system.empty());
    EXPECT_EQ(file(), "");
}

TEST_F(ActivationLogTest, FlushAtQuitKeepsTheLastLines) {
    ActivationLog log = make(false);
    log.setDirectory(folder);
    log.record(ActivationLogMessage::quitEnd(false));
    log.flush();
    EXPECT_EQ(file(), "2025-03-01T09:15:42Z quit-end remaining=false\n");
}

TEST(ActivationLogMessage, TheCatalogueWritesItsHoles) {
    using M = ActivationLogMessage;
    const std::pair<M, const char*> cases[] = {
        {M::nativePrimary(zavorovu::ItemKind::folderStack), "native-primary kind=folderStack"},
        {M::received(zavorovu::ItemKind::app, true, 131072),
         "version=0.3.187 received kind=app editing=true modifiers=131072"},
        {M::launchFailed(std::nullopt), "launch failed error=-"},
        {M::launchFailed(-10810), "launch failed error=-10810"},
        {M::launchWindow(9, false, 80), "launch window pid=9 appeared=false after=8000ms"},
        {M::quitMagnification(5, 1.0, 1.625, std::nullopt, false),
         "quit-magnification pid=5 icon=1.00 max=1.62 pointer=none animating=no"},
        {M::quitMagnification(5, 0.005, 2, 12.25, true),
         "quit-magnification pid=5 icon=0.01 max=2.00 pointer=12.2 animating=yes"},
        {M::dockSecondaryDown({10, 20.5}, ""), "dock-secondary-down at={10, 20.5} hit=none"},
        {M::snapshotWindowsRead(0, 129), "snapshot windows-read ax=0 count=129"},
        {M::placement("global space notification spaceChanged=true"),
         "placement global space notification spaceChanged=true"},
    };
    for (const auto& [message, text] : cases) EXPECT_EQ(message.text(), text);
}

// Without a journal listening (no socket, or something else at its path) the line goes to
// the fallback, on one line, instead of being dropped.
TEST(SystemJournal, WithoutAJournalSocketTheLineGoesToTheFallback) {
    QTemporaryDir temporary;
    const std::string plain = temporary.path().toStdString() + "/plain";
    std::ofstream(plain) << "not a socket";
    for (const std::string& socket : {temporary.path().toStdString() + "/missing", plain}) {
        std::array<int, 2> pipe{};
        ASSERT_EQ(::pipe2(pipe.data(), O_NONBLOCK), 0);
        SystemJournal::writeTo("quit-end\nremaining=true", {socket, pipe[1]});
        std::array<char, 256> read{};
        const ssize_t got = ::read(pipe[0], read.data(), read.size());
        ::close(pipe[0]);
        ::close(pipe[1]);
        ASSERT_GT(got, 0) << socket;
        const std::string line(read.data(), std::size_t(got));
        EXPECT_EQ(line.rfind("dock-activation: quit-end", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    }
}

}  // namespace
}  // namespace veskadock
