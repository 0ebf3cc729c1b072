#include "VeskaDock/windows/QtWindowOpeningPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include "Platform/Displays.h"
#include "Platform/QtCoordinates.h"
#include "Platform/linux/QtWindowType.h"

namespace veskadock {

namespace {

constexpr double cornerRadius = 14;

QFont messageFont() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

class BubbleWidget final : public QWidget {
public:
    BubbleWidget(const WindowOpeningSurface::Content& content, WindowOpeningSurface::Callbacks callbacks)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
          callbacks_(std::move(callbacks)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QString::fromStdString(content.title));
        setObjectName(QString::fromStdString(content.identifier));
        const auto& size = content.size;
        const int width = static_cast<int>(std::round(size.width));
        const int height = static_cast<int>(std::round(size.height));
        setFixedSize(width, height);

        auto* text = new QLabel(QString::fromStdString(content.message));
        text->setObjectName(QStringLiteral("VeskaDock.WindowMessage.Text"));
        text->setWordWrap(true);
        text->setFont(messageFont());
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextFormat(Qt::PlainText);
        const int margin = static_cast<int>(windowOpeningLayout::margin);
        const QRect textArea(margin, margin, static_cast<int>(size.textWidth), static_cast<int>(size.textHeight));
        if (size.scrolls) {
            auto* scroll = new QScrollArea(this);
            scroll->setObjectName(QStringLiteral("VeskaDock.WindowMessage.Scroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setStyleSheet(QStringLiteral("background: transparent;"));
            text->setFixedSize(static_cast<int>(size.textWidth - qtWindowOpeningScrollerWidth()),
                               static_cast<int>(size.documentHeight));
            scroll->setWidget(text);
            scroll->setGeometry(textArea);
            scroll->verticalScrollBar()->setValue(0);
        } else {
            text->setParent(this);
            text->setGeometry(textArea.x(), textArea.y(), textArea.width(), static_cast<int>(size.documentHeight));
        }

        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("VeskaDock.WindowMessage.Close"));
        close->setAutoRaise(true);
        close->setText(QStringLiteral("✕"));
        close->setAccessibleName(QString::fromStdString(content.closeLabel));
        close->setToolTip(QString::fromStdString(content.closeLabel));
        close->setFocusPolicy(Qt::NoFocus);
        const int button = static_cast<int>(windowOpeningLayout::closeSize);
        close->setGeometry(width - 46, margin, button, button);
        connect(close, &QToolButton::clicked, this, [this] {
            if (callbacks_.closePressed) callbacks_.closePressed();
        });
        // Made now, so that its type is named before the window manager sees it.
        winId();
        if (QWindow* window = windowHandle()) platform::x11::markAsNotification(*window);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlpha(242);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawPath(path);
    }
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        if (callbacks_.hovered) callbacks_.hovered(true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        if (callbacks_.hovered) callbacks_.hovered(false);
    }

private:
    WindowOpeningSurface::Callbacks callbacks_;
};

class QtPanel final : public WindowOpeningSurface {
public:
    QtPanel(const Content& content, Callbacks callbacks, const platform::Displays& displays)
        : widget_(new BubbleWidget(content, std::move(callbacks))), displays_(displays) {}
    ~QtPanel() override { close(); }

    void place(const zavorovu::Rect& frame) override {
        if (!widget_) return;
        const QRect global = platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), frame);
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
        // It may be the close button's own click that closes it.
        widget_->deleteLater();
        widget_ = nullptr;
    }

private:
    QPointer<BubbleWidget> widget_;
    const platform::Displays& displays_;
};

}  // namespace

std::unique_ptr<WindowOpeningSurface> makeQtWindowOpeningPanel(const WindowOpeningSurface::Content& content,
                                                               WindowOpeningSurface::Callbacks callbacks,
                                                               const platform::Displays& displays) {
    return std::make_unique<QtPanel>(content, std::move(callbacks), displays);
}

double qtWindowOpeningTextHeight(const std::string& message, double width) {
    const QFontMetricsF metrics(messageFont());
    return metrics
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      QString::fromStdString(message))
        .height();
}

double qtWindowOpeningScrollerWidth() {
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
}

}  // namespace veskadock
