#pragma once

#include <memory>
#include <vector>

#include <QAccessible>
#include <QFont>
#include <QPainterPath>
#include <QWidget>

#include "Platform/Cancellable.h"
#include "VeskaDock/menus/DockBubbleMenu.h"

namespace platform {
class Appearance;
class Displays;
class Scheduler;
}  // namespace platform

namespace veskadock {

// The window of one bubble level: frameless, never activated, above other windows,
// translucent where a compositor blends it and cut to its shape otherwise. While it has the
// keyboard it holds an X keyboard grab (never the pointer), and Option alternates follow
// Alt. Pointer hover and clicks reach the menu through its monitors; leaving the panel and
// keys come from here.
class QtBubbleMenuPanel final : public QWidget, public BubbleMenuSurface {
    // Its own class name, so that its accessibility elements are the panel's, not a plain widget's.
    Q_OBJECT

public:
    QtBubbleMenuPanel(DockBubbleMenu& menu, BubbleMenuLevel& level, platform::Appearance& appearance,
                      platform::Scheduler& scheduler, const platform::Displays& displays);
    ~QtBubbleMenuPanel() override;

    void show() override;
    void repaint() override { update(); }
    void takeKeyboard() override;
    void close() override;
    bool visible() const override { return isVisible(); }

    // Whether the keyboard grab took.
    bool holdsKeyboard() const { return grabbed_; }

    // The level it shows, and what assistive technologies read of it: one menu item per
    // item row, made again whenever the panel is laid out.
    const BubbleMenuLevel& level() const { return level_; }
    const std::vector<QAccessible::Id>& rowElements() const { return elements_; }
    // A row pressed through accessibility: chosen a turn later, once the press has returned.
    void pressRow(std::size_t row);

    // The title font and its measure, shared by the sizes of the levels.
    static QFont titleFont();
    static double measure(const std::string& title);
    // The panel's outline in its own coordinates: the body and its tail.
    static QPainterPath shape(const BubbleMenuLevel& level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void holdKeyboard(int attempts);
    void updateAccessibility();
    void dropAccessibility();

    std::weak_ptr<DockBubbleMenu> menu_;
    BubbleMenuLevel& level_;
    platform::Appearance& appearance_;
    platform::Scheduler& scheduler_;
    const platform::Displays& displays_;
    bool grabbed_ = false;
    bool closed_ = false;
    platform::ScopedCancellable retry_;
    std::vector<QAccessible::Id> elements_;
};

}  // namespace veskadock
