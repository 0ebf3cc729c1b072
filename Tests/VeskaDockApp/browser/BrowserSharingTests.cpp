/*
 * Checks which files BrowserSharing offers to a share menu, what it reports while a row is open,
 * and which batches BrowserInteractionContext lets through. A test opens a row with menuItem, then
 * plays the platform's part by calling sharingServices or didChoose with the picker the service
 * made last. What a row reports goes through recorder into one list, so both the content and the
 * order of events can be compared. The last test works without the fixture and asks the context
 * directly.
 */
#include "VeskaDock/browser/BrowserSharing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>

#include <fstream>

#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using Urls = std::vector<std::string>;

class TestPicker final : public SharePicker {
public:
    std::unique_ptr<QAction> menuItem() override { return std::make_unique<QAction>("Share"); }
    void setDelegate(SharePickerDelegate* value) override { delegate = value; }
    void close() override { ++closes; }

    SharePickerDelegate* delegate = nullptr;
    // Tells a row that sharing closed itself from one the picker had already finished.
    int closes = 0;
};

class TestShareService final : public ShareService {
public:
    std::unique_ptr<SharePicker> picker(const Urls&) override {
        auto made = std::make_unique<TestPicker>();
        // Taken before the move gives the picker away. It is a borrowed pointer, good only while
        // the receiver keeps the picker.
        last = made.get();
        return made;
    }
    TestPicker* last = nullptr;
};

struct Recorded {
    std::string kind;
    Urls urls;
    int number;
    friend bool operator==(const Recorded&, const Recorded&) = default;
};

class BrowserSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file holds its own name. The temporary stream closes at the end of the statement,
        // so the bytes are on disk before the test body starts.
        for (const char* name : {"a.txt", "b.txt"}) std::ofstream(folder.filePath(name).toStdString()) << name;
    }
    std::string url(const char* name) const { return "file://" + folder.filePath(name).toStdString(); }
    BrowserSharing::Event recorder(std::string row) {
        // The label is copied into the closure because events arrive long after recorder has
        // returned. Row "1" reporting "closed" becomes "1:closed".
        return [this, row](std::string_view kind, const Urls& urls, int number) {
            events.push_back({row + ":" + std::string(kind), urls, number});
        };
    }

    QTemporaryDir folder;
    TestShareService service;
    BrowserInteractionContext allowing = BrowserInteractionContext::system(false);
    // Must stay below service and allowing: members are built in the order of declaration, and
    // this one takes both.
    BrowserSharing sharing{service, zavorovu::FileSystem::system(), allowing};
    std::vector<Recorded> events;
};

