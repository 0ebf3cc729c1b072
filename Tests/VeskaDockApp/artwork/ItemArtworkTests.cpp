/*
 * Checks which picture a Dock item gets, at what pixel size, and what is left to show when it gets
 * none. Where an icon cache is involved, a call to ItemArtwork::image returns nothing while the
 * picture is still to be made; the fixture's queue is then run and the same call returns the
 * picture. An empty first answer therefore does not tell "not yet" from "never", which is why some
 * cases ask twice. The size and symbol tests use no cache and compare plain results.
 */
#include "VeskaDock/artwork/ItemArtwork.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Platform/IconProvider.h"
#include "VeskaDock/artwork/SymbolPictures.h"
#include "VeskaDockApp/artwork/ArtworkTestSupport.h"
#include "ZavoRovu/model/ItemKind.h"

namespace veskadock {
namespace {

using testing_artwork::CacheFixture;
using zavorovu::ItemKind;

// Options and custom icon keep their defaults; a test that depends on them sets them on the
// returned item.
zavorovu::DockItem item(ItemKind kind, std::string target = {}) {
    zavorovu::DockItem made;
    made.kind = kind;
    made.target = std::move(target);
    return made;
}

TEST(ItemArtworkPixels, TiersFollowSizeScaleAndBacking) {
    struct Case {
        double iconSize, scale;
        bool notch;
        double backing;
        int pixels;
    };
    // The size is icon size times magnification times backing, taken up to the next of 32, 64,
    // 128, 256 and 512: 48 * 1.22 * 2 = 117.12 gives 128, 16 * 1.22 = 19.52 gives 32, and 128 * 4
    // * 2 = 1024 stops at 512. With the notch the magnification is left out, so 64 * 2 stays at
    // 128. A backing below one counts as one: 100 * 0.5 would fit in 64, yet 128 is expected.
    for (const Case& c : std::vector<Case>{{48, 1.22, false, 1, 64},
                                           {16, 1.22, false, 1, 32},
                                           {48, 1.22, false, 2, 128},
                                           {64, 1.22, false, 2, 256},
                                           {128, 4, false, 2, 512},
                                           {64, 3, true, 2, 128},
                                           {100, 1, false, 0.5, 128},
                                           {100, 1, false, 0, 128},
                                           {200, 1.3, false, 1, 512}}) {
        zavorovu::DockStyle style;
        style.iconSize = c.iconSize;
        style.magnificationScale = c.scale;
        style.notch = c.notch;
        EXPECT_EQ(ItemArtwork::applicationPixels(style, c.backing), c.pixels) << c.iconSize << " " << c.backing;
    }
}

TEST(ItemArtworkResolution, FirstRuleThatAppliesDecides) {
    // This callback drops its completion, so a request handed to it is never answered.
    CacheFixture fixture([](Picture, int, IconCache::Completion) {});
    // Two different colours, so that the pixels read further down tell which of the two icons was
    // taken.
    fixture.icons.setColor("user-trash", Qt::gray);
    fixture.icons.setColor("user-trash-full", Qt::black);
    zavorovu::DockStyle style;
    auto& cache = *fixture.cache;

    // An unreadable custom icon gives none, not the application's own picture.
    auto own = item(ItemKind::app, "/a/Tool.desktop");
    own.icon = "/nowhere/own.png";
    EXPECT_FALSE(ItemArtwork::image(own, style, 2, cache, false));
    // Asked again once the queue has run, because the first empty answer could also mean a picture
    // still on its way.
    fixture.settle();
    EXPECT_FALSE(ItemArtwork::image(own, style, 2, cache, false));
    EXPECT_EQ(ItemArtwork::symbol(own), zavorovu::symbol(ItemKind::app));

    const auto drawn = [&](const zavorovu::DockItem& shown, std::optional<double> scale, bool trashFull = false) {
        return fixture.drawn([&] { return ItemArtwork::image(shown, style, scale, cache, trashFull); });
    };
    EXPECT_TRUE(drawn(item(ItemKind::app, "/a/Tool.desktop"), 2));
    // With a backing scale the key carries the pixel size, 128 for the default style at a scale of
    // 2. Without one the picture is kept under the bare path.
    EXPECT_TRUE(cache.holds("appArtwork:128:/a/Tool.desktop"));
    EXPECT_TRUE(drawn(item(ItemKind::app, "/a/Tool.desktop"), std::nullopt));
    EXPECT_TRUE(cache.holds("/a/Tool.desktop"));
    // An application without a target and a web link get no picture, while the file manager gets
    // one although it has no target.
    EXPECT_FALSE(ItemArtwork::image(item(ItemKind::app), style, 2, cache, false));
    EXPECT_FALSE(ItemArtwork::image(item(ItemKind::link, "https://example.org"), style, 2, cache, false));
    EXPECT_TRUE(drawn(item(ItemKind::finder), 2));

    const Picture empty = drawn(item(ItemKind::trash), 2);
    const Picture full = drawn(item(ItemKind::trash), 2, true);
    // Both are dereferenced next, so a missing picture has to end the test here.
    ASSERT_TRUE(empty && full);
    EXPECT_EQ(full->pixelColor(3, 3), QColor(Qt::black));
    EXPECT_EQ(empty->pixelColor(3, 3), QColor(Qt::gray));

    auto download = item(ItemKind::folderStack, "/d");
    // A symbol set on a stack leaves it without a picture. Asking for the folder outranks the
    // symbol, which is still set when the last call gets its picture.
    download.options["symbol"] = "arrow.down.circle.fill";
    EXPECT_FALSE(ItemArtwork::image(download, style, 2, cache, false));
    download.options["displayAs"] = "folder";
    EXPECT_TRUE(drawn(download, 2));
}

TEST(ItemArtworkResolution, StackModeShowsTheFolderUntilItsPictureArrives) {
    CacheFixture fixture({}, [](const StackRequest&) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"/d/a.txt"});
    });
    zavorovu::DockStyle style;
    auto stack = item(ItemKind::folder, "/d");
    stack.options["displayAs"] = "stack";
    // The folder's picture and the listing are drawn and read on the queue; the listed
    // entry's picture after them.
    EXPECT_FALSE(ItemArtwork::image(stack, style, 2, *fixture.cache, false));
    fixture.settle();
    // One run is enough for the folder's own picture, which stands in while the listed entry's is
    // being made.
    const Picture first = ItemArtwork::image(stack, style, 2, *fixture.cache, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, fixture.cache->folder("/d", std::nullopt));
    // Emptied so that the search below finds an announcement from the second run and not one left
    // over from the first.
    fixture.announced.clear();
    fixture.settle();
    // The announcement has to carry the stack item's own key, not merely that of the file listed
    // in it.
    EXPECT_NE(std::find(fixture.announced.begin(), fixture.announced.end(), *IconCache::artworkKey(stack)),
              fixture.announced.end());
    EXPECT_NE(ItemArtwork::image(stack, style, 2, *fixture.cache, false), first);
}

