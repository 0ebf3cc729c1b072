/*
 * Checks how badge samples turn into shown badges and into rises, first on a bare BadgeTracker and
 * then through a whole RuntimeService. The table feeds one tracker sample after sample. The
 * service test announces counts through LauncherEntryBadges, moves the virtual clock on, and
 * compares the service's badges and the times until which applications ask for attention.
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

// The rows share one tracker, so each depends on those before it and they cannot be reordered or
// run alone.
TEST(BadgeTrackerTable, RisesAndRemovals) {
    BadgeTracker tracker;
    const std::set<std::string> mail = {"/mail"};
    struct Step {
        const char* name;
        std::map<std::string, std::string> values;
        bool complete;
        std::set<std::string> active;
        std::optional<std::string> badge;
        bool rose;
    };
    // A rise needs an earlier sample to compare with: 3 comes first and is silent, 5 rises, 4 does
    // not. Zero removes the badge, yet the tracker still knows the application, so 12 after it
    // rises. Becoming inactive forgets it altogether, so the 9 that follows is silent again. Text
    // that is no number rises when it differs.
    const std::vector<Step> steps = {
        {"first sample 3", {{"/mail", "3"}}, true, mail, "3", false},
        {"then 5", {{"/mail", "5"}}, true, mail, "5", true},
        {"then 4", {{"/mail", "4"}}, true, mail, "4", false},
        {"then 0", {{"/mail", "0"}}, true, mail, std::nullopt, false},
        {"12 after no badge", {{"/mail", " 12\n"}}, true, mail, "12", true},
        {"99+ after 12 is no number", {{"/mail", "99+"}}, true, mail, "99+", true},
        {"back to a number", {{"/mail", "2"}}, true, mail, "2", true},
        {"the same again", {{"/mail", "2"}}, true, mail, "2", false},
        {"an incomplete sample without it", {}, false, mail, "2", false},
        {"a complete one without it", {}, true, mail, std::nullopt, false},
        {"an empty label", {{"/mail", "7"}}, true, mail, "7", true},
        {"inactive", {{"/mail", "9"}}, true, {}, std::nullopt, false},
        {"back: a first sample again", {{"/mail", "9"}}, true, mail, "9", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto rose = tracker.apply(step.values, step.complete, step.active);
        EXPECT_EQ(rose.contains("/mail"), step.rose);
        const auto found = tracker.badges.find("/mail");
        // An absent entry becomes nullopt, so that no badge and a badge with empty text would not
        // compare equal.
        EXPECT_EQ(found == tracker.badges.end() ? std::nullopt : std::optional(found->second), step.badge);
    }
}

// Badges announced on the session bus go through the same tracker as the system Dock's.
class LauncherEntryTrackerTest : public testing::RuntimeServiceTest {};

TEST_F(LauncherEntryTrackerTest, LauncherEntrySamplesReachTheBadgesAndTheAttention) {
    // No connection has this name, so Qt gives a disconnected one and the counts arrive only
    // through the update() calls below.
    const auto badges = std::make_shared<LauncherEntryBadges>(QDBusConnection(QStringLiteral("no bus")));
    const Application mail = desktop.launch(app("mail"));
    const Application front = desktop.launch(app("front"));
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
    // Takes the first sample while nothing is announced. Without this baseline the first count for
    // mail would itself be a first sample and would not rise.
    scheduler.runPending();

    // The URI carries only the part of the bundle path after its last slash. The clock then moves
    // on by one badge interval, so the service has had its turn before the checks.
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
    // Attention is kept as the uptime at which it ends, so an equal value later means that nothing
    // extended it.
    const double until = service->attention().at(mail->pid());
    announce(mail, 2);
    EXPECT_EQ(service->attention().at(mail->pid()), until) << "a falling count asks for nothing more";
    announce(mail, 4);
    EXPECT_DOUBLE_EQ(service->attention().at(mail->pid()), scheduler.uptime() + 5) << "a later rise extends it";

    DockItem pinned;
    pinned.kind = ItemKind::app;
    pinned.target = *mail->bundlePath();
    EXPECT_EQ(service->badge(pinned, nullptr), "4") << "an item without its application uses its target";
}

}  // namespace
}  // namespace veskadock