TEST_F(BrowserSharingTest, ASecondMenuClosesTheFirstRowBeforePreparingItsOwn) {
    const Urls first{url("a.txt")}, second{url("a.txt"), url("b.txt")};
    auto row = sharing.menuItem(first, allowing, recorder("1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text().toStdString(), "共享…");
    ASSERT_TRUE(sharing.menuItem(second, allowing, recorder("2")));
    // The order is the point: the first row's "closed" comes before the second row's "prepared",
    // so two rows are never open together.
    EXPECT_EQ(events,
              (std::vector<Recorded>{{"1:prepared", first, 0}, {"1:closed", first, 0}, {"2:prepared", second, 0}}));
}

TEST_F(BrowserSharingTest, ServicesAreOfferedOnlyForTheSameStillAllowedFilesThatStillExist) {
    const Urls urls{url("a.txt"), url("b.txt")};
    ASSERT_TRUE(sharing.menuItem(urls, allowing, recorder("r")));
    TestPicker& picker = *service.last;
    const Urls proposed{"mail", "bluetooth"};
    // A redundant "." still names the same file.
    const std::string dotted = "file://" + folder.path().toStdString() + "/./b.txt";
    EXPECT_EQ(sharing.sharingServices(picker, {url("a.txt"), dotted}, proposed), proposed);
    // The event carries the addresses the row was opened with, not the dotted spelling that was
    // just asked about.
    EXPECT_EQ(events.back(), (Recorded{"r:services", urls, 2}));
    EXPECT_TRUE(sharing.sharingServices(picker, {url("b.txt"), url("a.txt")}, proposed).empty()) << "another order";
    EXPECT_TRUE(sharing.sharingServices(picker, {url("a.txt")}, proposed).empty());
    // The addresses are right here, but this picker did not come from the row, so nothing is
    // offered.
    TestPicker stranger;
    EXPECT_TRUE(sharing.sharingServices(stranger, urls, proposed).empty());
    // The row is still open, so the refusal below shows that existence is checked again at the
    // time of offering.
    std::remove(folder.filePath("b.txt").toStdString().c_str());
    EXPECT_TRUE(sharing.sharingServices(picker, urls, proposed).empty()) << "a file deleted after the menu opened";
    // Only "prepared" and the one "services" were recorded: a refusal reports nothing.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(BrowserSharingTest, AChoiceOrADismissalEndsTheRowWithoutClosingIt) {
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        // Both passes share one fixture, and the count of two below holds for one pass.
        events.clear();
        ASSERT_TRUE(sharing.menuItem({url("a.txt")}, allowing, recorder("r")));
        TestPicker& picker = *service.last;
        sharing.didChoose(picker, chosen ? std::optional<std::string>("mail") : std::nullopt);
        // A close after the picker has finished must do nothing: no further event, and closes
        // stays 0.
        sharing.close();
        EXPECT_EQ(events.back(), (Recorded{chosen ? "r:chosen" : "r:cancelled", {url("a.txt")}, chosen ? 1 : 0}));
        EXPECT_EQ(events.size(), 2u) << "no closed after the picker finished";
        EXPECT_EQ(picker.closes, 0);
        EXPECT_EQ(sharing.picker(), nullptr);
    }
}

TEST_F(BrowserSharingTest, NoRowForARefusedGateABadBatchMissingFilesOrAPlatformWithoutSharing) {
    // The same valid address 129 times, so the count alone can be the reason for the refusal.
    Urls many(129, url("a.txt"));
    const BrowserInteractionContext background = BrowserInteractionContext::system(true);
    const BrowserInteractionContext noShare{
        [](BrowserNativeAction action, const Urls&, const std::optional<std::string>&) {
            return action != BrowserNativeAction::share;
        }};
    EXPECT_FALSE(sharing.menuItem({url("a.txt")}, background, recorder("r")));
    EXPECT_FALSE(sharing.menuItem({url("a.txt")}, noShare, recorder("r")));
    // The same context lets a preview through, so the refusal above came from its answer for
    // share.
    EXPECT_TRUE(noShare.permits(BrowserNativeAction::preview, {url("a.txt")}));
    EXPECT_FALSE(sharing.menuItem({}, allowing, recorder("r")));
    EXPECT_FALSE(sharing.menuItem(many, allowing, recorder("r")));
    EXPECT_FALSE(sharing.menuItem({url("missing.txt")}, allowing, recorder("r")));
    EXPECT_TRUE(events.empty());
    NoShareService linux;
    BrowserSharing plain{linux, zavorovu::FileSystem::system(), allowing};
    EXPECT_FALSE(plain.menuItem({url("a.txt")}, allowing, recorder("r")));
}

TEST(BrowserInteractionContext, InvalidBatchesNeverReachTheCallbackAndTheBackgroundModeRefusesAll) {
    int asked = 0;
    // The callback agrees whenever it is asked, since the raised count is above 0. A refusal must
    // therefore come from the check before it.
    const BrowserInteractionContext counting{
        [&](BrowserNativeAction, const Urls&, const std::optional<std::string>&) { return ++asked > 0; }};
    const Urls many(129, "file:///tmp/a");
    // No address, too many, a web address, a file on another host, and an escaped null byte inside
    // the path.
    for (const Urls& bad : {Urls{}, many, Urls{"https://host/a"}, Urls{"file://other/a"}, Urls{"file:///a%00b"}})
        EXPECT_FALSE(counting.permits(BrowserNativeAction::inspect, bad));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(counting.permits(BrowserNativeAction::openApplication, {"file:///tmp/a"}, "file:///usr/bin/x"));
    EXPECT_EQ(asked, 1);
    const BrowserInteractionContext background = BrowserInteractionContext::system(true);
    const BrowserInteractionContext running = BrowserInteractionContext::system(false);
    for (const BrowserNativeAction action : zavorovu::allCases<BrowserNativeAction>()) {
        EXPECT_FALSE(background.permits(action, {"file:///tmp/a"}));
        EXPECT_TRUE(running.permits(action, {"file:///tmp/a"}));
    }
}

}  // namespace
}  // namespace veskadock
