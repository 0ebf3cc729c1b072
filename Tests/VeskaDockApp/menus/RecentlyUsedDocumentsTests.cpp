#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/menus/RecentlyUsedDocuments.h"

namespace veskadock::test {
namespace {

std::string list(const std::string& path) {
    return "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file://" + path +
           "\" modified=\"2026-03-01T00:00:00Z\"/></xbel>\n";
}

// The list is read when the holder starts and at each refresh, off the caller; a read that
// changes what is known tells the listeners once, and a damaged list reads as empty.
TEST(RecentlyUsedDocuments, ReadsOnRequestAndTellsOfEachChange) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    auto queue = std::make_shared<platform::InlineSerialQueue>(scheduler, "recent-test",
                                                               platform::InlineSerialQueue::Mode::onDrain);
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/recently-used.xbel";
    std::ofstream(path) << list("/d/one.txt");

    RecentlyUsedDocuments recent(queue, path);
    int told = 0;
    const auto stop = recent.subscribe([&] { ++told; });
    EXPECT_TRUE(recent.bookmarks().empty()) << "nothing before the read has come back";
    queue->drain();
    scheduler.advance(0);
    ASSERT_EQ(recent.bookmarks().size(), 1u);
    EXPECT_EQ(recent.bookmarks().front().path, "/d/one.txt");
    EXPECT_EQ(told, 1);

    // Read again unchanged: nobody is told.
    recent.refresh();
    queue->drain();
    scheduler.advance(0);
    EXPECT_EQ(told, 1);

    // Two requests while one is queued fold into one follow-up of the newest list.
    std::ofstream(path) << list("/d/two.txt");
    recent.refresh();
    recent.refresh();
    queue->drain();
    scheduler.advance(0);
    queue->drain();
    scheduler.advance(0);
    ASSERT_EQ(recent.bookmarks().size(), 1u);
    EXPECT_EQ(recent.bookmarks().front().path, "/d/two.txt");
    EXPECT_EQ(told, 2);

    // Damaged, then gone: empty; a stopped listener hears nothing more.
    std::ofstream(path) << "<xbel><bookmark";
    recent.refresh();
    queue->drain();
    scheduler.advance(0);
    EXPECT_TRUE(recent.bookmarks().empty());
    EXPECT_EQ(told, 3);
    stop();
    std::ofstream(path) << list("/d/three.txt");
    recent.refresh();
    queue->drain();
    scheduler.advance(0);
    EXPECT_EQ(recent.bookmarks().size(), 1u);
    EXPECT_EQ(told, 3);
    std::filesystem::remove(path);
    EXPECT_TRUE(RecentlyUsedDocuments::read(path).empty());
}

}  // namespace
}  // namespace veskadock::test
