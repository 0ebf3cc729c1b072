/*
 * Checks the icon cache as a conversation in steps: a request answers with what is held, queues
 * the missing work, and a key is announced once there is something new to show. Work runs only
 * when the fixture's queue is drained, so a test can look at the cache before, between and after
 * the steps. Preparers and listers passed in by the tests control when a preparation finishes and
 * what a folder contains. Comparing picture pointers, not pixels, shows whether an answer is the
 * same held picture or a new one.
 */
#include "VeskaDock/artwork/IconCache.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <fstream>

#include "VeskaDockApp/artwork/ArtworkTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using testing_artwork::CacheFixture;
using testing_artwork::writeImage;

// A preparer that holds its completions until the test releases them.
struct HeldPreparations {
    // One preparation that was asked for and not yet answered. The completion is kept here, so the
    // test decides when it runs, or whether it does.
    struct Held {
        Picture loaded;
        int pixels;
        IconCache::Completion completion;
    };
    std::vector<Held> held;
    // The returned function refers to this object, so the object must outlive the cache that uses
    // it; tests declare it before the fixture.
    IconCache::Preparer preparer() {
        return [this](Picture loaded, int pixels, IconCache::Completion completion) {
            held.push_back({std::move(loaded), pixels, std::move(completion)});
        };
    }
    // Answers with a 7 by 7 image, a size no test asks for, and returns it so the caller can check
    // that the cache now gives this very picture. The entry stays in the list, so later indexes do
    // not shift.
    Picture finish(std::size_t index) {
        auto prepared = std::make_shared<const QImage>(QImage(7, 7, QImage::Format_ARGB32_Premultiplied));
        held.at(index).completion(prepared);
        return prepared;
    }
};

TEST(IconCacheTokens, OnePreparationOneAnnounceAndAFlushCancels) {
    HeldPreparations preparations;
    CacheFixture fixture(preparations.preparer());
    const std::string app = "/apps/editor.desktop";
    EXPECT_FALSE(fixture.cache->image(app, false, 128)) << "drawn on the queue first";
    fixture.settle();
    // The unprepared picture already serves as the answer while its preparation is held back.
    const Picture first = fixture.cache->image(app, false, 128);
    ASSERT_TRUE(first);
    EXPECT_EQ(fixture.cache->image(app, false, 128), first);
    // The repeated request above did not start a second preparation.
    ASSERT_EQ(preparations.held.size(), 1u);
    EXPECT_EQ(preparations.held[0].pixels, 128);
    EXPECT_TRUE(fixture.cache->holds("appArtwork:128:" + app));
    const Picture prepared = preparations.finish(0);
    EXPECT_EQ(fixture.cache->image(app, false, 128), prepared);
    // The announced key is the plain path, though the picture is held under a key with its size.
    // The earlier, unprepared picture was not announced.
    EXPECT_EQ(fixture.announced, std::vector<std::string>{app});

    // Emptied while a preparation runs: its completion changes nothing.
    fixture.cache->image(app, false, 256);
    fixture.settle();
    ASSERT_EQ(preparations.held.size(), 2u);
    fixture.cache->clear();
    // The completion arrives after the clear. Storing its picture would bring back an entry the
    // cache has just dropped.
    preparations.finish(1);
    EXPECT_FALSE(fixture.cache->holds("appArtwork:256:" + app));
    EXPECT_EQ(fixture.announced.size(), 1u);
}

TEST(IconCacheTokens, KeysAndTiersByPathAndPixels) {
    HeldPreparations preparations;
    CacheFixture fixture(preparations.preparer());
    struct Case {
        std::string path;
        int pixels;
        std::string key;
        bool prepared;
    };
    // Applications at 128 and 256 are held under keys that carry the size, while 512 and 4096
    // share the plain path. ".APP" counts as an application in upper case too. A text file keeps
    // the plain path at 128 and is not prepared.
    const std::vector<Case> cases{
        {"/a/Tool.desktop", 512, "/a/Tool.desktop", true},
        {"/a/Big.desktop", 4096, "/a/Big.desktop", true},
        {"/a/Upper.APP", 256, "appArtwork:256:/a/Upper.APP", true},
        {"/a/Small.desktop", 128, "appArtwork:128:/a/Small.desktop", true},
        {"/a/notes.txt", 128, "/a/notes.txt", false},
    };
    for (const auto& c : cases) {
        // Counted per case, because the held preparations pile up over the whole loop.
        const std::size_t before = preparations.held.size();
        fixture.cache->image(c.path, false, c.pixels);
        fixture.settle();
        EXPECT_TRUE(fixture.cache->image(c.path, false, c.pixels)) << c.path;
        EXPECT_TRUE(fixture.cache->holds(c.key)) << c.path;
        EXPECT_EQ(preparations.held.size() - before, c.prepared ? 1u : 0u) << c.path;
    }
}

