/*
 * Draws a collapsible Dock's fold and expand controls and its overflow button, and keeps track of
 * where those controls are on screen. A CollapseControlView creates an anchor as its child, and
 * the anchor registers itself with the shared ExpansionControls, which can then find the visible
 * control for a given state. configure turns the Dock's behaviour into content, and paintEvent
 * draws that content as a symbol, a line or a stack of characters.
 */
#include "VeskaDock/bar/CollapseControlView.h"

#include <algorithm>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "VeskaDock/bar/DockBarRules.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

void ExpansionControls::add(CollapseControlAnchor* anchor) {
    // The list holds weak pointers, so entries of destroyed anchors are cleared here before the
    // search. Repeated calls for one anchor leave a single entry.
    std::erase_if(anchors_, [](const QPointer<CollapseControlAnchor>& a) { return a.isNull(); });
    for (const auto& known : anchors_) {
        if (known == anchor) return;
    }
    anchors_.emplace_back(anchor);
}

CollapseControlAnchor* ExpansionControls::current(bool expanded) const {
    for (const auto& anchor : anchors_) {
        // An expanded Dock wants the anchor that is not folded, and a collapsed one the folded
        // anchor. Anchors in hidden windows are passed over, and the earliest registered match
        // wins.
        if (anchor && anchor->folded() != expanded && anchor->window() && anchor->window()->isVisible()) return anchor;
    }
    return nullptr;
}

std::size_t ExpansionControls::count() const {
    // Dead entries stay in the list until the next add, so they are left out of the count.
    return static_cast<std::size_t>(
        std::count_if(anchors_.begin(), anchors_.end(), [](const auto& a) { return !a.isNull(); }));
}

CollapseControlAnchor::CollapseControlAnchor(ExpansionControls& controls, bool folded, QWidget* parent)
    : QWidget(parent) {
    // The anchor covers the whole button, so it has to let mouse events through for the button to
    // receive clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(false);
    update(controls, folded);
}

void CollapseControlAnchor::update(ExpansionControls& controls, bool folded) {
    folded_ = folded;
    controls.add(this);
}

