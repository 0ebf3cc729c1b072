#include <gtest/gtest.h>

#include <limits>

#include "ZavoRovu/rules/DisplayEntryPeek.h"

using zavorovu::DisplayEntryPeek;

namespace {

using Display = std::optional<std::string>;

TEST(DisplayEntryPeek, EnteringAnotherDisplayPeeksForItsDuration) {
    DisplayEntryPeek peek;
    EXPECT_EQ(peek.pointer("A", 0, true), std::nullopt);  // the first display never peeks
    EXPECT_EQ(peek.pointer("A", 0.5, true), std::nullopt);
    EXPECT_EQ(peek.pointer("B", 1, true), "B");
    EXPECT_DOUBLE_EQ(peek.deadline, 2.2);
    EXPECT_TRUE(peek.isPeeking("B", 2.19));
    EXPECT_FALSE(peek.isPeeking("B", 2.2));
    EXPECT_FALSE(peek.isPeeking("A", 1.5));

    // Staying on B keeps the peek; it is not restarted.
    EXPECT_EQ(peek.pointer("B", 1.5, true), std::nullopt);
    EXPECT_TRUE(peek.isPeeking("B", 2));

    // Back on A within the peek: B stops, A peeks.
    EXPECT_EQ(peek.pointer("A", 1.6, true), "A");
    EXPECT_FALSE(peek.isPeeking("B", 1.7));
    EXPECT_TRUE(peek.isPeeking("A", 1.7));

    // Off every display and back on A: A is still the last display, so no new peek.
    EXPECT_EQ(peek.pointer(std::nullopt, 1.8, true), std::nullopt);
    EXPECT_EQ(peek.pointer("A", 1.9, true), std::nullopt);
    EXPECT_FALSE(peek.isPeeking("A", 2));
}

TEST(DisplayEntryPeek, PointerBetweenDisplaysCancelsButIsNoDisplay) {
    DisplayEntryPeek peek;
    peek.pointer("A", 0, true);
    EXPECT_EQ(peek.pointer("B", 1, true), "B");
    EXPECT_EQ(peek.pointer(std::nullopt, 1.1, true), std::nullopt);
    EXPECT_EQ(peek.display, std::nullopt);
    EXPECT_EQ(peek.deadline, 0);
    EXPECT_EQ(peek.lastDisplay, "B");
    EXPECT_EQ(peek.pointer("B", 1.2, true), std::nullopt);  // still the last display

    peek.reset();
    EXPECT_EQ(peek, DisplayEntryPeek());
}

TEST(DisplayEntryPeek, DisabledStillTracksTheLastDisplay) {
    DisplayEntryPeek peek;
    peek.pointer("A", 0, true);
    EXPECT_EQ(peek.pointer("B", 1, false), std::nullopt);
    EXPECT_EQ(peek.lastDisplay, "B");
    EXPECT_EQ(peek.pointer("B", 2, true), std::nullopt);
    EXPECT_EQ(peek.pointer("A", 3, true), "A");
    // Disabling during a peek on the same display keeps it; moving away ends it.
    EXPECT_EQ(peek.pointer("A", 3.1, false), std::nullopt);
    EXPECT_TRUE(peek.isPeeking("A", 3.2));
    EXPECT_EQ(peek.pointer("B", 3.3, false), std::nullopt);
    EXPECT_FALSE(peek.isPeeking("A", 3.4));
}

TEST(DisplayEntryPeek, TimeThatIsNotFiniteStartsNoPeek) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    DisplayEntryPeek peek;
    peek.pointer("A", 0, true);
    EXPECT_EQ(peek.pointer("B", inf, true), std::nullopt);
    EXPECT_EQ(peek.lastDisplay, "B");
    EXPECT_EQ(peek.pointer("A", nan, true), std::nullopt);
    EXPECT_EQ(peek.display, std::nullopt);
    EXPECT_EQ(peek.pointer("B", 5, true), "B");
    EXPECT_FALSE(peek.isPeeking("B", -inf));
    EXPECT_FALSE(peek.isPeeking("B", nan));
}

}  // namespace
