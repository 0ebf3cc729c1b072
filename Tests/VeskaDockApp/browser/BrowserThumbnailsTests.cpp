#include "VeskaDock/browser/BrowserThumbnails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <QBuffer>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/DBusThumbnailer.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"

namespace veskadock {
namespace {

class BrowserThumbnailsTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return directory.path().toStdString() + "/" + name; }
    std::string cacheHome() const { return path("cache"); }

    static void writePicture(const std::string& file, Qt::GlobalColor colour,
                             const std::vector<std::pair<QString, QString>>& texts = {}) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(colour);
        for (const auto& [key, value] : texts) picture.setText(key, value);
        ASSERT_TRUE(picture.save(QString::fromStdString(file), "png")) << file;
    }

    static zavorovu::BrowserEntry entry(const std::string& file, std::int64_t modified, bool folder = false) {
        zavorovu::BrowserEntry made;
        made.path = file;
        made.name = std::filesystem::path(file).filename();
        made.directory = folder;
        made.modified = {modified, 0};
        return made;
    }

    static QColor colourOf(const QImage& picture) { return picture.isNull() ? QColor() : picture.pixelColor(4, 4); }

    // The picture once its read has been answered.
    QImage settled(BrowserThumbnails& thumbnails, const zavorovu::BrowserEntry& shown, int pixels = 48) {
        thumbnails.image(shown, pixels);
        reads.drain();
        scheduler.runPending();
        return thumbnails.image(shown, pixels);
    }

    QTemporaryDir directory;
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue reads{scheduler, "thumbnails", platform::InlineSerialQueue::Mode::onDrain};
};

// The cache's picture is used only when it names this very file at its modification time;
// otherwise the file itself is read. Names with spaces and other bytes are escaped as the
// cache names them.
TEST_F(BrowserThumbnailsTest, TheCachedPictureIsUsedOnlyWhenItWasMadeFromTheFileAsItIsNow) {
    const std::string file = path("holiday photo+1.png");
    writePicture(file, Qt::blue);
    const std::string uri = BrowserThumbnails::cacheURI(file);
    EXPECT_TRUE(uri.ends_with("/holiday%20photo+1.png")) << uri;
    const std::string cached = BrowserThumbnails::cacheFile(cacheHome(), uri, false);
    const QString mtime = QStringLiteral("1700000000");
    const struct {
        const char* name;
        QString uri;
        QString mtime;
        QColor expected;
    } cases[] = {
        {"made from it as it is", QString::fromStdString(uri), mtime, Qt::red},
        {"made before it changed", QString::fromStdString(uri), QStringLiteral("1699999999"), Qt::blue},
        {"made from another file", QStringLiteral("file:///elsewhere.png"), mtime, Qt::blue},
        {"without a time", QString::fromStdString(uri), QString(), Qt::blue},
        // As tumbler writes it.
        {"made at a time with a fraction", QString::fromStdString(uri), QStringLiteral("1700000000.085114"), Qt::red},
        {"a time with a broken fraction", QString::fromStdString(uri), QStringLiteral("1700000000.0x5"), Qt::blue},
        {"a fraction of another second", QString::fromStdString(uri), QStringLiteral("1699999999.999"), Qt::blue},
    };
    for (const auto& [name, namedURI, namedTime, expected] : cases) {
        std::vector<std::pair<QString, QString>> texts{{QStringLiteral("Thumb::URI"), namedURI}};
        if (!namedTime.isEmpty()) texts.emplace_back(QStringLiteral("Thumb::MTime"), namedTime);
        writePicture(cached, Qt::red, texts);
        BrowserThumbnails thumbnails(reads, cacheHome(), nullptr);
        EXPECT_EQ(colourOf(settled(thumbnails, entry(file, 1700000000))), expected) << name;
    }
    // The large cache for pictures drawn large.
    writePicture(
        BrowserThumbnails::cacheFile(cacheHome(), uri, true), Qt::green,
        {{QStringLiteral("Thumb::URI"), QString::fromStdString(uri)}, {QStringLiteral("Thumb::MTime"), mtime}});
    BrowserThumbnails thumbnails(reads, cacheHome(), nullptr);
    EXPECT_EQ(colourOf(settled(thumbnails, entry(file, 1700000000), 256)), QColor(Qt::green));
}

// Anyone may write the cache: a picture larger than a thumbnail, and a file whose chunks
// claim more bytes than it holds (which the decoder would allocate before reading), are
// refused; the same picture written well is used.
TEST_F(BrowserThumbnailsTest, ACachedPictureThatNoThumbnailerMakesIsRefused) {
    const std::string uri = "file:///photo.png";
    const std::string cached = path("cached.png");
    const auto written = [&](int side) {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
        picture.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("5"));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, "png"));
        return bytes.toStdString();
    };
    const auto store = [&](const std::string& bytes) { std::ofstream(cached, std::ios::binary) << bytes; };
    store(written(32));
    EXPECT_FALSE(BrowserThumbnails::fromCache(cached, uri, 5).isNull()) << "a thumbnail as thumbnailers write it";
    store(written(BrowserThumbnails::largestThumbnail + 1));
    EXPECT_TRUE(BrowserThumbnails::fromCache(cached, uri, 5).isNull()) << "larger than any thumbnail";
    // The first chunk after the header says it holds 1.6 GB.
    std::string claiming = written(32);
    claiming.replace(8, 4, std::string("\x60\x50\x00\x00", 4));
    store(claiming);
    EXPECT_FALSE(BrowserThumbnails::wholeChunks(claiming));
    EXPECT_TRUE(BrowserThumbnails::fromCache(cached, uri, 5).isNull()) << "a chunk longer than the file";
    EXPECT_TRUE(BrowserThumbnails::wholeChunks(written(32)));
    EXPECT_FALSE(BrowserThumbnails::wholeChunks(written(32).substr(0, 60))) << "cut off before its end";
}

