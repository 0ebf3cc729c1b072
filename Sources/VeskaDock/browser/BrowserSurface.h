#pragma once

class QWidget;

namespace veskadock {

// The browser's own windows draw one rounded, bordered plate on a clear window; the
// border's strength is each window's.
void paintBrowserSurface(QWidget& widget, double borderAlpha);

}  // namespace veskadock
