/*
 * Runs SwitcherWallpapers against simulated desktop pictures and real image files, checking which
 * thumbnail each display gets and how often a source is read. A load only queues work, because the
 * queue holds its jobs until it is drained. Tests therefore set the sources, call load(), look at
 * the waiting state if they need it, call settle(), and then check the images and the count of
 * callbacks.
 */
#include "VeskaDock/switcher/SwitcherWallpapers.h"

#include <gtest/gtest.h>

#include <QImageWriter>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimDesktopPictures.h"

namespace veskadock {
namespace {

using platform::DesktopPictureSource;
using platform::InlineSerialQueue;
using Kind = DesktopPictureSource::Kind;

class SwitcherWallpapersTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::SimDesktopPictures pictures;
    // In onDrain mode a queued read waits for drain(), so a test can look at the state between the
    // request and its result. The queue uses the scheduler, and the wallpapers use the pictures
    // and the queue, so these members must stay declared in this order.
    InlineSerialQueue queue{scheduler, "zidiv.edadadova.switcher-wallpapers", InlineSerialQueue::Mode::onDrain};
    SwitcherWallpapers wallpapers{pictures, queue};
    QTemporaryDir folder;
    // Counts calls of the callback given to load(). A read that yields no picture leaves it
    // unchanged, which the failure tests rely on.
    int loads = 0;

