#pragma once

// What the end-to-end tests of the running application see of it: screenshots kept for a
// look after the run, bounded waits that keep the screen when they fail, and where a
// colour is painted.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <QColor>
#include <QImage>
#include <QString>

#include "X11/X11TestClient.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::test::evidence {

inline constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

// A parameterized test's name holds a slash ("Name/param"): a file name of its own.
inline std::string testName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// Saves `shot` as "<test>-<what>.png" among the artifacts; its path.
inline std::string keep(const QImage& shot, const std::string& what) {
    std::filesystem::create_directories(artifacts);
    const std::string path = std::string(artifacts) + "/" + testName() + "-" + what + ".png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
    return path;
}

// Waits up to `timeout` seconds for `condition`; a failure names `what` and keeps the
// screen `grab` gives as it was then.
template <class Condition, class Grab>
::testing::AssertionResult eventually(const std::string& what, Condition condition, Grab grab, double timeout) {
    if (waitUntil(condition, timeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " (screen kept in " << keep(grab(), what) << ")";
}

// The bounds of the pixels of `colour` (each channel within `tolerance`) inside `area`,
// looked at every second pixel; none when fewer than `least` of them are seen.
inline std::optional<zavorovu::Rect> painted(const QImage& shot, const zavorovu::Rect& area, const QColor& colour,
                                             int least = 150, int tolerance = 10) {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
    const int x0 = std::max(0, int(area.minX())), x1 = std::min(shot.width(), int(area.maxX()));
    const int y0 = std::max(0, int(area.minY())), y1 = std::min(shot.height(), int(area.maxY()));
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const QColor seen = shot.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) > tolerance ||
                std::abs(seen.green() - colour.green()) > tolerance ||
                std::abs(seen.blue() - colour.blue()) > tolerance)
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (count < least) return std::nullopt;
    return zavorovu::Rect{double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
}

}  // namespace platform::test::evidence
