#pragma once

#include <QColor>

// The desktop's signal colours, as the artwork draws them.
namespace veskadock::SystemColors {
inline QColor red() { return QColor(255, 59, 48); }
inline QColor orange() { return QColor(255, 149, 0); }
// The accent colour of rings and highlights: the palette's highlight.
QColor accent();
}  // namespace veskadock::SystemColors
