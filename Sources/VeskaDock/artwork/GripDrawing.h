#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPushButton>
#include <QRectF>

namespace veskadock {

// The six-dot mark of a grip: a vertical grip three columns in two rows, any other two
// columns in three rows, 5 points apart.
namespace GripDrawing {
std::vector<QPointF> dotCentres(const QRectF& bounds, bool vertical);
// Each dot outlined in the window background and filled with the label colour when
// `native`, else white; nothing else is painted.
void paint(QPainter& painter, const QRectF& bounds, bool vertical, bool native, QColor windowBackground, QColor label);
inline constexpr double dotDiameter = 2.5;
}  // namespace GripDrawing

// A push button of at least 92 × 36 points that runs its action once per press.
class ActionButton final : public QPushButton {
public:
    ActionButton(const QString& title, const QString& identifier, const QString& label, std::function<void()> action,
                 QWidget* parent = nullptr);
    void configure(const QString& title, const QString& identifier, const QString& label, std::function<void()> action);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int minimumWidth = 92;
    static constexpr int minimumHeight = 36;

private:
    std::function<void()> action_;
};

}  // namespace veskadock
