/*
 * Checks how a bundle identifier becomes a D-Bus name, how a process claims that name, and how a
 * later launch hands its URLs, or a bare request to reopen, to the owner. Two connections to a
 * private bus play the two launches. The receiver is attached before the name is claimed, so that
 * a caller who finds the name also finds an object to answer it. Hand-offs wait for their answer
 * and therefore run on a second thread while the main one serves the owner.
 */
#include "VeskaDock/shell/SessionBusName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VeskaDockApp/runtime/PrivateSessionBus.h"

namespace veskadock {
namespace {

using Claim = SessionBusName::Claim;
using testing::PrivateSessionBus;

TEST(SessionBusName, ComesFromTheBundleIdentifier) {
    struct Case {
        std::optional<std::string> identifier;
        std::string name;
    };
    // Each disallowed byte becomes "_": the two Chinese characters take three UTF-8 bytes each,
    // hence six underscores. A part that starts with a digit gets a leading "_", empty parts are
    // dropped, and a single part gets "app." in front. With no part left, or a name over D-Bus's
    // limit of 255 bytes, as the 300 letters are, the default name is used.
    const Case cases[] = {
        {"app.wharfline.Wharfline", "app.wharfline.Wharfline"},
        {"com.example.dock-tool", "com.example.dock-tool"},
        {"com.example.my app+", "com.example.my_app_"},
        {"com.3d.Viewer", "com._3d.Viewer"},
        {"..com..example.", "com.example"},
        {"Wharfline", "app.Wharfline"},
        {"工具.x", "______.x"},
        {"", "app.wharfline.Wharfline"},
        {"...", "app.wharfline.Wharfline"},
        {std::nullopt, "app.wharfline.Wharfline"},
        {std::string(300, 'a') + ".b", "app.wharfline.Wharfline"},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionBusName::fromBundleIdentifier(c.identifier), c.name);
}

TEST(SessionBusName, TheFirstInstanceOwnsTheNameAndASecondHandsItsURLsOver) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QDBusConnection first = bus.connect("first");
    QDBusConnection second = bus.connect("second");
    const QString name = "app.wharfline.Wharfline";

    EXPECT_FALSE(handOffURLs(second, name, {"wharfline://hide"}, 2)) << "nobody runs yet";

    std::vector<std::vector<std::string>> received;
    URLReceiver receiver([&](const std::vector<std::string>& urls) { received.push_back(urls); });
    ASSERT_TRUE(receiver.attach(first));
    EXPECT_EQ(SessionBusName::claim(first, name), Claim::owned);
    EXPECT_EQ(SessionBusName::claim(first, name), Claim::owned) << "claiming again is harmless";
    EXPECT_EQ(SessionBusName::claim(second, name), Claim::ownedElsewhere);

    // The owner answers from its event loop, so the hand-off waits on another thread.
    std::atomic<int> handed = -1;
    // Three more than one call may carry, so the receiver has to cut the list: the first
    // maximumURLs arrive, in order, and the last three are dropped.
    std::vector<std::string> many;
    for (std::size_t index = 0; index < URLReceiver::maximumURLs + 3; ++index)
        many.push_back("wharfline://" + std::to_string(index));
    // handed stays -1 until both calls are done, then becomes 1 if both succeeded and 0 otherwise.
    // The && skips the second hand-off when the first one fails.
    std::thread sender([&] {
        handed = handOffURLs(second, name, {"wharfline://hide", "wharfline://toggle?dock=%22$(id)%22"}) &&
                 handOffURLs(second, name, many);
    });
    EXPECT_TRUE(PrivateSessionBus::waitUntil([&] { return handed != -1; }));
    sender.join();
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(received.size(), 2u);
    // The escapes and the "$(id)" arrive exactly as sent: the text is passed on as data, neither
    // decoded nor expanded.
    EXPECT_EQ(received[0], (std::vector<std::string>{"wharfline://hide", "wharfline://toggle?dock=%22$(id)%22"}));
    EXPECT_EQ(received[1], std::vector<std::string>(many.begin(), many.begin() + URLReceiver::maximumURLs))
        << "one call hands over a bounded number";
}

// A launch without URLs asks the running instance to show itself. Whatever else is on
// the bus may call too: a call that does not have the form of one of the two reaches
// nothing.
TEST(SessionBusName, ASecondLaunchWithoutURLsAsksTheRunningOneToShowItself) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QDBusConnection first = bus.connect("first");
    QDBusConnection second = bus.connect("second");
    const QString name = "app.wharfline.Wharfline";

    EXPECT_FALSE(handOffReopen(second, name, 2)) << "nobody runs yet";

    int reopened = 0;
    std::vector<std::vector<std::string>> opened;
    URLReceiver receiver([&](const std::vector<std::string>& urls) { opened.push_back(urls); }, [&] { ++reopened; });
    ASSERT_TRUE(receiver.attach(first));
    ASSERT_EQ(SessionBusName::claim(first, name), Claim::owned);

    // True only for a proper reply. An error, or no answer within 2000 ms, gives false.
    const auto call = [&](const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(name, URLReceiver::path, URLReceiver::interface, method);
        message.setArguments(arguments);
        return second.call(message, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    };
    // The owner answers from its event loop, so the calls wait on another thread.
    std::atomic<bool> finished = false;
    // This and strays need not be atomic: the main thread reads them only after join().
    bool handed = false;
    std::vector<bool> strays;
    std::thread sender([&] {
        handed = handOffReopen(second, name);
        // Four wrong forms: a string and then an empty list where no argument belongs, then a lone
        // string and a number where a list of strings belongs. Even the empty list counts as an
        // argument, so it must not reopen anything.
        strays = {call("Reopen", {QStringLiteral("wharfline://hide")}), call("Reopen", {QStringList{}}),
                  call("Open", {QStringLiteral("wharfline://hide")}), call("Open", {42})};
        finished = true;
    });
    EXPECT_TRUE(PrivateSessionBus::waitUntil([&] { return finished.load(); }));
    sender.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(reopened, 1) << "once, for the call without arguments";
    EXPECT_EQ(strays, (std::vector<bool>{false, false, false, false})) << "refused to the caller";
    EXPECT_TRUE(opened.empty());
}

TEST(SessionBusName, WithoutABusThereIsNoClaim) {
    // No socket exists at this path, so the connection is never established and claim() has to
    // report that instead of an owner.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none");
    EXPECT_EQ(SessionBusName::claim(none, "app.wharfline.Wharfline"), Claim::noBus);
    // Qt keeps connections by name for the whole process; this frees the name again.
    QDBusConnection::disconnectFromBus("none");
}

}  // namespace
}  // namespace veskadock