TEST(IconCacheTokens, DefaultPreparerSquaresOnTheQueue) {
    CacheFixture fixture;
    fixture.icons.setColor("text-x-generic", Qt::red);
    fixture.cache->image("/a/Tool.desktop", false, 300);
    fixture.settle();
    const Picture loaded = fixture.cache->image("/a/Tool.desktop", false, 300);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(fixture.announced.empty()) << "announced once prepared";
    // The first settle drew the picture; this one runs the preparation, whose result replaces it
    // and is announced.
    fixture.settle();
    const Picture prepared = fixture.cache->image("/a/Tool.desktop", false, 300);
    EXPECT_NE(prepared, loaded);
    EXPECT_EQ(prepared->size(), QSize(300, 300));
    // Sizes of 0 and 4096 both give 512 by 512, so neither leads to an empty picture or an
    // oversized one.
    EXPECT_EQ(ApplicationArtwork::image(*loaded, 0).size(), QSize(512, 512));
    EXPECT_EQ(ApplicationArtwork::image(*loaded, 4096).size(), QSize(512, 512));
}

// Themed pictures are looked up and drawn on the queue, at the size they are shown at;
// until one comes its cell waits, and a picture that cannot be had ends the wait.
TEST(IconCacheThemed, DrawnOnTheQueueAtTheShownSizeWhileTheCellWaits) {
    CacheFixture fixture;
    const std::string app = "/a/Tool.desktop", missing = "/a/Gone.desktop";
    // The source names a file that does not exist, so this request ends in a failure.
    fixture.icons.setSource(missing, {"/nowhere/gone.png", {}});
    EXPECT_FALSE(fixture.cache->image(app, false, 128));
    EXPECT_FALSE(fixture.cache->trash(false, 128));
    EXPECT_FALSE(fixture.cache->image(missing, false, 128));
    EXPECT_FALSE(fixture.cache->symbol("app.fill"));
    EXPECT_EQ(fixture.icons.themedRenders(), 0) << "nothing is drawn on the main thread";
    // A wait is looked up by the key of the cell, without a size, and symbols have a prefix of
    // their own.
    for (const std::string& key : {app, std::string(IconCache::trashKey), missing, std::string("symbol:app.fill")})
        EXPECT_TRUE(fixture.cache->awaits(key)) << key;
    fixture.settle();
    fixture.settle();
    EXPECT_EQ(fixture.icons.themedRenders(), 3);
    // The missing picture is no longer awaited either; otherwise its cell would wait for good.
    for (const std::string& key : {app, std::string(IconCache::trashKey), missing, std::string("symbol:app.fill")})
        EXPECT_FALSE(fixture.cache->awaits(key)) << key;
    ASSERT_TRUE(fixture.cache->image(app, false, 128));
    EXPECT_EQ(fixture.cache->image(app, false, 128)->size(), QSize(128, 128));
    ASSERT_TRUE(fixture.cache->trash(false, 128));
    EXPECT_EQ(fixture.cache->trash(false, 128)->size(), QSize(128, 128));
    EXPECT_FALSE(fixture.cache->image(missing, false, 128));
    EXPECT_EQ(fixture.cache->symbol("app.fill")->size(), QSize(IconCache::symbolSide, IconCache::symbolSide));
    // The failure is announced like the successes, which tells a waiting cell that its wait is
    // over.
    for (const std::string& key : {app, std::string(IconCache::trashKey), missing})
        EXPECT_NE(std::find(fixture.announced.begin(), fixture.announced.end(), key), fixture.announced.end()) << key;
}

