#pragma once

#include <QApplication>

#include "VeskaDock/bar/PaintingThreads.h"

namespace benchmarks {

// Widgets and themed icons need an application object; the benchmarks run without a
// display. One for the whole run: a widget benchmark after a GUI-only one still works.
inline void ensureApplication() {
    if (qApp) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "Benchmarks";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    // Painted as the application paints.
    veskadock::limitPaintingThreads();
}

}  // namespace benchmarks