// A file changed under the same name never shows the picture of what it was: the new one
// is read, and until it has come, none is drawn. An answer still under way for an entry
// no longer listed is dropped.
TEST_F(BrowserThumbnailsTest, AChangedFileNeverShowsItsEarlierPicture) {
    const std::string file = path("a.png");
    writePicture(file, Qt::blue);
    BrowserThumbnails thumbnails(reads, cacheHome(), nullptr);
    int ready = 0;
    thumbnails.onReady([&] { ++ready; });
    const auto before = entry(file, 100);
    EXPECT_EQ(colourOf(settled(thumbnails, before)), QColor(Qt::blue));
    EXPECT_EQ(ready, 1);

    writePicture(file, Qt::green);
    const auto after = entry(file, 200);
    EXPECT_TRUE(thumbnails.image(after, 48).isNull()) << "nothing stale while the new picture is read";
    reads.drain();
    scheduler.runPending();
    EXPECT_EQ(colourOf(thumbnails.image(after, 48)), QColor(Qt::green));

    // Asked, then the file is gone from the listing before the answer.
    const auto other = entry(path("b.png"), 300);
    writePicture(other.path, Qt::yellow);
    thumbnails.image(other, 48);
    EXPECT_EQ(thumbnails.pending(), 1u);
    thumbnails.keepOnly({after});
    reads.drain();
    scheduler.runPending();
    EXPECT_EQ(ready, 2) << "the dropped answer is not announced";
    EXPECT_EQ(thumbnails.pending(), 0u);
    EXPECT_EQ(colourOf(thumbnails.image(after, 48)), QColor(Qt::green)) << "kept";
}

// Folders and application entries never ask; a file that is no picture has none.
TEST_F(BrowserThumbnailsTest, FoldersApplicationsAndOtherFilesHaveNoPicture) {
    std::filesystem::create_directories(path("pictures.png"));
    writePicture(path("tool.desktop"), Qt::blue);
    writePicture(path("Thing.APP"), Qt::blue);
    BrowserThumbnails thumbnails(reads, cacheHome(), nullptr);
    for (const auto& shown :
         {entry(path("pictures.png"), 1, true), entry(path("tool.desktop"), 1), entry(path("Thing.APP"), 1)}) {
        EXPECT_TRUE(thumbnails.image(shown, 48).isNull()) << shown.name;
        EXPECT_EQ(thumbnails.pending(), 0u) << shown.name;
    }
    { std::ofstream(path("notes.txt")) << "not a picture"; }
    EXPECT_TRUE(settled(thumbnails, entry(path("notes.txt"), 1)).isNull());
}

// A file neither the cache nor its own bytes picture (a font) is pictured by the desktop's
// thumbnailer, tumbler, started by the bus: it makes the picture into the cache under the
// file's exact address, a name that is not UTF-8 included, and the picture is read from
// there. A file no thumbnailer knows stays without one, and its request ends.
TEST_F(BrowserThumbnailsTest, AFileTheCacheLacksIsPicturedByTheDesktopsThumbnailer) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    QDBusConnection connection = bus.connect(QStringLiteral("thumbnails"));
    // The thumbnailer the bus starts writes into the test's cache.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage environment = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    environment << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome())}});
    ASSERT_EQ(connection.call(environment).type(), QDBusMessage::ReplyMessage);

    DBusThumbnailer thumbnailer(connection, scheduler);
    BrowserThumbnails thumbnails(reads, cacheHome(), &thumbnailer);
    int ready = 0;
    thumbnails.onReady([&] { ++ready; });
    const auto modified = [](const std::string& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_mtime) : -1;
    };
    const auto settledWithin = [&](const zavorovu::BrowserEntry& shown) {
        thumbnails.image(shown, 48);
        testing::PrivateSessionBus::waitUntil(
            [&] {
                reads.drain();
                scheduler.runPending();
                return thumbnails.pending() == 0;
            },
            30);
        return thumbnails.image(shown, 48);
    };

    const std::string font = path("caf\xE9 sans.ttf");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    const zavorovu::BrowserEntry shown = entry(font, modified(font));
    const QImage picture = settledWithin(shown);
    EXPECT_FALSE(picture.isNull()) << "pictured by the thumbnailer";
    EXPECT_EQ(ready, 1);
    const std::string uri = BrowserThumbnails::cacheURI(font);
    EXPECT_NE(uri.find("caf%E9%20sans.ttf"), std::string::npos) << uri;
    EXPECT_FALSE(
        BrowserThumbnails::fromCache(BrowserThumbnails::cacheFile(cacheHome(), uri, false), uri, shown.modified.seconds)
            .isNull())
        << "made into the cache for this very file";

    { std::ofstream(path("notes.zzq")) << "no picture at all"; }
    EXPECT_TRUE(settledWithin(entry(path("notes.zzq"), modified(path("notes.zzq")))).isNull());
    EXPECT_EQ(thumbnails.pending(), 0u);
}

}  // namespace
}  // namespace veskadock