// Asked at a new size, an application, the file manager and the Trash show the picture
// held at another size until the new one comes, never an empty cell; the first picture of
// each, and a picture of another application, are waited for.
TEST(IconCacheSizes, ANewSizeShowsTheHeldOneUntilItComes) {
    CacheFixture fixture;
    const std::string app = "/a/Tool.desktop";
    const struct {
        const char* name;
        std::function<Picture(int)> picture;
    } kinds[] = {
        {"application", [&](int pixels) { return fixture.cache->image(app, false, pixels); }},
        {"file manager", [&](int pixels) { return fixture.cache->fileManager(pixels); }},
        {"trash", [&](int pixels) { return fixture.cache->trash(false, pixels); }},
    };
    // The kinds share one cache, so the first empty answer of each also shows that no kind borrows
    // another's picture.
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(kind.picture(64)) << "nothing held yet";
        const Picture small = fixture.drawn([&] { return kind.picture(64); });
        ASSERT_TRUE(small);
        EXPECT_EQ(small->width(), 64);
        // This request gets the same pointer as the 64-pixel picture and also queues the 128-pixel
        // one.
        EXPECT_EQ(kind.picture(128), small) << "stands in while the new size is drawn";
        const Picture large = fixture.drawn([&] { return kind.picture(128); });
        ASSERT_TRUE(large);
        EXPECT_EQ(large->width(), 128);
        EXPECT_EQ(kind.picture(512), large) << "any held size stands in";
        EXPECT_EQ(fixture.drawn([&] { return kind.picture(512); })->width(), 512);
        EXPECT_EQ(kind.picture(64), small);
    }
    EXPECT_FALSE(fixture.cache->image("/a/Other.desktop", false, 64)) << "another application's picture";
    EXPECT_FALSE(fixture.cache->trash(true, 64)) << "the full Trash is another picture";
}

TEST(IconCacheLimits, EmptiesBeyondFiveHundredTwelvePictures) {
    CacheFixture fixture([](Picture, int, IconCache::Completion) {});
    // Settles after each request, so one picture is stored before the next is asked for.
    const auto load = [&](int i) {
        fixture.cache->image("/f/" + std::to_string(i) + ".txt", false, 128);
        fixture.settle();
    };
    for (int i = 0; i <= 512; ++i) load(i);
    // The limit is checked before a picture is stored: at 512 held, the next is still added, which
    // makes 513.
    EXPECT_EQ(fixture.cache->pictureCount(), 513u);
    // With 513 held the limit is passed, so the cache is emptied first and then holds the new
    // picture alone.
    load(513);
    EXPECT_EQ(fixture.cache->pictureCount(), 1u);
    EXPECT_TRUE(fixture.cache->holds("/f/513.txt"));
}

TEST(IconCacheCustomFiles, DecodedOffTheMainThreadAndFailuresRememberedBriefly) {
    QTemporaryDir folder;
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const std::string path = writeImage(folder, "own.png", red);
    CacheFixture fixture;
    // The decode waits for the queue: the first answer is none, and the redraw comes
    // through the announced key.
    EXPECT_FALSE(fixture.cache->image(path, true, 512));
    // The second request finds the decode already queued and adds no other.
    EXPECT_FALSE(fixture.cache->image(path, true, 512));
    EXPECT_EQ(fixture.queue.queuedCount(), 1u);
    fixture.settle();
    // A custom file is announced under a "custom:" prefix, not under its bare path.
    EXPECT_EQ(fixture.announced, std::vector<std::string>{"custom:" + path});
    ASSERT_TRUE(fixture.cache->image(path, true, 512));
    EXPECT_EQ(fixture.icons.fileDecodes(), 1);

    const std::string missing = folder.filePath("missing.png").toStdString();
    EXPECT_FALSE(fixture.cache->image(missing, true, 512));
    fixture.settle();
    // Within the lifetime of a failure, redraws get no picture and queue nothing, so a broken file
    // is not decoded again on each redraw.
    for (int redraw = 0; redraw < 5; ++redraw) EXPECT_FALSE(fixture.cache->image(missing, true, 512));
    EXPECT_EQ(fixture.queue.queuedCount(), 0u);
    // Just past the lifetime, so the next request tries the file again.
    fixture.scheduler.advance(IconCache::failureLifetime + 0.1);
    EXPECT_FALSE(fixture.cache->image(missing, true, 512));
    EXPECT_EQ(fixture.queue.queuedCount(), 1u);
}

TEST(IconCacheFolders, TintsOnlyValidColours) {
    CacheFixture fixture;
    fixture.icons.setColor("text-x-generic", Qt::white);
    EXPECT_FALSE(fixture.cache->folder("/f/Projects", std::nullopt));
    fixture.settle();
    const Picture plain = fixture.cache->folder("/f/Projects", std::nullopt);
    // Needs no settle of its own: the tint is applied to the plain picture already held. On white
    // the result is the tint itself, and hex 80 is 128, hence green near 128.
    const Picture orange = fixture.cache->folder("/f/Projects", "#ff8000");
    ASSERT_TRUE(orange);
    const QColor centre = orange->pixelColor(orange->width() / 2, orange->height() / 2);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_NEAR(centre.green(), 128, 1);
    EXPECT_EQ(centre.blue(), 0);
    // One has no hash, one has five digits and one has letters that are not hex. Each falls back
    // to the very same plain picture and leaves no tinted entry behind.
    for (const std::string tint : {"ff8000", "#ff800", "#gg8000"}) {
        EXPECT_EQ(fixture.cache->folder("/f/Projects", tint), plain) << tint;
        EXPECT_FALSE(fixture.cache->holds("folderTint:" + tint + ":/f/Projects")) << tint;
    }
}

