/*
 * Draws the two-step setup as a scrolling page above a fixed footer and passes clicks and keys on
 * to the flow. The widget keeps no choices of its own: a handler writes to the flow, and refresh()
 * then empties the page and builds the current step from what the flow says. showEvent() lets the
 * flow read its sources before the page is rebuilt, so the first picture the user sees already has
 * the copied items in its plan. Since a rebuild can be started by a control on the page itself,
 * old widgets are hidden at once and deleted later.
 */
#include "VeskaDock/shell/WelcomeWidget.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "VeskaDock/docks/PermissionService.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

using zavorovu::L;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Made without a parent: the layout it is added to gives it one, and with that an owner. The
// secondary color is set as a palette role, not as a fixed color, so it follows the palette.
QLabel* label(const std::string& text, int size, bool bold, bool secondary = false) {
    auto* made = new QLabel(q(text));
    QFont font = made->font();
    font.setPixelSize(size);
    font.setBold(bold);
    made->setFont(font);
    made->setWordWrap(true);
    if (secondary) made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

// The displays as they are arranged, each with the Dock the plan gives it.
class DisplayMap final : public QWidget {
public:
    // Keeps its own copies of the displays and the plan, so a map never changes after it is made;
    // refresh() replaces it with a new one.
    DisplayMap(std::vector<DisplayInfo> displays, std::vector<zavorovu::DockConfig> plan, bool names, int height)
        : displays_(std::move(displays)), plan_(std::move(plan)), names_(names) {
        setFixedHeight(height);
        // The map also sits inside the layout cards, which are buttons; a click on the picture has
        // to reach the button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 14, 14);
        QColor tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(0.05);
        painter.fillPath(back, tint);
        if (displays_.empty()) return;
        // The bounds start from the first display and not from zero, because an arrangement may
        // lie wholly away from the origin or at negative coordinates.
        double minX = displays_[0].frame.minX(), maxX = displays_[0].frame.maxX();
        double minY = displays_[0].frame.minY(), maxY = displays_[0].frame.maxY();
        for (const DisplayInfo& display : displays_) {
            minX = std::min(minX, display.frame.minX());
            maxX = std::max(maxX, display.frame.maxX());
            minY = std::min(minY, display.frame.minY());
            maxY = std::max(maxY, display.frame.maxY());
        }
        const double margin = 16;
        // At least 1, so that frames without any extent do not lead to a division by zero.
        const double spanX = std::max(maxX - minX, 1.0), spanY = std::max(maxY - minY, 1.0);
        // The smaller of the two ratios fits both directions. Two 1920 by 1080 displays side by
        // side in a map of 800 by 260: 768 / 3840 = 0.2 across and 228 / 1080 = 0.21 down, so 0.2
        // is used; the offsets then come to 16 and 22 and center the picture.
        const double scale = std::min((width() - 2 * margin) / spanX, (height() - 2 * margin) / spanY);
        const double offsetX = (width() - spanX * scale) / 2, offsetY = (height() - spanY * scale) / 2;
        for (const DisplayInfo& display : displays_) {
            // Screen space grows upward; the picture downward.
            const QRectF screen(offsetX + (display.frame.minX() - minX) * scale,
                                offsetY + (maxY - display.frame.maxY()) * scale, display.frame.w * scale,
                                display.frame.h * scale);
            // Displays that touch in the arrangement would merge in the picture; 3 pixels off each
            // side leave a gap of 6 between neighbors.
            const QRectF inner = screen.adjusted(3, 3, -3, -3);
            QPainterPath path;
            path.addRoundedRect(inner, 6, 6);
            painter.fillPath(path, QColor(58, 96, 140));
            painter.setPen(QPen(palette().color(QPalette::Mid), 1));
            painter.drawPath(path);
            if (const auto dock = WelcomeFlow::preview(plan_, display.id)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, 210));
                // Seven percent of the screen's height, but never below 5 pixels: a height of 210
                // gives 14.7, while one of 40 would give 2.8 and gets 5, so the bar stays visible
                // in the small cards.
                const double thickness = std::max(5.0, inner.height() * 0.07);
                // A left Dock is drawn over the middle half of the height; a Dock at any other
                // edge is drawn at the bottom, over the middle 60 percent of the width.
                const QRectF bar =
                    dock->placement.edge == zavorovu::Edge::left
                        ? QRectF(inner.left() + 4, inner.top() + inner.height() * 0.25, thickness, inner.height() * 0.5)
                        : QRectF(inner.left() + inner.width() * 0.2, inner.bottom() - thickness - 4,
                                 inner.width() * 0.6, thickness);
                painter.drawRoundedRect(bar, thickness / 2, thickness / 2);
            }
            if (names_) {
                painter.setPen(Qt::white);
                painter.drawText(inner.adjusted(6, 6, -6, -6), Qt::AlignTop | Qt::AlignHCenter, q(display.name));
            }
        }
    }

