#include "Platform/Coordinates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using zavorovu::Point;
using zavorovu::Rect;

// A 1440 × 900 primary display, a 1920 × 1080 display standing on top of it and a
// 1280 × 1024 display down and to the left.
constexpr Rect primary{0, 0, 1440, 900};
constexpr CoordinateFlip flip = CoordinateFlip::forPrimaryFrame(primary);

TEST(CoordinateFlip, TheFlipLineIsThePrimaryDisplaysTopEdge) {
    EXPECT_EQ(flip.flipLine(), 900);
    EXPECT_EQ(CoordinateFlip::forPrimaryFrame({0, 100, 1440, 900}).flipLine(), 1000);
}

TEST(CoordinateFlip, ConvertsRectanglesBothWays) {
    struct Case {
        std::string what;
        Rect screen;
        Rect windowServer;
    };
    const std::vector<Case> cases{
        {"the primary display itself", primary, {0, 0, 1440, 900}},
        {"a strip along the primary display's top", {0, 876, 1440, 24}, {0, 0, 1440, 24}},
        {"a Dock along the primary display's bottom", {100, 0, 800, 70}, {100, 830, 800, 70}},
        {"the display above the primary one", {0, 900, 1920, 1080}, {0, -1080, 1920, 1080}},
        {"the display below and to the left", {-1280, -1024, 1280, 1024}, {-1280, 900, 1280, 1024}},
        {"an empty rectangle", {10, 450, 0, 0}, {10, 450, 0, 0}},
        {"fractional points", {0.5, 10.25, 3.5, 2.5}, {0.5, 887.25, 3.5, 2.5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flip.windowServerRect(c.screen), c.windowServer) << c.what;
        EXPECT_EQ(flip.screenRect(c.windowServer), c.screen) << c.what;
    }
}

TEST(CoordinateFlip, ConvertsPointsBothWays) {
    struct Case {
        std::string what;
        Point screen;
        Point windowServer;
    };
    const std::vector<Case> cases{
        {"the primary display's bottom-left corner", {0, 0}, {0, 900}},
        {"the middle of the primary display's top edge", {720, 900}, {720, 0}},
        {"a point on the display above", {-5, 2000}, {-5, -1100}},
        {"a point on the display below", {-640, -512}, {-640, 1412}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flip.windowServerPoint(c.screen), c.windowServer) << c.what;
        EXPECT_EQ(flip.screenPoint(c.windowServer), c.screen) << c.what;
    }
}

TEST(CoordinateFlip, APointInsideARectangleStaysInsideItsConversion) {
    // Flipping a rectangle by its maximum y, not its minimum, is what keeps the
    // rectangle over the same pixels.
    const Rect dock{100, 0, 800, 70};
    const Point inside{150, 10};
    const Rect converted = flip.windowServerRect(dock);
    const Point point = flip.windowServerPoint(inside);
    EXPECT_GE(point.y, converted.minY());
    EXPECT_LE(point.y, converted.maxY());
}

// Qt's global coordinates are the X root's; the root's origin is the top-left corner of
// all the displays together, so the primary display sits wherever the others push it.
// The primary display is 1920 × 1080 throughout.
TEST(GlobalCoordinates, PlaceScreenSpaceWhereverThePrimaryDisplayIsInTheRoot) {
    struct Case {
        std::string layout;
        Point rootOrigin;  // the primary display's top-left corner in the root
        Rect screen;
        Rect global;
    };
    const Rect bottomDock{700, 0, 520, 70};
    const Rect leftDock{-1280, -140, 70, 520};  // on a 1280 × 1024 display left of the primary
    const std::vector<Case> cases{
        {"the primary display at the root's origin", {0, 0}, bottomDock, {700, 1010, 520, 70}},
        {"a display of the primary one's height to its right", {0, 0}, {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
        {"the primary display right of a 1280 × 1024 one set 280 lower", {1280, 0}, bottomDock, {1980, 1010, 520, 70}},
        {"the Dock on that display left of the primary one", {1280, 0}, leftDock, {0, 700, 70, 520}},
        {"that display itself, down at the root's left edge",
         {1280, 0},
         {-1280, -224, 1280, 1024},
         {0, 280, 1280, 1024}},
        {"the primary display below a 1280 × 1024 one", {0, 1024}, bottomDock, {700, 2034, 520, 70}},
        {"the display above it, at the root's origin", {0, 1024}, {0, 1080, 1280, 1024}, {0, 0, 1280, 1024}},
        {"the primary display above another, which leaves it at the origin",
         {0, 0},
         {0, -1024, 1280, 1024},
         {0, 1080, 1280, 1024}},
    };
    for (const auto& c : cases) {
        const GlobalCoordinates coordinates(CoordinateFlip::forPrimaryFrame({0, 0, 1920, 1080}),
                                            RootOffset(c.rootOrigin));
        EXPECT_EQ(coordinates.globalRect(c.screen), c.global) << c.layout;
        EXPECT_EQ(coordinates.screenRect(c.global), c.screen) << c.layout;
        // A point goes as the corner of its rectangle does: the top-left one, in Qt's axes.
        const Point topLeft{c.screen.x, c.screen.maxY()};
        EXPECT_EQ(coordinates.globalPoint(topLeft), (Point{c.global.x, c.global.y})) << c.layout;
        EXPECT_EQ(coordinates.screenPoint({c.global.x, c.global.y}), topLeft) << c.layout;
    }
}

TEST(RootOffset, ShiftsWindowServerSpaceByThePrimaryDisplaysPlaceInTheRoot) {
    const RootOffset offset({1280, 280});
    EXPECT_EQ(offset.rootPoint({0, 0}), (Point{1280, 280})) << "the primary display's top-left corner";
    EXPECT_EQ(offset.windowServerPoint({0, 0}), (Point{-1280, -280})) << "the root's origin";
    EXPECT_EQ(offset.rootRect({-1280, 0, 1280, 1024}), (Rect{0, 280, 1280, 1024}));
    EXPECT_EQ(offset.windowServerRect({0, 280, 1280, 1024}), (Rect{-1280, 0, 1280, 1024}));
    EXPECT_EQ(RootOffset().rootRect({5, 6, 7, 8}), (Rect{5, 6, 7, 8})) << "no offset, no shift";
}

}  // namespace
}  // namespace platform