// The Trash is drawn at the size its face needs on that screen, full or empty, and at
// the largest size where no screen is given.
TEST(ItemArtworkResolution, TheTrashIsDrawnAtTheSizeItIsShownAt) {
    CacheFixture fixture;
    zavorovu::DockStyle style;
    const auto trash = item(ItemKind::trash);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        const Picture shown = fixture.drawn([&] { return ItemArtwork::image(trash, style, 2, *fixture.cache, full); });
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width(), ItemArtwork::applicationPixels(style, 2));
        const Picture largest =
            fixture.drawn([&] { return ItemArtwork::image(trash, style, std::nullopt, *fixture.cache, full); });
        ASSERT_TRUE(largest);
        EXPECT_EQ(largest->width(), 512);
        // Asked directly, without running the queue: the smaller picture must still be held after
        // the 512 pixel one was made, otherwise this call would come back empty or with the wrong
        // size.
        EXPECT_EQ(ItemArtwork::image(trash, style, 2, *fixture.cache, full), shown) << "kept per size";
    }
}

// Every symbol the items use (the view draws it where an item has no picture, as for the
// Downloads stack) has a theme counterpart and a drawing of our own, which
// takes the colour of the text around it.
TEST(SymbolPicturesTest, EverySymbolOfTheItemsHasAPicture) {
    // This symbol is set through an item's options, so the loop over the kinds cannot be relied on
    // to bring it in.
    std::vector<std::string> symbols{"arrow.down.circle.fill"};
    for (const ItemKind kind : zavorovu::allItemKinds)
        if (kind != ItemKind::spacer && kind != ItemKind::divider) symbols.emplace_back(zavorovu::symbol(kind));
    for (const std::string& symbol : symbols) {
        SCOPED_TRACE(symbol);
        EXPECT_FALSE(SymbolPictures::themeNames(symbol).empty());
        const QImage drawn = SymbolPictures::drawn(symbol, 64);
        ASSERT_EQ(drawn.size(), QSize(64, 64));
        EXPECT_TRUE(platform::isSymbolic(drawn));
        // Counts the pixels that are more than half opaque. More than an eighth of the image, 512
        // of 4096 pixels, has to be covered.
        int inked = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 64 * 64 / 8) << "a picture, not a bare outline";
    }
}

}  // namespace
}  // namespace veskadock
