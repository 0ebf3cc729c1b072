#pragma once

#include <QEventLoop>

#include <functional>

#include "Platform/QtScheduler.h"

// Runs the event loop until `condition` holds or `bound` seconds have passed on the
// scheduler's own clock; answers whether it holds.
inline bool waitUntil(platform::QtScheduler& scheduler, const std::function<bool()>& condition, double bound = 20) {
    bool expired = false;
    auto guard = scheduler.after(bound, [&] { expired = true; });
    QEventLoop loop;
    while (!condition() && !expired) loop.processEvents(QEventLoop::WaitForMoreEvents);
    guard.cancel();
    return condition();
}
