/*
 * Runs the runtime service on a live X11 desktop against real client processes. The fixture points
 * the XDG data folders at a temporary directory; a test then writes its application entries,
 * builds desktop and service with `start()`, and waits for a client to appear with `listed()`.
 * Results arrive from other threads and processes, so the tests wait on conditions with a time
 * limit instead of reading once. The last test builds its own service without the fixture and
 * never refreshes it, so launches and quits must reach it unasked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/runtime/LauncherEntryBadges.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform::test {
namespace {

namespace fs = std::filesystem;
using veskadock::RuntimeService;

// The runtime model on the test desktop, its readers on their own threads, with
// application folders of the test's own and a Dock on screen.
class X11RuntimeTest : public ::testing::Test {
protected:
    // Set before `start()` builds the desktop and the service, so both run with the test's
    // folders. Nothing here creates `none`, which keeps the machine's installed applications out
    // of the results.
    X11RuntimeTest() {
        qputenv("XDG_DATA_HOME", (folder() / "data").string().c_str());
        qputenv("XDG_DATA_DIRS", (folder() / "none").string().c_str());
    }

    fs::path folder() const { return fs::path(folder_.path().toStdString()); }
    fs::path applications() const { return folder() / "data/applications"; }
    // The temporary stream closes at the end of its statement, so the entry is complete on disk
    // when this returns.
    void writeEntry(const std::string& name, const std::string& text) {
        fs::create_directories(applications());
        std::ofstream(applications() / name) << text;
    }

    // The desktop comes first because the service is built on its platform. The fixture keeps
    // ownership, so the returned reference lasts as long as `service_`.
    RuntimeService& start(std::shared_ptr<veskadock::BadgeSource> badges = nullptr) {
        desktop_ = std::make_unique<x11::X11Desktop>(scheduler_);
        service_ = std::make_unique<RuntimeService>(veskadock::RuntimeEnvironment{
            scheduler_, desktop_->platform(),
            [this](const std::string& label) { return std::make_shared<ThreadedSerialQueue>(scheduler_, label); },
            uuids_, zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, false, std::nullopt,
            std::move(badges)});
        return *service_;
    }

    // Needs `start()` first. It refreshes on each attempt, so it does not depend on a launch being
    // announced; after 10 s without a match it returns null, which callers assert on.
    RunningApplicationPtr listed(const X11TestClient& client) {
        RunningApplicationPtr found;
        waitUntil(
            [&] {
                service_->refreshApps();
                for (const auto& each : service_->running())
                    if (each->pid() == client.pid()) found = each;
                return found != nullptr;
            },
            10);
        return found;
    }

    // Members are destroyed in reverse order: the service goes before the desktop, and both before
    // the scheduler they were given.
    QTemporaryDir folder_;
    QtScheduler scheduler_{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids_;
    std::unique_ptr<x11::X11Desktop> desktop_;
    std::unique_ptr<RuntimeService> service_;
};

TEST_F(X11RuntimeTest, AMinimizedWindowIsSeenThroughObservationWithoutAPoll) {
    X11TestClient client("wharfline-runtime-minimize");
    const std::uint32_t window = client.open("main", 320, 240, "Observed");
    RuntimeService& service = start();
    service.setSurfacesVisible(true);
    ASSERT_TRUE(listed(client));
    // The observer must be in place before the minimize command, or the change could go by
    // unreported.
    ASSERT_TRUE(waitUntil([&] { return service.observedWindowOwners().contains(client.pid()); }, 10));
    ASSERT_TRUE(waitUntil(
        [&] { return std::ranges::any_of(service.windows(), [&](const auto& each) { return each.id == window; }); }));
    // An owner with no entry counts as 0, so a value above 0 means at least one report was read.
    const auto revision = [&] {
        const auto& revisions = service.windowOwners().minimizationRevisions;
        const auto found = revisions.find(client.pid());
        return found == revisions.end() ? 0 : found->second;
    };
    // The registration's own first report has been read.
    ASSERT_TRUE(waitUntil([&] { return revision() > 0; }));
    // Taken after the first report, so that one cannot pass for the minimization: from 1, only 2
    // or more will do.
    const auto before = revision();
    const double asked = scheduler_.uptime();
    ASSERT_EQ(client.command("minimize main"), "ok");
    // The next poll is 10 s after the Docks showed: what comes sooner came by observation.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::ranges::any_of(service.minimizedWindows(), [&](const auto& each) { return each.id == window; });
        },
        5))
        << "asked at " << asked;
    // A focus change may bring the pass first; the minimization itself is read at most
    // 0.3 s after the read before it.
    EXPECT_TRUE(waitUntil([&] { return revision() > before; }, 5))
        << "the application's observer reported the minimization";
    // The window has to leave the ordinary list as well as join the minimized one.
    EXPECT_TRUE(std::ranges::none_of(service.windows(), [&](const auto& each) { return each.id == window; }));
    service.shutdownObservation();
}

TEST_F(X11RuntimeTest, ALauncherEntrySignalSetsABadge) {
    // `StartupWMClass` equals the name the client is started with below, which ties its window to
    // this entry.
    writeEntry("org.example.Badged.desktop",
               "[Desktop Entry]\nType=Application\nName=Badged\nExec=badged\nStartupWMClass=wharfline-badged\n");
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto badges = std::make_shared<veskadock::LauncherEntryBadges>(bus.connect(QStringLiteral("runtime badges")));
    // D-Bus does not keep signals for later subscribers, so listening must have begun before the
    // sender emits.
    ASSERT_TRUE(badges->isListening());
    QDBusConnection sender = bus.connect(QStringLiteral("badged application"));

    X11TestClient client("wharfline-badged");
    client.open("main", 320, 240, "Badged");
    RuntimeService& service = start(badges);
    const auto application = listed(client);
    ASSERT_TRUE(application);
    const std::string path = (applications() / "org.example.Badged.desktop").string();
    // Badges are looked up by this same path at the end, so a wrong match is caught here first.
    ASSERT_EQ(application->bundlePath(), path);

    zavorovu::DockConfig dock;
    zavorovu::DockItem group;
    group.kind = zavorovu::ItemKind::runningApps;
    dock.items.push_back(group);
    // The service is given a visible Dock with a running-applications item before sampling is
    // checked.
    service.setVisibleBadgeDocks({dock});
    service.setSurfacesVisible(true);
    ASSERT_TRUE(service.isSamplingBadges());
    // Count 3, marked visible, should come out as the badge text "3".
    ASSERT_TRUE(veskadock::testing::PrivateSessionBus::sendLauncherEntry(
        sender, QStringLiteral("org.example.Badged.desktop"), 3, true));
    EXPECT_TRUE(waitUntil([&] {
        const auto found = service.badges().find(path);
        return found != service.badges().end() && found->second == "3";
    }));
    service.shutdownObservation();
}

}  // namespace
}  // namespace platform::test

namespace veskadock {
namespace {

using platform::test::waitUntil;

// Only reads the current list. Unlike `listed()` it requests no refresh, so a match shows that the
// service learned of the process itself.
bool lists(const RuntimeService& service, std::int32_t pid) {
    const auto& running = service.running();
    return std::any_of(running.begin(), running.end(),
                       [pid](const auto& application) { return application->pid() == pid; });
}

// With no Dock on screen the runtime does not poll: what it knows of launches and quits
// comes from the workspace's announcements on the real desktop.
TEST(X11Runtime, FollowsALaunchAndAQuitFromTheWorkspaceWithoutPolling) {
    platform::QtScheduler scheduler(platform::failTestOnReport());
    platform::x11::X11Desktop desktop(scheduler);
    zavorovu::SequentialUuidGenerator uuids;
    RuntimeService service(RuntimeEnvironment{scheduler, desktop.platform(),
                                              [&scheduler](const std::string& label) {
                                                  return std::make_shared<platform::ThreadedSerialQueue>(scheduler,
                                                                                                         label);
                                              },
                                              uuids, zavorovu::FileSystem::system(), [] { return 0.0; }});
    // Checked here and again at the end, so polling cannot explain the changes in between.
    ASSERT_FALSE(service.isPolling());

    // Launched after the service exists, so its starting list cannot already hold this client.
    platform::test::X11TestClient client("runtime-client");
    client.open("main", 320, 200, "Runtime");
    EXPECT_TRUE(waitUntil([&] { return lists(service, client.pid()); }));
    // The test process is on the desktop too, yet must not be listed as a running application.
    EXPECT_FALSE(lists(service, desktop.platform().workspace().ownProcessIdentifier()));

    client.kill();
    // A quit is removed at once when no Dock animates the departure.
    EXPECT_TRUE(waitUntil([&] { return !lists(service, client.pid()); }));
    EXPECT_FALSE(service.isPolling());
}

}  // namespace
}  // namespace veskadock