    SwitcherDisplay display(const std::string& id, const std::string& name, zavorovu::Rect desk = {0, 0, 1920, 1080}) {
        SwitcherDisplay result;
        result.id = id;
        result.name = name;
        result.desk = desk;
        return result;
    }
    // Writes a picture of one colour and returns its path. The transformation is stored as a note
    // beside the pixels, which stay unrotated in the file, so a reader has to apply it.
    std::string picture(const std::string& name, QSize size, QColor colour, const char* format = "png",
                        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone) {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QImageWriter writer(QString::fromStdString(path), format);
        writer.setTransformation(transformation);
        EXPECT_TRUE(writer.write(image)) << path;
        return path;
    }
    void load(const std::vector<SwitcherDisplay>& displays) {
        wallpapers.load(displays, [this] { ++loads; });
    }
    // The order matters: draining runs the reads, and only then does the scheduler have their
    // results to deliver.
    void settle() {
        queue.drain();
        scheduler.runPending();
    }
};

TEST_F(SwitcherWallpapersTest, EachDisplaysPictureIsReadOnceAsAThumbnailAndKept) {
    pictures.setSource("DP-1", DesktopPictureSource{Kind::file, picture("large.png", {3000, 1500}, Qt::darkCyan)});
    pictures.setSource("DP-2", DesktopPictureSource{Kind::file, picture("small.png", {300, 200}, Qt::darkRed)});
    const std::vector<SwitcherDisplay> displays = {display("A", "DP-1"), display("B", "DP-2")};

    load(displays);
    EXPECT_TRUE(wallpapers.loading("A"));
    // A burst of map keystrokes starts no second read.
    load(displays);
    // Two displays give two jobs. The second load() adds none, since both displays are still
    // waiting.
    EXPECT_EQ(queue.queuedCount(), 2u);
    EXPECT_EQ(wallpapers.image("A"), nullptr);
    settle();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(pictures.sourceReads(), 2);
    ASSERT_NE(wallpapers.image("A"), nullptr);
    // The width is brought down to 900, a factor of 0.3, so 3000 x 1500 becomes 900 x 450. The 300
    // x 200 picture is already smaller and is not enlarged.
    EXPECT_EQ(wallpapers.image("A")->size(), QSize(900, 450));
    EXPECT_EQ(QColor(wallpapers.image("A")->pixel(10, 10)), QColor(Qt::darkCyan));
    EXPECT_EQ(wallpapers.image("B")->size(), QSize(300, 200));
    EXPECT_FALSE(wallpapers.loading("A"));

    // Kept for the run, whatever the desktop says later.
    pictures.setSource("DP-1", DesktopPictureSource{Kind::file, picture("other.png", {100, 100}, Qt::yellow)});
    load(displays);
    // Checked without draining: a display that has its picture queues no job at all.
    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_EQ(wallpapers.image("unknown"), nullptr);
}

TEST_F(SwitcherWallpapersTest, APictureStoredRotatedComesUpright) {
    pictures.setSource("DP-1", DesktopPictureSource{Kind::file, picture("turned.jpg", {200, 100}, Qt::darkGreen, "jpeg",
                                                                        QImageIOHandler::TransformationRotate90)});
    load({display("A", "DP-1")});
    settle();
    ASSERT_NE(wallpapers.image("A"), nullptr);
    // The stored 200 x 100 pixels turn by 90 degrees, so the sides swap.
    EXPECT_EQ(wallpapers.image("A")->size(), QSize(100, 200));
}

TEST_F(SwitcherWallpapersTest, AFileThatCannotBeDecodedIsNotReadAgainUntilItChanges) {
    const std::string path = folder.filePath("broken.png").toStdString();
    std::ofstream(path) << "not a picture";
    pictures.setSource("DP-1", DesktopPictureSource{Kind::file, path});
    load({display("A", "DP-1")});
    settle();
    EXPECT_EQ(wallpapers.image("A"), nullptr);
    EXPECT_EQ(loads, 0);

    // The same bytes' time: the failure is remembered, even with a good picture behind it.
    const auto stamp = std::filesystem::last_write_time(path);
    QImage good(40, 30, QImage::Format_RGB32);
    good.fill(Qt::blue);
    ASSERT_TRUE(good.save(QString::fromStdString(path), "png"));
    std::filesystem::last_write_time(path, stamp);
    // B has not been loaded before, yet it gets nothing either: the failure belongs to the file,
    // not to the display that first met it.
    load({display("A", "DP-1"), display("B", "DP-1")});
    settle();
    EXPECT_EQ(wallpapers.image("A"), nullptr);
    EXPECT_EQ(wallpapers.image("B"), nullptr);

    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
    load({display("A", "DP-1")});
    settle();
    ASSERT_NE(wallpapers.image("A"), nullptr);
    EXPECT_EQ(wallpapers.image("A")->size(), QSize(40, 30));
    EXPECT_EQ(loads, 1);
}

TEST_F(SwitcherWallpapersTest, WithoutASourceTheDisplayKeepsItsGradientAndIsAskedAgain) {
    load({display("A", "DP-1")});
    settle();
    EXPECT_EQ(wallpapers.image("A"), nullptr);
    EXPECT_FALSE(wallpapers.loading("A"));
    load({display("A", "DP-1")});
    settle();
    // A missing source is not remembered as a failure, so two loads ask twice.
    EXPECT_EQ(pictures.sourceReads(), 2);
    EXPECT_EQ(loads, 0);
}

TEST_F(SwitcherWallpapersTest, TheRootPictureIsCutToEachDisplay) {
    // The root picture spans both desks: columns 0 to 1919 are red for A, and 1920 to 2999 are
    // blue for B.
    QImage root(3000, 1000, QImage::Format_RGB32);
    root.fill(Qt::red);
    for (int y = 0; y < 1000; ++y)
        for (int x = 1920; x < 3000; ++x) root.setPixel(x, y, qRgb(0, 0, 255));
    pictures.setRootPicture(root);
    pictures.setSource("DUMMY0", DesktopPictureSource{Kind::rootPicture, {}});
    pictures.setSource("DUMMY1", DesktopPictureSource{Kind::rootPicture, {}});
    load({display("A", "DUMMY0", {0, 0, 1920, 1000}), display("B", "DUMMY1", {1920, 0, 1080, 1000})});
    settle();
    ASSERT_NE(wallpapers.image("A"), nullptr);
    ASSERT_NE(wallpapers.image("B"), nullptr);
    // A's cut of 1920 x 1000 scales by 900/1920 to a height of 468.75, and B's 1080 x 1000 by
    // 900/1080 to 833.3. Both heights are rounded down.
    EXPECT_EQ(wallpapers.image("A")->size(), QSize(900, 468));
    EXPECT_EQ(QColor(wallpapers.image("A")->pixel(450, 200)), QColor(Qt::red));
    EXPECT_EQ(wallpapers.image("B")->size(), QSize(900, 833));
    EXPECT_EQ(QColor(wallpapers.image("B")->pixel(450, 400)), QColor(Qt::blue));
    EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace veskadock
