/*
 * Builds the texts and the placement of the overlap warning and shows it as a frameless Qt widget.
 * The model's make fills in the texts, the caller adds the actions, and makeQtConflictPanel hands
 * both to a ConflictWidget held by QtConflictPanel. intrinsicSize yields the numbers that the
 * model's frame takes, and setFrame takes the screen rectangle that results. A click only runs the
 * action stored in the model, so closing the panel is left to whoever supplied that action.
 */
#include "VeskaDock/systemdock/SystemDockConflictPanel.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Platform/Displays.h"
#include "Platform/QtCoordinates.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/rules/DockNameGeometry.h"

namespace veskadock {

// Leaves close, hide and move empty. They must be set before the panel is built, because the
// widget copies them in its constructor and a later change to the model would not reach the
// buttons.
SystemDockConflictPanelModel SystemDockConflictPanelModel::make(const SystemDockConflict& conflict,
                                                                std::uint32_t collection) {
    SystemDockConflictPanelModel model;
    model.title = zavorovu::L("系统 Dock 与 VeskaDock 重叠");
    model.message =
        zavorovu::LF("两个 Dock 都在 %@ 的同一边缘自动隐藏，系统 Dock 可能会遮住 VeskaDock。", conflict.displayName);
    model.closeLabel = zavorovu::L("关闭");
    model.hideLabel = zavorovu::L("隐藏系统 Dock");
    model.moveLabel = zavorovu::L("移动 VeskaDock");
    model.collection = collection;
    return model;
}

zavorovu::Rect SystemDockConflictPanelModel::frame(const zavorovu::Rect& anchor, const zavorovu::Rect& screen,
                                                   zavorovu::Edge edge, double intrinsicWidth, double intrinsicHeight) {
    // The width only grows: an intrinsic 0 gives 315, while 340 stays 340.
    const double w = std::max(intrinsicWidth, width);
    // Unlike the width, the height has no minimum: 120 stays 120, and only 0 or less is replaced
    // by 155.
    const double h = intrinsicHeight > 0 ? intrinsicHeight : fallbackHeight;
    return zavorovu::DockNameGeometry::frame(anchor, w, h, edge, screen, 2);
}

namespace {

class ConflictWidget final : public QWidget {
public:
    // Has no parent, so nothing in Qt's object tree deletes it; QtConflictPanel has to do that in
    // its close.
    explicit ConflictWidget(const SystemDockConflictPanelModel& model)
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
        // Keeps the corners outside the rounded shape of paintEvent see-through; otherwise the
        // window would show as a full rectangle.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QString::fromStdString(model.title));
        setObjectName(QStringLiteral("systemDockConflict"));
        const int padding = static_cast<int>(SystemDockConflictPanelModel::padding);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(static_cast<int>(SystemDockConflictPanelModel::spacing));

        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QString::fromStdString(model.title));
        QFont headline = title->font();
        headline.setBold(true);
        title->setFont(headline);
        header->addWidget(title, 0, Qt::AlignVCenter);
        header->addStretch(1);
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("close"));
        close->setAutoRaise(true);
        close->setText(QStringLiteral("✕"));
        close->setAccessibleName(QString::fromStdString(model.closeLabel));
        close->setToolTip(QString::fromStdString(model.closeLabel));
        close->setFocusPolicy(Qt::NoFocus);
        header->addWidget(close, 0, Qt::AlignVCenter);
        column->addLayout(header);

        auto* message = new QLabel(QString::fromStdString(model.message));
        message->setObjectName(QStringLiteral("message"));
        // Wrapping makes the label's height depend on its width, which is why intrinsicSize asks
        // the layout for a height at a given width.
        message->setWordWrap(true);
        column->addWidget(message);

        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(static_cast<int>(SystemDockConflictPanelModel::buttonSpacing));
        auto* hide = new QPushButton(QString::fromStdString(model.hideLabel));
        hide->setObjectName(QStringLiteral("hide"));
        auto* move = new QPushButton(QString::fromStdString(model.moveLabel));
        move->setObjectName(QStringLiteral("move"));
        for (QPushButton* button : {hide, move}) {
            button->setFocusPolicy(Qt::NoFocus);
            buttons->addWidget(button, 0, Qt::AlignLeft);
        }
        column->addLayout(buttons);

        // The panel may be gone by the time an action returns; Qt deletes it later.
        connect(close, &QToolButton::clicked, this, [action = model.close] {
            if (action) action();
        });
        connect(hide, &QPushButton::clicked, this, [action = model.hide] {
            if (action) action();
        });
        connect(move, &QPushButton::clicked, this, [action = model.move] {
            if (action) action();
        });
        // Holds until setFrame fixes the whole size, which may be wider.
        setFixedWidth(static_cast<int>(SystemDockConflictPanelModel::width));
        column->activate();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const double radius = SystemDockConflictPanelModel::cornerRadius;
        // The half-unit inset keeps the outline inside the widget: at width 315 the path runs from
        // 0.5 to 314.5, and a pen 1 wide centred on it covers 0 to 315.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlpha(240);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawPath(path);
    }
};

// Owns the widget from construction to close. After that the size is reported as 0 by 0 and the
// other calls do nothing.
class QtConflictPanel final : public SystemDockConflictPanel {
public:
    QtConflictPanel(const SystemDockConflictPanelModel& model, const platform::Displays& displays)
        : widget_(new ConflictWidget(model)), displays_(displays) {}
    ~QtConflictPanel() override { close(); }

    std::pair<double, double> intrinsicSize() const override {
        // Given to the model's frame, these zeros turn into the default 315 by 155.
        if (!widget_) return {0, 0};
        const int width = static_cast<int>(SystemDockConflictPanelModel::width);
        const QLayout* layout = widget_->layout();
        // The plain size hint may assume another width for the wrapped message, so the height is
        // measured at the panel's own width where the layout supports it.
        const int height =
            layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : widget_->sizeHint().height();
        return {static_cast<double>(widget_->sizeHint().width()), static_cast<double>(std::max(height, 0))};
    }
    void setFrame(const zavorovu::Rect& frame) override {
        if (!widget_) return;
        const QRect global = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame);
        widget_->setFixedSize(global.size());
        widget_->move(global.topLeft());
    }
    void orderFront() override {
        if (!widget_) return;
        widget_->show();
        widget_->raise();
    }
    void close() override {
        if (!widget_) return;
        widget_->hide();
        // close can be reached from a click on one of the widget's own buttons; deleting at once
        // would destroy the button while its signal is still being delivered.
        widget_->deleteLater();
        // The QPointer would clear itself only when the deferred deletion happens. Clearing it now
        // makes a second close, such as the destructor's, harmless.
        widget_ = nullptr;
    }

private:
    QPointer<ConflictWidget> widget_;
    // Held by reference and read at each setFrame, so it must outlive the panel.
    const platform::Displays& displays_;
};

}  // namespace

std::unique_ptr<SystemDockConflictPanel> makeQtConflictPanel(const SystemDockConflictPanelModel& model,
                                                             const platform::Displays& displays) {
    return std::make_unique<QtConflictPanel>(model, displays);
}

}  // namespace veskadock
