/*
 * Draws two always-on-top Qt windows, one listing the switcher's windows and one carrying a short
 * message with an optional undo. Each outer class owns an inner widget: it turns the state or
 * message into text, works out the geometry, and leaves the drawing to Qt. Both pass their frames
 * through the display's global offset when there is one, so that Qt places them in its own
 * coordinates. Showing the list stores the frame first, because later updates centre themselves in
 * it again.
 */
#include "VeskaDock/switcher/SwitcherListPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "Platform/Displays.h"

namespace veskadock {

namespace {

constexpr int rowHeight = 28;
constexpr int margin = 12;
constexpr int width = 520;

// An item without a window stands for the overflow and reads like "+3 more". A title equal to the
// application's name is left out so the name isn't shown twice. The state is dereferenced on the
// strength of dimmed() alone, so dimmed() must imply that a state is set.
std::string line(const SwitcherItem& item) {
    if (!item.window) return "+" + std::to_string(item.more) + " more";
    const SwitcherWindow& window = *item.window;
    std::string text = window.appName.empty() ? "Window" : window.appName;
    if (!window.title.empty() && window.title != window.appName) text += " \u2014 " + window.title;
    if (window.dimmed()) text += " (" + std::string(rawValue(*window.state)) + ")";
    return text;
}

}  // namespace

class SwitcherListPanel::Window final : public QWidget {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Switch windows"));
    }

    std::vector<std::string> lines;
    // -1 matches no row, so nothing is highlighted.
    int selection = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette colours = palette();
        painter.fillRect(rect(), colours.window());
        painter.setPen(colours.mid().color());
        // The outline's pen reaches one pixel past the rectangle's right and bottom, so the
        // rectangle is shrunk to keep those edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const QRect row(margin, margin + static_cast<int>(index) * rowHeight, this->width() - 2 * margin,
                            rowHeight);
            const bool selected = static_cast<int>(index) == selection;
            if (selected) painter.fillRect(row, colours.highlight());
            painter.setPen(selected ? colours.highlightedText().color() : colours.windowText().color());
            painter.drawText(row.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromStdString(lines[index]));
        }
    }
};

SwitcherListPanel::SwitcherListPanel(const platform::Displays& displays)
    : displays_(displays), window_(std::make_unique<Window>()) {}

// Defined here, where Window is a complete type, as the unique_ptr needs that to delete it.
SwitcherListPanel::~SwitcherListPanel() = default;

QWidget* SwitcherListPanel::window() const { return window_.get(); }

// The frame has to be stored before update() reads it, and the rows are filled before the window
// appears.
void SwitcherListPanel::show(const SwitcherState& state, const zavorovu::Rect& frame) {
    frame_ = frame;
    update(state);
    window_->show();
    window_->raise();
}

void SwitcherListPanel::update(const SwitcherState& state) {
    const std::vector<SwitcherItem> items = state.items();
    window_->lines.clear();
    for (const SwitcherItem& item : items) window_->lines.push_back(line(item));
    // The placeholder counts as a row, so an empty list is still 2 * 12 + 28 = 52 high.
    if (items.empty()) window_->lines.push_back("No windows");
    window_->selection = items.empty() ? -1 : state.selection;
    // Centred on the display, in Qt's global coordinates.
    const int height = 2 * margin + static_cast<int>(window_->lines.size()) * rowHeight;
    // Three rows make 24 + 84 = 108, so in a 1920 by 1080 frame at the origin the list starts at
    // 700, 486.
    zavorovu::Point origin{frame_.x + (frame_.w - width) / 2, frame_.y + (frame_.h - height) / 2};
    if (const auto global = displays_.globalCoordinates()) origin = global->offset().rootPoint(origin);
    window_->setGeometry(static_cast<int>(origin.x), static_cast<int>(origin.y), width, height);
    // Asks for a repaint even when the geometry stays the same, as when only the selection moved.
    window_->update();
}

void SwitcherListPanel::hide() { window_->hide(); }

class SwitcherToastWindow::Window final : public QWidget {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Switcher message"));
        auto* layout = new QHBoxLayout(this);
        label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        undo = new QPushButton(QStringLiteral("Undo"), this);
        undo->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(label, 1);
        layout->addWidget(undo);
        // Runs a copy, so the callback may itself show another toast and replace `action` while it
        // is running.
        QObject::connect(undo, &QPushButton::clicked, this, [this] {
            if (const std::function<void()> run = action) run();
        });
    }

    QLabel* label = nullptr;
    QPushButton* undo = nullptr;
    std::function<void()> action;
};

SwitcherToastWindow::SwitcherToastWindow(const platform::Displays& displays)
    : displays_(displays), window_(std::make_unique<Window>()) {}

SwitcherToastWindow::~SwitcherToastWindow() = default;

void SwitcherToastWindow::show(const std::string& message, std::function<void()> undo, const zavorovu::Rect& frame) {
    window_->label->setText(QString::fromStdString(message));
    window_->action = std::move(undo);
    // Reads the action just stored, so an empty callback hides the button left from an earlier
    // toast.
    window_->undo->setVisible(static_cast<bool>(window_->action));
    zavorovu::Rect placed = frame;
    if (const auto global = displays_.globalCoordinates()) placed = global->offset().rootRect(frame);
    window_->setGeometry(static_cast<int>(placed.x), static_cast<int>(placed.y), static_cast<int>(placed.w),
                         static_cast<int>(placed.h));
    window_->show();
    window_->raise();
}

void SwitcherToastWindow::hide() { window_->hide(); }

}  // namespace veskadock