private:
    std::vector<DisplayInfo> displays_;
    std::vector<zavorovu::DockConfig> plan_;
    bool names_;
};

// Empties a layout and the layouts inside it, at every depth; the widgets go once the
// event that may have come from one of them is over.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Until the deferred deletion the widget is still a child of the page and would show
            // through the newly built content.
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own layout item, so it is emptied first and then freed by the
        // delete below. For a widget that delete frees just the item around it; the widget itself
        // waits for deleteLater().
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

}  // namespace

// Builds the parts that stay for the widget's whole life: the scroll area with its page, the
// divider and the footer. The flow is held by reference and has to outlive the widget;
// `permissions` may be null.
WelcomeWidget::WelcomeWidget(WelcomeFlow& flow, PermissionService* permissions, QWidget* parent)
    : QWidget(parent), flow_(flow), permissions_(permissions) {
    // Announced before the service holds the new value: read it a turn later.
    if (permissions_)
        connect(
            permissions_, &PermissionService::accessibilityChanged, this, [this](const bool&) { refresh(); },
            Qt::QueuedConnection);
    setObjectName(QStringLiteral("welcome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    page_ = new QWidget;
    // This one layout serves both steps. refresh() empties it but never replaces it, which is why
    // each build function sets margins and spacing anew.
    pageLayout_ = new QVBoxLayout(page_);
    scroll->setWidget(page_);
    column->addWidget(scroll, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* footer = new QWidget;
    footer->setFixedHeight(60);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 0, 20, 0);
    // Left empty here, like the primary button's title; refresh() fills both in.
    stepLabel_ = label("", 12, false, true);
    row->addWidget(stepLabel_);
    back_ = new QPushButton(q(L("返回")));
    back_->setObjectName(QStringLiteral("welcomeBack"));
    connect(back_, &QPushButton::clicked, this, [this] {
        flow_.back();
        refresh();
    });
    row->addWidget(back_);
    row->addStretch(1);
    primary_ = new QPushButton;
    primary_->setObjectName(QStringLiteral("welcomePrimary"));
    primary_->setDefault(true);
    connect(primary_, &QPushButton::clicked, this, [this] { press(); });
    row->addWidget(primary_);
    column->addWidget(footer);
    // showEvent() puts the focus here, so that Return works before any control has been clicked.
    setFocusPolicy(Qt::StrongFocus);
    refresh();
}

// The order matters: the flow reads the system items first, and the refresh then plans with them.
// The reading happens once, but the refresh runs on every show and so picks up a changed set of
// displays.
void WelcomeWidget::showEvent(QShowEvent* event) {
    flow_.appear();
    refresh();
    setFocus();
    QWidget::showEvent(event);
}

// A plain QWidget does not pass Return to its default button as a QDialog does, so both the main
// key and the keypad's are handled here. Keys that a focused child leaves unhandled arrive here
// too.
void WelcomeWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeWidget::press() {
    // Read before the action, because primaryAction() itself moves from the first step to the
    // second; afterwards the two cases could not be told apart.
    const bool wasLayout = flow_.step == WelcomeFlow::Step::layout;
    flow_.primaryAction();
    // A finished flow has been replaced; one that stayed shows why.
    if (!wasLayout || !flow_.problem().empty()) refresh();
}

// Rebuilds the whole page instead of updating single controls, as one choice can change the maps,
// the subtitles and the button title together.
void WelcomeWidget::refresh() {
    clear(pageLayout_);
    if (flow_.step == WelcomeFlow::Step::displays)
        buildDisplaysStep();
    else
        buildLayoutStep();
    stepLabel_->setText(q(flow_.stepLabel()));
    back_->setVisible(flow_.step == WelcomeFlow::Step::layout);
    primary_->setText(q(flow_.primaryButtonTitle()));
}

void WelcomeWidget::buildDisplaysStep() {
    pageLayout_->setContentsMargins(44, 28, 44, 12);
    pageLayout_->setSpacing(22);
    pageLayout_->addWidget(new DisplayMap(flow_.displays(), flow_.plan(flow_.layout), true, 260));
    auto* title = label(flow_.displaysTitle(), 24, true);
    title->setAlignment(Qt::AlignHCenter);
    pageLayout_->addWidget(title);
    auto* subtitle = label(flow_.displaysSubtitle(), 14, false, true);
    subtitle->setAlignment(Qt::AlignHCenter);
    pageLayout_->addWidget(subtitle);
    pageLayout_->addStretch(1);
}

// Builds the second step from top to bottom: the layout cards or a single sentence, the system
// Dock, the window permission, the checkboxes and the last failure. Several rows depend on the
// desktop or the distribution and are left out entirely where they do not apply.
void WelcomeWidget::buildLayoutStep() {
    pageLayout_->setContentsMargins(32, 24, 32, 12);
    pageLayout_->setSpacing(16);
    pageLayout_->addWidget(label(flow_.layoutTitle(), 22, true));
    const bool direct = flow_.distribution() == Distribution::direct;
    // The cards speak of the system Dock's apps only where the plan copies them.
    const bool copies = flow_.offersSystemDockChoice();
    if (!flow_.hasLayoutChoice()) {
        const std::string sentence = flow_.layoutSentence();
        if (!sentence.empty()) pageLayout_->addWidget(label(sentence, 14, false, true));
        pageLayout_->addWidget(new DisplayMap(flow_.displays(), flow_.plan(flow_.layout), true, 170));
    } else {
        auto* cards = new QHBoxLayout;
        cards->setSpacing(14);
        // The texts are kept as untranslated keys and pass through L() when the labels are made.
        struct Card {
            StartingLayout layout;
            const char* title;
            const char* detail;
            bool recommended;
        };
        const Card list[] = {
            {StartingLayout::sameEverywhere, "各处应用相同",
             copies ? "每个 Dock 都从系统 Dock 里的应用开始。改动一个，其他都跟着变。"
                    : "每个 Dock 放着相同的应用。改动一个，其他都跟着变。",
             true},
            {StartingLayout::perDisplay, "每块显示器应用不同",
             copies ? "一个 Dock 复制系统 Dock，其他的只从各自打开的应用开始。"
                    : "一个 Dock 从访达和打开的应用开始，其他的只从各自打开的应用开始。",
             false},
        };
        for (const Card& card : list) {
            auto* button = new QPushButton;
            button->setCheckable(true);
            // The checked state comes from the flow on each rebuild. Clicking the chosen card
            // toggles it off for a moment, and the refresh checks it again.
            button->setChecked(flow_.layout == card.layout);
            // A push button takes its size hint from its own text and icon, not from a layout
            // placed inside it, so the room for the content has to be given here.
            button->setMinimumHeight(220);
            auto* inside = new QVBoxLayout(button);
            inside->setContentsMargins(12, 12, 12, 12);
            inside->setSpacing(8);
            // Planned with the card's own layout, not the chosen one, so both results can be
            // compared before choosing.
            inside->addWidget(new DisplayMap(flow_.displays(), flow_.plan(card.layout), false, 110));
            auto* badge = label(L("推荐"), 10, true);
            badge->setForegroundRole(QPalette::Highlight);
            if (!card.recommended) {
                // The hidden badge keeps its space, which holds the titles of the two cards at the
                // same height.
                QSizePolicy keep = badge->sizePolicy();
                keep.setRetainSizeWhenHidden(true);
                badge->setSizePolicy(keep);
                badge->hide();
            }
            inside->addWidget(badge);
            inside->addWidget(label(L(card.title), 14, true));
            inside->addWidget(label(L(card.detail), 12, false, true));
            // Copied, because `card` refers to a local array that no longer exists when the click
            // comes.
            const StartingLayout chosen = card.layout;
            connect(button, &QPushButton::clicked, this, [this, chosen] {
                flow_.layout = chosen;
                refresh();
            });
            cards->addWidget(button, 1);
        }
        pageLayout_->addLayout(cards);
    }

    // Where there is a system Dock but no choice about it, the row still appears, with its
    // subtitle and without the two buttons.
    if (flow_.desktop().systemDock) {
        auto* systemDock = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(L("系统 Dock"), 13, true));
        texts->addWidget(label(flow_.systemDockSubtitle(), 12, false, true));
        systemDock->addLayout(texts, 1);
        if (flow_.offersSystemDockChoice()) {
            auto* hide = new QRadioButton(q(L("隐藏")));
            auto* keep = new QRadioButton(q(L("保留")));
            hide->setObjectName(QStringLiteral("welcomeHideSystemDock"));
            hide->setChecked(flow_.hidesSystemDock);
            keep->setChecked(!flow_.hidesSystemDock);
            // clicked, unlike toggled, is not sent when code sets the state, so building the row
            // starts no refresh. The refresh after a click is needed because the subtitle and the
            // plan both depend on this choice.
            connect(hide, &QRadioButton::clicked, this, [this] {
                flow_.hidesSystemDock = true;
                refresh();
            });
            connect(keep, &QRadioButton::clicked, this, [this] {
                flow_.hidesSystemDock = false;
                refresh();
            });
            systemDock->addWidget(hide);
            systemDock->addWidget(keep);
        }
        pageLayout_->addLayout(systemDock);
    }

    if (flow_.asksForWindowControl() && permissions_) {
        auto* windowsClear = new QHBoxLayout;
        auto* clearTexts = new QVBoxLayout;
        clearTexts->addWidget(label(L("让窗口避开你的 Dock"), 13, true));
        clearTexts->addWidget(label(WelcomeFlow::windowsClearSubtitle(permissions_->accessibility()), 12, false, true));
        windowsClear->addLayout(clearTexts, 1);
        if (permissions_->accessibility()) {
            windowsClear->addWidget(label(L("已允许"), 12, true));
        } else {
            auto* allow = new QPushButton(q(L("允许…")));
            allow->setObjectName(QStringLiteral("welcomeAllow"));
            // No refresh here: the row changes when the service announces the new state through
            // accessibilityChanged.
            connect(allow, &QPushButton::clicked, this, [this] { permissions_->enableAccessibility(); });
            windowsClear->addWidget(allow);
        }
        pageLayout_->addLayout(windowsClear);
    }

    if (direct) {
        auto* downloads = new QCheckBox(q(L("把“下载”添加到 Dock")));
        downloads->setChecked(flow_.addsDownloads);
        // Connected after setChecked(), because toggled is also sent for changes made by code, and
        // a refresh at that point would empty the page while it is being built.
        connect(downloads, &QCheckBox::toggled, this, [this](bool on) {
            flow_.addsDownloads = on;
            refresh();
        });
        pageLayout_->addWidget(downloads);
    }
    auto* login = new QCheckBox(q(L("登录时打开 Wharfline")));
    login->setChecked(flow_.openAtLogin);
    // Unlike the choices above, this one changes neither the plan nor a text, so the page need not
    // be rebuilt.
    connect(login, &QCheckBox::toggled, this, [this](bool on) { flow_.openAtLogin = on; });
    pageLayout_->addWidget(login);
    // Filled by a create() that failed; press() refreshes the page in that case so that the reason
    // appears.
    if (!flow_.problem().empty()) {
        auto* problem = label(flow_.problem(), 12, false);
        problem->setObjectName(QStringLiteral("welcomeProblem"));
        QPalette palette = problem->palette();
        palette.setColor(QPalette::WindowText, QColor(200, 40, 40));
        problem->setPalette(palette);
        pageLayout_->addWidget(problem);
    }
    pageLayout_->addStretch(1);
}

}  // namespace veskadock
