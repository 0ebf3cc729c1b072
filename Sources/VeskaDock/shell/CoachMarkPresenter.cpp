/*
 * Shows a small hint card beside an anchor, one at a time. `show` closes the previous card, builds
 * the new one from the texts for its kind, measures it at a fixed width, and places it inside the
 * screen that the anchor belongs to. The buttons lead back to `close` through a weak handle, so a
 * click cannot reach a presenter that no longer exists. The window deletes itself on closing, and
 * `panel_` merely tracks the one on show.
 */
#include "VeskaDock/shell/CoachMarkPresenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Displays.h"
#include "Platform/QtCoordinates.h"
#include "VeskaDock/docks/SystemDockReservation.h"

namespace veskadock {

namespace {

// The card: a rounded plate with its own shadow inside the transparent padding.
class CardPanel final : public QWidget {
public:
    // The focus flag and the show-without-activating attribute keep the user's current window
    // active while the card appears. The translucent background lets the padding around the plate
    // show what lies behind it.
    CardPanel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("coachMark"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(CoachMark::cardPadding, CoachMark::cardPadding,
                                                    -CoachMark::cardPadding, -CoachMark::cardPadding);
        // Six faint plates, each a pixel larger than the next and all shifted 10 down, overlap
        // into a soft edge that is darkest near the card. The largest reaches 16 below the card (6
        // + 10) and 6 to either side, so the padding must leave that much room or the shadow is
        // cut off. The corner radius grows with the step to keep the curves parallel.
        for (int step = 6; step >= 1; --step) {
            QPainterPath shadow;
            shadow.addRoundedRect(card.adjusted(-step, -step + 10, step, step + 10), 14 + step, 14 + step);
            painter.fillPath(shadow, QColor(0, 0, 0, 8));
        }
        QPainterPath plate;
        plate.addRoundedRect(card, 14, 14);
        painter.fillPath(plate, palette().color(QPalette::Window));
        painter.setPen(QPen(QColor(0, 0, 0, 31), 0.5));
        painter.drawPath(plate);
    }
};

// The label has no parent yet; the layout it is added to hands it to the panel, which then owns
// it. The colour comes from a palette role, so it follows the theme.
QLabel* text(const std::string& value, int size, bool bold, bool secondary) {
    auto* label = new QLabel(QString::fromStdString(value));
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

CoachMarkPresenter::CoachMarkPresenter(platform::Displays& displays, bool backgroundTest)
    : displays_(displays), backgroundTest_(backgroundTest) {}

CoachMarkPresenter::~CoachMarkPresenter() {
    // Goes first, so a button closure that runs while the card closes finds its weak handle
    // expired.
    self_.reset();
    close();
}

void CoachMarkPresenter::close() {
    if (!panel_) return;
    QWidget* panel = panel_.data();
    // Cleared before closing, so a nested call made while the window closes finds nothing to do.
    panel_.clear();
    panel->close();
}

void CoachMarkPresenter::show(CoachMark::Kind kind, const CoachMark::Anchor& anchor, std::function<void()> primary,
                              bool displayAboveOrBelow) {
    // Returns before anything is built or closed, so `primary` never runs in this mode.
    if (backgroundTest_) return;
    close();
    const CoachMark::Texts texts = CoachMark::texts(kind, displayAboveOrBelow);
    const std::weak_ptr<CoachMarkPresenter*> weak = self_;
    const auto closing = [weak] {
        if (auto self = weak.lock()) (*self)->close();
    };

    auto* panel = new CardPanel;
    auto* rows = new QVBoxLayout(panel);
    // The panel is larger than the visible plate by the padding on each side, so the content
    // starts 18 inside the plate's edge.
    const int inset = static_cast<int>(CoachMark::cardPadding) + 18;
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(12);
    rows->addWidget(text(texts.title, 15, true, false));
    auto* tips = new QVBoxLayout;
    tips->setSpacing(8);
    for (const CoachMark::Tip& tip : texts.tips) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        auto* mark = text("•", 13, true, false);
        mark->setFixedWidth(18);
        mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        mark->setForegroundRole(QPalette::Highlight);
        line->addWidget(mark);
        line->addWidget(text(tip.text, 13, false, false), 1);
        tips->addLayout(line);
    }
    rows->addLayout(tips);
    if (!texts.detail.empty()) rows->addWidget(text(texts.detail, 11, false, true));
    auto* footer = new QHBoxLayout;
    if (!texts.footnote.empty()) footer->addWidget(text(texts.footnote, 11, false, true));
    footer->addStretch(1);
    auto* dismiss = new QPushButton(QString::fromStdString(texts.dismiss));
    dismiss->setObjectName(QStringLiteral("coachMarkDismiss"));
    // With the panel as context object, the connection ends when the panel is deleted.
    QObject::connect(dismiss, &QPushButton::clicked, panel, closing);
    footer->addWidget(dismiss);
    if (!texts.primary.empty()) {
        auto* use = new QPushButton(QString::fromStdString(texts.primary));
        use->setObjectName(QStringLiteral("coachMarkPrimary"));
        QObject::connect(use, &QPushButton::clicked, panel, [closing, primary] {
            // The card is closed before the action runs: if the action shows another card, closing
            // afterwards would take that one away. Deletion on close is deferred to the event
            // loop, so the button and this closure outlive the call.
            closing();
            if (primary) primary();
        });
        footer->addWidget(use);
    } else {
        dismiss->setDefault(true);
    }
    rows->addLayout(footer);
    const int width = static_cast<int>(CoachMark::cardWidth + 2 * CoachMark::cardPadding);
    panel->setFixedWidth(width);
    // The wrapped labels make the height depend on the width, so the layout is asked for its
    // height at exactly this width. A layout without such a dependency returns -1, and the size
    // hint is used instead.
    const QSize fitting(width,
                        rows->heightForWidth(width) > 0 ? rows->heightForWidth(width) : panel->sizeHint().height());
    const CoachMark::Size size{double(fitting.width()), double(fitting.height())};

    zavorovu::Point origin = CoachMark::origin(anchor, size);
    const std::vector<platform::Screen> screens = displays_.screens();
    std::vector<zavorovu::Rect> frames;
    for (const platform::Screen& screen : screens) frames.push_back(screen.frame);
    // When the anchor matches no screen, the origin stays as computed, without clamping.
    if (auto index = CoachMark::screenIndex(anchor.frame, frames)) {
        const platform::Screen& screen = screens[*index];
        // No system Dock takes room on this desktop.
        origin = CoachMark::clamped(
            origin, size,
            SystemDockReservation::usable(screen.visibleFrame, screen.frame, SystemDockReservation::State::unknown));
    }
    const QRect global =
        platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), {origin.x, origin.y, size.w, size.h});
    // The converted rectangle gives the position alone; the size stays the measured one, so the
    // content keeps the height worked out for it.
    panel->setGeometry(global.x(), global.y(), fitting.width(), fitting.height());
    panel->show();
    panel->raise();
    panel_ = panel;
}

}  // namespace veskadock
