/*
 * Checks how the switcher turns an application's icon into a tint. The first two tests take the
 * pure steps by themselves: a weighted average over the icon's pixels, then a clamp into the range
 * for a light or dark palette. The last runs both through the artwork object on a simulated
 * desktop and counts icon renders, which shows what is cached and what a prune lets go.
 */
#include "VeskaDock/switcher/SwitcherArtwork.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimIcons.h"

namespace veskadock {
namespace {

// All three run from 0 to 1, so a hue of 240 degrees is written 240 / 360.
struct Hsv {
    float hue, saturation, value;
};

// Qt gives a hue of -1 for a colour that has none, so grey results are compared through expectRgb
// instead.
Hsv hsv(const QColor& colour) {
    float h = 0, s = 0, v = 0;
    colour.getHsvF(&h, &s, &v);
    return {h, s, v};
}

// The tolerance is about half an 8-bit step (1 / 255 is about 0.0039), so a channel that is off by
// a whole step fails. The alpha check requires each result to be opaque.
void expectRgb(const QColor& colour, double red, double green, double blue, const std::string& name) {
    EXPECT_NEAR(colour.redF(), red, 2e-3) << name;
    EXPECT_NEAR(colour.greenF(), green, 2e-3) << name;
    EXPECT_NEAR(colour.blueF(), blue, 2e-3) << name;
    EXPECT_NEAR(colour.alphaF(), 1, 1e-6) << name;
}

// A 32 x 32 picture whose left half is `left` and right half `right`.
QImage halves(QColor left, QColor right) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Replaces pixels instead of blending, so each half holds the colour and alpha it was given.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 16, 32, left);
    painter.fillRect(16, 0, 16, 32, right);
    return image;
}

TEST(SwitcherArtwork, TheVividAverageWeighsSaturatedOpaquePixels) {
    const QColor gray = SwitcherArtwork::systemGray();
    struct Case {
        std::string name;
        QImage image;
        double red, green, blue;
    };
    const double grey = 128 / 255.0;
    // The halves have equally many pixels, so only the weights count. Red with grey gives (4.15 +
    // 0.15 * 0.502) / 4.30, about 0.983, for the red channel and 0.0753 / 4.30, about 0.018, for
    // the other two.
    const double greyWeight = 0.15;
    const double redWeight = 4.15;
    // With no pixel to weigh, the result is the system grey. An alpha of 127 is 127 / 255, just
    // under half, so that red is dropped and the blue stays pure; an alpha of 200 counts, and does
    // not darken the green.
    const std::vector<Case> cases = {
        {"fully transparent", halves(Qt::transparent, Qt::transparent), gray.redF(), gray.greenF(), gray.blueF()},
        {"a null image", QImage(), gray.redF(), gray.greenF(), gray.blueF()},
        {"pure red", halves(Qt::red, Qt::red), 1, 0, 0},
        {"red outweighs grey 4.15 to 0.15", halves(Qt::red, QColor(128, 128, 128)),
         (redWeight + greyWeight * grey) / (redWeight + greyWeight), greyWeight * grey / (redWeight + greyWeight),
         greyWeight * grey / (redWeight + greyWeight)},
        {"pixels at most half opaque are left out", halves(QColor(0, 0, 255), QColor(255, 0, 0, 127)), 0, 0, 1},
        {"translucent pixels count with their own colour", halves(QColor(0, 255, 0, 200), QColor(0, 255, 0, 200)), 0, 1,
         0},
    };
    for (const auto& c : cases) expectRgb(SwitcherArtwork::vividAverage(c.image), c.red, c.green, c.blue, c.name);
}