// Each way out restores the painter, so the caller's pen, brush and hints survive. The point size
// scales the shape; the box just gives its centre.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, double pointSize, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = box.center();
    const double s = pointSize / 2;
    if (name == QLatin1String("ellipsis")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const double r = pointSize * 0.11;
        // Three dots about the centre: at size 16 their radius is 1.76 and the outer two sit 5.76
        // to either side.
        for (int i = -1; i <= 1; ++i) painter.drawEllipse(c + QPointF(i * pointSize * 0.36, 0), r, r);
        painter.restore();
        return;
    }
    // A chevron: its tip half a unit towards the direction, its wings a unit either side.
    QPointF towards;
    // Just the end of the name counts, and y grows downwards, so up is −1. A name with more after
    // the direction, such as "chevron.left.circle", matches none of these.
    if (name.endsWith(QLatin1String(".left")))
        towards = {-1, 0};
    else if (name.endsWith(QLatin1String(".right")))
        towards = {1, 0};
    else if (name.endsWith(QLatin1String(".up")))
        towards = {0, -1};
    else if (name.endsWith(QLatin1String(".down")))
        towards = {0, 1};
    // A name without a known direction still draws something: a dot, of radius 3.6 at size 18.
    if (towards.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(c, s * 0.4, s * 0.4);
        painter.restore();
        return;
    }
    const double h = s * 0.55;
    // The direction turned by a right angle, which lets one path serve all four. For right, side
    // is (0, 1): at size 18 h is 4.95, the wings lie at (−0.5, ±1) × h and the tip at (0.5, 0) × h
    // from the centre.
    const QPointF side(-towards.y(), towards.x());
    QPainterPath path;
    path.moveTo(c + (-towards * 0.5 + side) * h);
    path.lineTo(c + towards * 0.5 * h);
    path.lineTo(c + (-towards * 0.5 - side) * h);
    // The stroke is 2 wide at size 18 and stops thinning at 1.5, reached at size 13.5.
    painter.setPen(QPen(colour, std::max(1.5, pointSize / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

CollapseControlView::CollapseControlView(ExpansionControls& controls, bool folded, QWidget* parent)
    : QAbstractButton(parent), folded_(folded) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The button is the anchor's parent and so deletes it; the raw pointer is valid for the
    // button's lifetime.
    anchor_ = new CollapseControlAnchor(controls, folded, this);
}

void CollapseControlView::configure(const zavorovu::DockBehavior& behavior, double length, const std::string& fallback,
                                    bool vertical, const std::string& dockName) {
    vertical_ = vertical;
    content_ = CollapseControlLabel::content(behavior, length, fallback, vertical);
    // Names the action a click offers, not the present state: a folded control offers to expand.
    // The same text serves as tooltip and accessible name.
    const std::string help = zavorovu::LF(folded_ ? "展开 %@" : "折叠 %@", dockName);
    setToolTip(QString::fromStdString(help));
    setAccessibleName(QString::fromStdString(help));
    update();
}

void CollapseControlView::setDark(bool dark) {
    dark_ = dark;
    update();
}

void CollapseControlView::setLabelInsets(double across, bool vertical) {
    labelInset_ = across;
    vertical_ = vertical;
    update();
}

void CollapseControlView::resizeEvent(QResizeEvent* event) {
    // The anchor is not in a layout, so it has to follow the button's size here for its geometry
    // to mark the control's place.
    anchor_->setGeometry(rect());
    QAbstractButton::resizeEvent(event);
}

void CollapseControlView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor colour = dark_ ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 200);
    QRectF box = rect();
    // The inset is taken off across the Dock: left and right on a vertical one, top and bottom
    // otherwise.
    box = vertical_ ? box.adjusted(labelInset_, 0, -labelInset_, 0) : box.adjusted(0, labelInset_, 0, -labelInset_);
    QFont font = this->font();
    // Qt needs a font size above zero, while long text on a short control can yield zero or less.
    font.setPointSizeF(std::max(content_.fontSize, 1.0));
    painter.setFont(font);
    painter.setPen(colour);
    using Kind = CollapseControlLabel::Content::Kind;
    switch (content_.kind) {
        case Kind::symbol:
            paintSymbol(painter, QString::fromStdString(content_.symbol), box, content_.fontSize, colour);
            break;
        case Kind::line:
            // The text may draw past the box instead of being cut, which matters once the font
            // size has been raised to its minimum.
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                             QString::fromStdString(content_.text));
            break;
        case Kind::stackedCharacters: {
            const double total = content_.characterHeight * double(content_.characters.size());
            // Centres the whole stack: three characters of height 14 take 42, so about a centre of
            // 50 they start at 29, 43 and 57. A stack taller than the box overflows equally at
            // both ends.
            double y = box.center().y() - total / 2;
            for (const std::string& character : content_.characters) {
                painter.drawText(QRectF(box.x(), y, box.width(), content_.characterHeight),
                                 Qt::AlignCenter | Qt::TextDontClip, QString::fromStdString(character));
                y += content_.characterHeight;
            }
            break;
        }
    }
}

OverflowButton::OverflowButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromStdString(zavorovu::L("更多 Dock 项目")));
}

void OverflowButton::configure(std::size_t renderedCount, int visibleCount) {
    // The two counts are used just for the tooltip text; the drawn symbol does not depend on them,
    // so no repaint is asked for.
    setToolTip(QString::fromStdString(DockBarRules::overflowHelp(renderedCount, visibleCount)));
}

void OverflowButton::setDark(bool dark) {
    dark_ = dark;
    update();
}

void OverflowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The size is fixed at 16, so the dots stay the same and centred whatever the button's size.
    paintSymbol(painter, QStringLiteral("ellipsis"), rect(), 16,
                dark_ ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 200));
}

}  // namespace veskadock
