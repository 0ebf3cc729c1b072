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

}  // namespace
}  // namespace platform
