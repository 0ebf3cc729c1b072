#include "VeskaDock/runtime/RuntimeService.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {
namespace {

using platform::test::waitUntil;

bool lists(const RuntimeService& service, std::int32_t pid) {
    const auto& running = service.running();
    return std::any_of(running.begin(), running.end(), [pid](const auto& application) {
        return application->pid() == pid;
    });
}

// With no Dock on screen the runtime does not poll: what it knows of launches and quits
// comes from the workspace's announcements on the real desktop.
TEST(X11Runtime, FollowsALaunchAndAQuitFromTheWorkspaceWithoutPolling) {
    platform::QtScheduler scheduler(platform::failTestOnReport());
    platform::x11::X11Desktop desktop(scheduler);
    zavorovu::SequentialUuidGenerator uuids;
    RuntimeService service(RuntimeEnvironment{scheduler, desktop.platform(), uuids, zavorovu::FileSystem::system(),
                                              [] { return 0.0; }});
    ASSERT_FALSE(service.isPolling());

    platform::test::X11TestClient client("runtime-client");
    client.open("main", 320, 200, "Runtime");
    EXPECT_TRUE(waitUntil([&] { return lists(service, client.pid()); }));
    EXPECT_FALSE(lists(service, desktop.platform().workspace().ownProcessIdentifier()));

    client.kill();
    // A quit is removed at once when no Dock animates the departure.
    EXPECT_TRUE(waitUntil([&] { return !lists(service, client.pid()); }));
    EXPECT_FALSE(service.isPolling());
}

}  // namespace
}  // namespace veskadock
