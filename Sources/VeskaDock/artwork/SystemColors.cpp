/*
 * Takes the accent from the application's palette, or a fixed blue without an application object.
 */
#include "VeskaDock/artwork/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace veskadock::SystemColors {

QColor accent() {
    if (qGuiApp) return QGuiApplication::palette().color(QPalette::Highlight);
    return QColor(10, 132, 255);
}

}  // namespace veskadock::SystemColors