TEST(SwitcherArtwork, TheClampKeepsTintsInThePalettesRange) {
    struct Case {
        std::string name;
        QColor colour;
        bool dark;
        Hsv expected;
    };
    // The hue is kept and saturation is raised to at least 0.35. Brightness is held between 0.45
    // and 0.82 for light, and between 0.62 and 0.95 for dark. So (0.6, 0.2, 0.3) becomes (0.6,
    // 0.35, 0.62) in dark.
    const std::vector<Case> cases = {
        {"pure red, light", QColor::fromRgbF(1, 0, 0), false, {0, 1, 0.82f}},
        {"pure red, dark", QColor::fromRgbF(1, 0, 0), true, {0, 1, 0.95f}},
        {"dull and dim, dark", QColor::fromHsvF(0.6f, 0.2f, 0.3f), true, {0.6f, 0.35f, 0.62f}},
        {"dull and dim, light", QColor::fromHsvF(0.6f, 0.2f, 0.3f), false, {0.6f, 0.35f, 0.45f}},
        {"in range stays", QColor::fromHsvF(0.3f, 0.7f, 0.7f), false, {0.3f, 0.7f, 0.7f}},
        {"saturation 0.14 is a colour", QColor::fromHsvF(0.1f, 0.142f, 0.5f), true, {0.1f, 0.35f, 0.62f}},
    };
    for (const auto& c : cases) {
        const auto clamped = hsv(SwitcherArtwork::clamp(c.colour, c.dark));
        EXPECT_NEAR(clamped.hue, c.expected.hue, 2e-3) << c.name;
        EXPECT_NEAR(clamped.saturation, c.expected.saturation, 2e-3) << c.name;
        EXPECT_NEAR(clamped.value, c.expected.value, 2e-3) << c.name;
    }
    // Below 0.14 saturation: a neutral grey of the palette.
    expectRgb(SwitcherArtwork::clamp(QColor::fromHsvF(0.1f, 0.13f, 0.9f), true), 0.72, 0.72, 0.72, "grey, dark");
    // The input's brightness of 0.9 plays no part: a near-grey is replaced by the palette's fixed
    // grey.
    expectRgb(SwitcherArtwork::clamp(QColor::fromHsvF(0.1f, 0.13f, 0.9f), false), 0.5, 0.5, 0.5, "grey, light");
    const QColor gray = SwitcherArtwork::systemGray();
    expectRgb(SwitcherArtwork::clamp(QColor(), false), gray.redF(), gray.greenF(), gray.blueF(), "no colour");
}

class SwitcherArtworkCacheTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};
};

TEST_F(SwitcherArtworkCacheTest, IconsAndTintsAreSampledOncePerProcessAndDroppedByAPrune) {
    const std::string editor = "/usr/share/applications/editor.desktop";
    icons.setSource(editor, {{}, "editor-icon"});
    icons.setColor("editor-icon", QColor(255, 0, 0));
    // Blue for the generic icon and red for the editor's, so the hue of a tint tells which icon
    // was sampled.
    icons.setColor(SwitcherArtwork::genericApplicationIcon, QColor(0, 0, 255));
    const auto withIcon = desktop.launch({editor, "org.example.Editor", "Editor"});
    const auto withoutBundle = desktop.launch({std::nullopt, std::nullopt, "Tool"});

    const auto red = hsv(artwork.tint(withIcon->pid(), false));
    EXPECT_NEAR(red.hue, 0, 2e-3);
    EXPECT_NEAR(red.value, 0.82, 2e-3);
    // The generic application icon stands in for a process without one, and for none.
    for (const std::int32_t pid : {withoutBundle->pid(), std::int32_t{4242}}) {
        const auto blue = hsv(artwork.tint(pid, true));
        EXPECT_NEAR(blue.hue, 240.0 / 360, 2e-3) << pid;
        EXPECT_NEAR(blue.value, 0.95, 2e-3) << pid;
        EXPECT_FALSE(artwork.icon(pid).isNull()) << pid;
    }
    // Counted once all three processes have been asked for, so a later rise means something was
    // rendered again.
    const int renders = icons.themedRenders();

    // The palette is applied on every call; the sample is taken once.
    const auto dark = hsv(artwork.tint(withIcon->pid(), true));
    EXPECT_NEAR(dark.value, 0.95, 2e-3);
    artwork.icon(withIcon->pid());
    EXPECT_EQ(icons.themedRenders(), renders);

    // The argument lists the processes to keep, so an empty list drops everything.
    artwork.prune({withIcon->pid()});
    EXPECT_EQ(artwork.cachedIcons(), 1u);
    EXPECT_EQ(artwork.cachedTints(), 1u);
    artwork.prune({});
    EXPECT_EQ(artwork.cachedIcons(), 0u);
    EXPECT_EQ(artwork.cachedTints(), 0u);
    // A new icon of the same process is seen after the prune.
    icons.setColor("editor-icon", QColor(0, 200, 0));
    // Hue 120 degrees can only come from the new green icon, and the count below allows exactly
    // one render for it.
    EXPECT_NEAR(hsv(artwork.tint(withIcon->pid(), false)).hue, 120.0 / 360, 2e-3);
    EXPECT_EQ(icons.themedRenders(), renders + 1);
}

}  // namespace
}  // namespace veskadock