// The painter is a temporary that ends with its statement, so the mark is finished before the
// image is returned.
QImage opaque(int width, int height, QRect mark) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(mark, Qt::black);
    return image;
}

// Finds the box around the pixels that are at least half opaque, which leaves out faint edges made
// by scaling. An image without such pixels gives a null rectangle.
QRect content(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(IconCacheLinks, NormalizedToTheCentreWithoutEnlarging) {
    const QImage full = IconCache::normalizeLink(opaque(64, 64, QRect(0, 0, 64, 64)));
    ASSERT_EQ(full.size(), QSize(256, 256));
    const QRect fullBox = content(full);
    // 209.92 is 0.82 of 256, so artwork that fills its image gets a margin of about 23 pixels on
    // each side.
    EXPECT_NEAR(fullBox.width(), 209.92, 1.5);
    EXPECT_NEAR(fullBox.center().x(), 127.5, 1);
    const QImage corner = IconCache::normalizeLink(opaque(256, 256, QRect(0, 0, 40, 40)));
    const QRect cornerBox = content(corner);
    EXPECT_EQ(cornerBox.size(), QSize(40, 40));
    // The mark keeps its 40 pixels and only moves to the centre: (256 - 40) / 2 = 108.
    EXPECT_EQ(cornerBox.topLeft(), QPoint(108, 108));
    const QImage empty(30, 30, QImage::Format_ARGB32_Premultiplied);
    QImage clear = empty;
    clear.fill(Qt::transparent);
    // With nothing visible there is nothing to centre, so the image comes back at 30 by 30 and not
    // on a 256 canvas.
    EXPECT_EQ(IconCache::normalizeLink(clear).size(), QSize(30, 30));
}

zavorovu::DockItem stackItem(const std::string& directory) {
    zavorovu::DockItem item;
    item.kind = zavorovu::ItemKind::folderStack;
    item.target = directory;
    // Makes the stack show what is in its folder; a test that wants references erases this option.
    item.options["contents"] = "true";
    return item;
}

TEST(IconCacheStacks, ComposesTheFirstFourAndRereadsAfterThreeSeconds) {
    int reads = 0;
    std::optional<std::vector<std::string>> listing = std::vector<std::string>{"/d/1", "/d/2", "/d/3", "/d/4", "/d/5"};
    // Reads the outer variable by reference, so the test can make the listing fail later.
    CacheFixture fixture({}, [&](const StackRequest&) {
        ++reads;
        return listing;
    });
    fixture.icons.setColor("text-x-generic", Qt::blue);
    const auto item = stackItem("/d");
    EXPECT_FALSE(fixture.cache->stack(item));
    EXPECT_FALSE(fixture.cache->stack(stackItem("/d")));  // the same listing: one read
    fixture.settle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(fixture.announced, std::vector<std::string>{"/d"});
    // Composed again as the entries' pictures come.
    fixture.settle();
    const auto stackAnnouncements = [&] { return std::count(fixture.announced.begin(), fixture.announced.end(), "/d"); };
    const auto composed = stackAnnouncements();
    // One announcement for the listing and one for each of the four entries shown: 1 + 4 = 5. The
    // fifth path adds none.
    EXPECT_EQ(composed, 5);
    const Picture picture = fixture.cache->stack(item);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(128, 128));
    // The back picture's rectangle (12, 8, 100, 100) rising from the bottom edge.
    EXPECT_EQ(qAlpha(picture->pixel(14, 118)), 255);
    // Rising 8 from the bottom of 128, the rectangle covers rows 20 to 119 and columns 12 to 111.
    // Pixel (14, 118) is inside it and (5, 5) is not.
    EXPECT_EQ(qAlpha(picture->pixel(5, 5)), 0);

    // Two seconds after the read the listing still counts as fresh, so nothing is read.
    fixture.scheduler.advance(2);
    EXPECT_EQ(fixture.cache->stack(item), picture);
    fixture.settle();
    EXPECT_EQ(reads, 1);
    // Now 3.5 seconds have passed. The request still answers at once with the held picture, and
    // the new read runs in the settle after it.
    fixture.scheduler.advance(1.5);
    EXPECT_EQ(fixture.cache->stack(item), picture);
    fixture.settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(stackAnnouncements(), composed);  // the same four entries

    // A listing that fails keeps the last good picture.
    listing.reset();
    fixture.scheduler.advance(3.5);
    fixture.cache->stack(item);
    fixture.settle();
    // The read did take place and failed, so the unchanged picture below is not just a listing
    // that was still fresh.
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(fixture.cache->stack(item), picture);
    EXPECT_EQ(stackAnnouncements(), composed);
}

