/*
 * Drives a menu listing through overlapping, cancelled and abandoned reads, then reads browser
 * profiles from a temporary config folder through the same listing. In the first half each read
 * parks its completion callback until the test calls it, so the order of refresh, cancel and
 * completion is exact. The second half runs the real profile read on a simulated queue and looks
 * at the result it publishes, and the last test maps such results to menu texts.
 */
#include "VeskaDock/windows/BrowserProfileListing.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"

namespace veskadock {
namespace {

// A listing of texts whose reads end when the test says so, in the order they started.
struct ScriptedReads {
    struct Started {
        std::string request;
        std::function<void(std::string)> done;
    };
    std::vector<Started> started;

    // The returned function captures this, so the ScriptedReads object must stay in place and
    // outlive any listing that may still start a read.
    MenuListing<std::string, std::string>::Read read() {
        return [this](const std::string& request, std::function<void(std::string)> done) {
            started.push_back({request, std::move(done)});
        };
    }
    // Runs the stored callback as a completed read would. The text repeats the request, which lets
    // a test tell whose result was published; at() throws if that read was not started.
    void finish(std::size_t index) { started.at(index).done("read " + started.at(index).request); }
};

// "first" runs while "second" and then "third" take the single waiting slot. Ending "first"
// publishes nothing but starts "third" within the same call, so the second entry in started is
// there without any scheduler step.
TEST(MenuListingTest, OnlyTheNewestRequestIsReadNextAndPublished) {
    ScriptedReads reads;
    MenuListing<std::string, std::string> listing(reads.read());
    int changes = 0;
    const auto stop = listing.observe([&] { ++changes; });
    listing.refresh("first");
    ASSERT_EQ(reads.started.size(), 1u);
    listing.refresh("second");
    listing.refresh("third");
    EXPECT_EQ(reads.started.size(), 1u) << "one read at a time";
    reads.finish(0);
    EXPECT_EQ(listing.result(), std::nullopt) << "the first request's result is stale";
    ASSERT_EQ(reads.started.size(), 2u);
    EXPECT_EQ(reads.started[1].request, "third") << "the waiting slot held only the newest";
    reads.finish(1);
    EXPECT_EQ(listing.result(), "read third");
    // One change for three refreshes: there was no result to clear yet, and the stale one was
    // dropped silently, so publishing "read third" is the sole notification.
    EXPECT_EQ(changes, 1);
    // A refresh clears what was read a moment ago, so the menu shows it reads again.
    listing.refresh("third");
    EXPECT_EQ(listing.result(), std::nullopt);
    EXPECT_EQ(changes, 2);
    stop();
    reads.finish(2);
    EXPECT_EQ(listing.result(), "read third");
    EXPECT_EQ(changes, 2) << "a stopped observer hears nothing";
}

TEST(MenuListingTest, AMenuClosedMidReadPublishesNothingAndAReopenWaitsForTheAbandonedRead) {
    ScriptedReads reads;
    MenuListing<std::string, std::string> listing(reads.read());
    listing.refresh("open");
    listing.cancel();
    reads.finish(0);
    EXPECT_EQ(listing.result(), std::nullopt);
    EXPECT_EQ(reads.started.size(), 1u) << "nothing further is read";

    // The cancelled read has already ended, so "again" starts at once as the second read. It is
    // cancelled in turn, and "reopened" has to wait for it although nobody wants its result.
    listing.refresh("again");
    listing.cancel();
    listing.refresh("reopened");
    EXPECT_EQ(reads.started.size(), 2u);
    EXPECT_TRUE(listing.reading());
    reads.finish(1);
    ASSERT_EQ(reads.started.size(), 3u) << "the reopened menu's read starts once the abandoned one ended";
    EXPECT_EQ(reads.started[2].request, "reopened");
    reads.finish(2);
    EXPECT_EQ(listing.result(), "read reopened");
}

// The inner block destroys the listing while reads still holds its completion callback. Calling
// that callback afterwards must neither touch the dead listing nor reach the observer.
TEST(MenuListingTest, AListingReleasedDuringAReadPublishesNothing) {
    ScriptedReads reads;
    int changes = 0;
    {
        MenuListing<std::string, std::string> listing(reads.read());
        const auto stop = listing.observe([&] { ++changes; });
        listing.refresh("gone");
        (void)stop;
    }
    reads.finish(0);
    EXPECT_EQ(changes, 0);
}

class BrowserProfileReadTest : public ::testing::Test {
protected:
    std::string config() const { return directory.path().toStdString() + "/config"; }
    // Writes the state file beside one folder per id. With no ids the browser's folder is not
    // created here, so it must already exist for the file to be written.
    void profiles(const std::string& folder, const std::string& state, const std::vector<std::string>& ids) {
        const std::string data = config() + "/" + folder;
        for (const std::string& id : ids) std::filesystem::create_directories(data + "/" + id);
        std::ofstream(data + "/Local State", std::ios::binary) << state;
    }
    // Performs one complete refresh with a listing of its own. The identity lookup answers with
    // installed for whatever path it is asked about, which lets a test swap the browser behind an
    // unchanged entry path.
    std::optional<BrowserProfileReadResult> read(const std::string& installed, const BrowserProfileRequest& request) {
        BrowserProfileListing listing(
            browserProfileRead(queue, ChromiumProfileDirectory(config(), directory.path().toStdString() + "/home"),
                               [installed](const std::string&) { return std::optional<std::string>(installed); }));
        listing.refresh(request);
        scheduler.advance(0);
        return listing.result();
    }

    QTemporaryDir directory;
    // Declared before the queue, which is built on it and must be destroyed first.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.test-profiles"};
    const ChromiumBrowser chromium = *ChromiumBrowser::matching("chromium.desktop");
};

TEST_F(BrowserProfileReadTest, ReadsTheBrowsersProfilesOnlyWhileTheEntryIsStillThatBrowser) {
    profiles(
        "chromium",
        R"({"profile":{"info_cache":{"Default":{"name":"Home"},"Profile 2":{"name":"Work"}},"last_used":"Default"}})",
        {"Default", "Profile 2"});
    const BrowserProfileRequest request{"/apps/chromium.desktop", chromium};
    EXPECT_EQ(read("chromium.desktop", request),
              BrowserProfileReadResult::ready({{"Default", "Home"}, {"Profile 2", "Work"}}));
    // Another browser installed at the same path is not read for this menu.
    EXPECT_EQ(read("google-chrome.desktop", request), BrowserProfileReadResult::unavailable());

    // Overwrites the state in the folder made by the first call, so the same request now fails on
    // the content and not on the identity.
    profiles("chromium", "not json", {});
    EXPECT_EQ(read("chromium.desktop", request), BrowserProfileReadResult::unavailable());
}

TEST(BrowserProfilePlaceholderTest, SaysWhyThereIsNoProfileToOffer) {
    EXPECT_EQ(browserProfilePlaceholder(std::nullopt), "正在读取配置档案…");
    EXPECT_EQ(browserProfilePlaceholder(BrowserProfileReadResult::unavailable()), "无法读取，请先打开浏览器后重试");
    EXPECT_EQ(browserProfilePlaceholder(BrowserProfileReadResult::ready({})), "没有可用的配置档案");
}

}  // namespace
}  // namespace veskadock
