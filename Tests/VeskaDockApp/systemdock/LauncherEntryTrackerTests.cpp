/*
 * Checks the path from counts announced through LauncherEntryBadges to the badges and the
 * attention of a RuntimeService, and that this path works without polling. The bus connection is a
 * disconnected one, so the tests call update() themselves and let the manual scheduler deliver the
 * change. The service samples only once it has a visible Dock with badges switched on and its
 * surfaces are visible.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "VeskaDock/runtime/BadgeSampling.h"
#include "VeskaDock/runtime/LauncherEntryBadges.h"
#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"

namespace veskadock {
namespace {

using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;

// Badges announced on the session bus go through the same tracker as the system Dock's.
class LauncherEntryTrackerTest : public testing::RuntimeServiceTest {};

TEST_F(LauncherEntryTrackerTest, LauncherEntrySamplesReachTheBadgesAndTheAttention) {
    const auto badges = std::make_shared<LauncherEntryBadges>(QDBusConnection(QStringLiteral("no bus")));
    const Application mail = desktop.launch(app("mail"));
    const Application front = desktop.launch(app("front"));
    // Mail stays in the background, where a rise may ask for attention. The front application gets
    // a badge but no attention.
    desktop.activate(front);
    service = std::make_unique<RuntimeService>(RuntimeEnvironment{
        scheduler, platform,
        [this](const std::string& label) { return std::make_shared<platform::InlineSerialQueue>(scheduler, label); },
        uuids, zavorovu::FileSystem::system(), [this] { return wallDate; }, false, std::nullopt, badges});
    DockConfig dock;
    dock.behavior.badges = true;
    DockItem group;
    group.kind = ItemKind::runningApps;
    dock.items = {group};
    service->setVisibleBadgeDocks({dock});
    service->setSurfacesVisible(true);
    // The first sample finds no badges. It is the baseline against which the count of 3 below is a
    // rise.
    scheduler.runPending();

    // Sends the count under the file name of the bundle path, without its folder, and then lets
    // one badge interval pass.
    const auto announce = [&](const Application& application, qlonglong count) {
        const std::string path = *application->bundlePath();
        badges->update(QString::fromStdString("application://" + path.substr(path.rfind('/') + 1)),
                       {{QStringLiteral("count"), count}, {QStringLiteral("count-visible"), true}});
        scheduler.advance(RuntimeService::badgeInterval);
    };
    announce(mail, 3);
    announce(front, 1);
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{*mail->bundlePath(), "3"}, {*front->bundlePath(), "1"}}));
    ASSERT_TRUE(service->attention().contains(mail->pid())) << "a badge where the first sample saw none rises";
    EXPECT_FALSE(service->attention().contains(front->pid())) << "never the frontmost application";
    const double until = service->attention().at(mail->pid());
    announce(mail, 2);
    EXPECT_EQ(service->attention().at(mail->pid()), until) << "a falling count asks for nothing more";
    // Taken before the announcement, because the five seconds must run from the moment the count
    // changes and not from the end of the interval that announce() lets pass.
    const double risen = scheduler.uptime();
    announce(mail, 4);
    EXPECT_DOUBLE_EQ(service->attention().at(mail->pid()), risen + 5) << "a later rise extends it";

    DockItem pinned;
    pinned.kind = ItemKind::app;
    pinned.target = *mail->bundlePath();
    EXPECT_EQ(service->badge(pinned, nullptr), "4") << "an item without its application uses its target";
}

// The session bus tells of every change: nothing wakes to poll it, and a signal is read
// at once.
TEST_F(LauncherEntryTrackerTest, LauncherEntryBadgesAreReadWhenTheyChangeAndNeverPolled) {
    const auto badges = std::make_shared<LauncherEntryBadges>(QDBusConnection(QStringLiteral("no bus")));
    const Application mail = desktop.launch(app("mail"));
    service = std::make_unique<RuntimeService>(RuntimeEnvironment{
        scheduler, platform,
        [this](const std::string& label) { return std::make_shared<platform::InlineSerialQueue>(scheduler, label); },
        uuids, zavorovu::FileSystem::system(), [this] { return wallDate; }, false, std::nullopt, badges});
    DockConfig dock;
    dock.behavior.badges = true;
    DockItem group;
    group.kind = ItemKind::runningApps;
    dock.items = {group};
    zavorovu::AppConfig config(uuids);
    config.docks = {dock};
    service->applyDockConfiguration(config);
    service->setVisibleBadgeDocks({dock});
    service->setSurfacesVisible(true);
    scheduler.runPending();
    ASSERT_TRUE(service->isSamplingBadges());

    // An empty value means that nothing is scheduled at all. Otherwise the next wake-up must be
    // more than a second away, which a short polling timer would not satisfy.
    const auto next = scheduler.nextDueTime();
    EXPECT_TRUE(!next || *next > scheduler.uptime() + 1) << "next wake-up at " << next.value_or(-1);

    const std::string path = *mail->bundlePath();
    badges->update(QString::fromStdString("application://" + path.substr(path.rfind('/') + 1)),
                   {{QStringLiteral("count"), qlonglong(2)}, {QStringLiteral("count-visible"), true}});
    // Runs only what is due now and does not move the clock, so the badge can only have come from
    // the change itself.
    scheduler.runPending();
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{path, "2"}}));

    // Hiding the surfaces ends the sampling but keeps the last values, so the 2 stays although 5
    // is announced afterwards.
    service->setSurfacesVisible(false);
    EXPECT_FALSE(service->isSamplingBadges());
    badges->update(QString::fromStdString("application://" + path.substr(path.rfind('/') + 1)),
                   {{QStringLiteral("count"), qlonglong(5)}, {QStringLiteral("count-visible"), true}});
    scheduler.runPending();
    EXPECT_EQ(service->badges(), (RuntimeService::Badges{{path, "2"}})) << "hidden Docks read nothing";
}

}  // namespace
}  // namespace veskadock