// The icon lists what the stack's browser lists: its folder only with "contents", else
// its references, in its own sort and options.
TEST(IconCacheStacks, AStackIsListedWithItsOwnSortAndOptions) {
    std::vector<StackRequest> asked;
    CacheFixture fixture({}, [&](const StackRequest& request) {
        asked.push_back(request);
        // An empty listing is enough, since the test looks at the requests and not at pictures.
        return std::optional<std::vector<std::string>>(std::vector<std::string>{});
    });
    zavorovu::DockItem folder = stackItem("/d");
    folder.options["sort"] = "modified";
    folder.options["reverse"] = "true";
    zavorovu::DockItem references = stackItem("/d/a");
    references.options.erase("contents");
    // The target comes first among the references, followed by these files with the empty one
    // dropped, which gives "/d/a" and "/e/b".
    references.files = {"/e/b", ""};
    references.options["foldersFirst"] = "true";
    fixture.cache->stack(folder);
    fixture.cache->stack(references);
    fixture.settle();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].directory, "/d");
    EXPECT_EQ(asked[0].sort, "modified");
    EXPECT_TRUE(asked[0].reverse);
    EXPECT_EQ(asked[1].directory, std::nullopt);
    EXPECT_EQ(asked[1].references, (std::vector<std::string>{"/d/a", "/e/b"}));
    // No sort was set on this item, so the request carries "manual".
    EXPECT_EQ(asked[1].sort, "manual");
    EXPECT_TRUE(asked[1].foldersFirst);
}

// The real listing: the first four by the stack's sort, hidden names left out.
TEST(IconCacheStacks, TheBrowserListerGivesThePathsInTheStacksOrder) {
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    // The streams are temporaries, so each file is written and closed before the listing runs.
    for (const char* name : {"file 10", "file 2", ".hidden", "b.JPG"}) std::ofstream(root + "/" + name) << "x";
    const IconCache::Lister lister = IconCache::browserLister(zavorovu::FileSystem::system());
    StackRequest request;
    request.directory = root;
    request.sort = "name";
    // Numbers in names compare by value, which puts "file 2" before "file 10"; plain text order
    // would swap them.
    EXPECT_EQ(lister(request), (std::vector<std::string>{root + "/b.JPG", root + "/file 2", root + "/file 10"}));
    request.directory = root + "/missing";
    // An unreadable folder gives no list at all, which differs from an empty list. The cache
    // relies on that to keep its last picture after a failure.
    EXPECT_EQ(lister(request), std::nullopt);
}

TEST(IconCacheStacks, AnEmptyFolderHasNoPicture) {
    CacheFixture fixture(
        {}, [](const StackRequest&) { return std::optional<std::vector<std::string>>(std::vector<std::string>{}); });
    // The listing succeeds with no entries, so there is nothing to compose and the answer stays
    // empty after the queue has run.
    fixture.cache->stack(stackItem("/empty"));
    fixture.settle();
    EXPECT_FALSE(fixture.cache->stack(stackItem("/empty")));
}

TEST(IconCacheKeys, ArtworkKeysByKind) {
    zavorovu::DockItem app;
    app.kind = zavorovu::ItemKind::app;
    app.target = "/a/Tool.desktop";
    EXPECT_EQ(IconCache::artworkKey(app), "/a/Tool.desktop");
    app.icon = "/own.png";
    // An icon of its own takes precedence over the target, under the same key that its decode
    // announces.
    EXPECT_EQ(IconCache::artworkKey(app), "custom:/own.png");
    zavorovu::DockItem finder;
    finder.kind = zavorovu::ItemKind::finder;
    EXPECT_EQ(IconCache::artworkKey(finder), IconCache::fileManagerKey);
    zavorovu::DockItem folder;
    folder.kind = zavorovu::ItemKind::folder;
    folder.target = "/d";
    folder.options["displayAs"] = "stack";
    // A folder shown as a stack is keyed by its plain path, the key a composed stack is announced
    // with, so the cell can match the two.
    EXPECT_EQ(IconCache::artworkKey(folder), "/d");
    zavorovu::DockItem spacer;
    spacer.kind = zavorovu::ItemKind::spacer;
    // A spacer has no artwork, so it has no key to wait for.
    EXPECT_EQ(IconCache::artworkKey(spacer), std::nullopt);
}

}  // namespace
}  // namespace veskadock
