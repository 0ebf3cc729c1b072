#pragma once

#include <QProxyStyle>

namespace veskadock {

// The desktop's widget style, with the overflow arrow of menu bars and tool bars drawn
// by us. Qt reads its own arrow from a picture of its resources without naming the
// format, which opens every image-format plugin the moment the main menu is built.
class ApplicationStyle final : public QProxyStyle {
public:
    ApplicationStyle() = default;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The double chevron of an overflow button, pointing right (or down) at `side` pixels.
    static QPixmap extensionArrow(int side, bool vertical, const QColor& colour);
};

}  // namespace veskadock
