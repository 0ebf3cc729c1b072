#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/bar/CollapseControlLabel.h"
#include "ZavoRovu/model/DockBehavior.h"

namespace veskadock {

class CollapseControlAnchor;

// The anchors of one panel's fold and expand controls. Pointer tracking asks it for the
// control showing now. Anchors are held weakly: one that is destroyed drops out.
class ExpansionControls {
public:
    void add(CollapseControlAnchor* anchor);
    // The anchor of the control on screen now: its `folded` differs from `expanded` and it
    // sits in a shown window.
    CollapseControlAnchor* current(bool expanded) const;
    std::size_t count() const;

private:
    std::vector<QPointer<CollapseControlAnchor>> anchors_;
};

// An invisible view over a fold or expand control whose frame tells where the control is.
// It never takes a click, a hover or a drop.
class CollapseControlAnchor final : public QWidget {
    Q_OBJECT

public:
    CollapseControlAnchor(ExpansionControls& controls, bool folded, QWidget* parent);
    bool folded() const { return folded_; }
    // Registers again with the current values; registering twice keeps one entry.
    void update(ExpansionControls& controls, bool folded);

private:
    bool folded_ = false;
};

// Paints a symbol the bar uses by name: the chevrons of the collapse controls and the
// ellipsis; other names draw a chevron pointing the way the name says, else a dot.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, double pointSize, const QColor& colour);

// The control that folds (while expanded) or expands (while folded) a collapsible Dock.
class CollapseControlView final : public QAbstractButton {
    Q_OBJECT

public:
    CollapseControlView(ExpansionControls& controls, bool folded, QWidget* parent = nullptr);

    // `length` along the bar; `fallback` the symbol without a chosen one.
    void configure(const zavorovu::DockBehavior& behavior, double length, const std::string& fallback, bool vertical,
                   const std::string& dockName);
    void setDark(bool dark);

    const CollapseControlLabel::Content& content() const { return content_; }
    CollapseControlAnchor* anchor() const { return anchor_; }
    // The label's box inside the control: the control less its cross insets.
    void setLabelInsets(double across, bool vertical);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CollapseControlLabel::Content content_;
    bool folded_ = false;
    bool dark_ = false;
    bool vertical_ = false;
    double labelInset_ = 0;
    CollapseControlAnchor* anchor_ = nullptr;
};

// The control that opens the items that do not fit.
class OverflowButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit OverflowButton(QWidget* parent = nullptr);
    void configure(std::size_t renderedCount, int visibleCount);
    void setDark(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
};

}  // namespace veskadock
