/*
 * Builds the tab bar and scroll area, and replaces the page whenever the selection's pane changes.
 * Store, display and permission signals are gathered into one posted refresh, which updates the
 * pane on show and measures again. Measuring takes the page's height at the allowed width, records
 * it per pane and, when the fitted size differs from the last one, passes it to fit, which asks
 * the window layout to resize. Posted tasks hold a QPointer, so one that runs after the view is
 * gone does nothing.
 */
#include "VeskaDock/settings/SettingsView.h"

#include <QButtonGroup>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/settings/AboutPane.h"
#include "VeskaDock/settings/DisplayArrangement.h"
#include "VeskaDock/settings/DocksPane.h"
#include "VeskaDock/settings/GeneralPane.h"
#include "VeskaDock/settings/ItemSettingsSheet.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/settings/ShellWindowLayout.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

// Icon theme names for QIcon::fromTheme. A theme without the icon gives an empty one, and the tab
// still has its title.
const char* symbolOf(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::docks: return "preferences-desktop";
        case SettingsPane::general: return "preferences-system";
        case SettingsPane::about: return "help-about";
    }
    return "preferences-desktop";
}

// The page of a pane: the pane inset on every side, as tall as it needs. It tells when
// its layout is asked again: a block shown, a line that appeared, a row that wraps.
class Page final : public QWidget {
public:
    Page(SettingsPane pane, QWidget* content, std::function<void()> changed)
        : pane_(pane), changed_(std::move(changed)) {
        setObjectName(QStringLiteral("settingsPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(SettingsView::leadingInset, SettingsView::topInset, SettingsView::leadingInset,
                                   SettingsView::bottomInset);
        layout->addWidget(content);
        // Takes up the spare height, so a pane shorter than the viewport stays at the top instead
        // of being stretched.
        layout->addStretch(1);
    }
    SettingsPane pane() const { return pane_; }

protected:
    // The callback runs after the base class has handled the event. The one showPane passes only
    // posts a measurement, so the page is not measured from inside its own layout event.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && changed_) changed_();
        return handled;
    }

private:
    SettingsPane pane_;
    std::function<void()> changed_;
};

}  // namespace

// The environment and the selection are kept by reference, so both must outlive the view. The
// layout is held by a QPointer and may go earlier; the view then acts as if it had none.
SettingsView::SettingsView(const SettingsEnvironment& environment, SettingsSelection& selection,
                           ShellWindowLayout* layout, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      selection_(selection),
      layout_(layout),
      wallpapers_(std::make_unique<WallpaperCache>(environment.pictures, environment.pictureQueue)),
      toolbar_(new QToolBar),
      tabs_(new QButtonGroup(this)),
      scroll_(new QScrollArea) {
    setObjectName(QStringLiteral("settingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_->setObjectName(QStringLiteral("WharflineSettings"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(20, 20));
    // Expanding spacers before and after the tabs share the free width and keep the tabs centred.
    auto* leading = new QWidget;
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(leading);
    tabs_->setExclusive(true);
    for (const SettingsPane pane : allSettingsPanes) {
        auto* tab = new QToolButton;
        // The object name uses the untranslated title, so it stays the same in every language.
        tab->setObjectName(QStringLiteral("tab-") +
                           QString::fromUtf8(paneTitle(pane).data(), int(paneTitle(pane).size())));
        tab->setText(QString::fromStdString(L(paneTitle(pane))));
        tab->setIcon(QIcon::fromTheme(QString::fromLatin1(symbolOf(pane))));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setMinimumSize(64, 44);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The pane's enum value is the button's id, by which tab() and showPane() find it again.
        tabs_->addButton(tab, int(pane));
        toolbar_->addWidget(tab);
        // A click only changes the selection; paneChanged then builds the page. Unlike toggled,
        // clicked is not emitted by setChecked, so checking the button in showPane does not come
        // back here.
        connect(tab, &QToolButton::clicked, this, [this, pane] { selection_.select(pane); });
    }
    auto* trailing = new QWidget;
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(trailing);
    column->addWidget(toolbar_);
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(scroll_, 1);

    connect(&selection_, &SettingsSelection::paneChanged, this, [this](SettingsPane pane) { showPane(pane); });
    SettingsRequestState& requests = environment_.store.settingsRequests();
    connect(&requests, &SettingsRequestState::managerPageRequestChanged, this,
            [this](const std::int64_t&) { managerRequested(); });
    connect(&requests, &SettingsRequestState::requestedEditorChanged, this,
            [this](const std::optional<ItemEditorRequest>&) {
                // Posted, so no sheet is opened or closed inside the store's notification.
                // presentEditor reads the request standing at that later time, so of several quick
                // changes the last one counts.
                environment_.scheduler.post("settings.editor", [self = QPointer<SettingsView>(this)] {
                    if (self) self->presentEditor();
                });
            });
    connect(&environment_.store, &DockStore::configChanged, this,
            [this](const zavorovu::AppConfig&) { scheduleRefresh(); });
    // What the map and the Docks pane say of a Dock kept off the screen.
    connect(&environment_.store, &DockStore::hiddenDocksChanged, this,
            [this](const DockStore::DockIDSet&) { scheduleRefresh(); });
    connect(&environment_.store, &DockStore::globallyHiddenChanged, this, [this](const bool&) { scheduleRefresh(); });
    connect(&environment_.store, &DockStore::focusVisibilityOverridesChanged, this,
            [this](const DockStore::FocusVisibilityOverrides&) { scheduleRefresh(); });
    connect(&environment_.store, &DockStore::focusSelectionChanged, this,
            [this](const std::optional<zavorovu::FocusDockSelection>&) { scheduleRefresh(); });
    connect(&environment_.displays, &DisplayService::displaysChanged, this,
            [this](const std::vector<DisplayInfo>&) { scheduleRefresh(); });
    if (environment_.permissions)
        connect(environment_.permissions, &PermissionService::accessibilityChanged, this,
                [this](const bool&) { scheduleRefresh(); });
    if (layout_)
        connect(layout_, &ShellWindowLayout::contentLimitChanged, this, [this](const std::optional<Size>&) {
            // measure reads the limit from the layout again, so the value the signal carries is
            // not needed.
            environment_.scheduler.post("settings.limit", [self = QPointer<SettingsView>(this)] {
                if (self) self->measure();
            });
        });
    // paneChanged tells only of later changes, so the pane already selected has to be shown here.
    showPane(selection_.pane());
    // The request that made the window (a Dock's "Manage This Dock…") came before the view.
    if (environment_.store.settingsRequests().managerPageRequest() > 0) managerRequested();
    if (environment_.store.settingsRequests().requestedEditor()) presentEditor();
}

// Defined here because the unique_ptr needs the complete WallpaperCache to delete it, and the
// header only declares that class.
SettingsView::~SettingsView() = default;

QToolButton* SettingsView::tab(SettingsPane pane) const { return qobject_cast<QToolButton*>(tabs_->button(int(pane))); }

ItemSettingsSheet* SettingsView::sheet() const { return sheet_.data(); }

// Looked up in the current page, so it is null while another pane is shown. The refresh relies on
// this to update only the pane that exists.
DocksPane* SettingsView::docksPane() const { return page_ ? page_->findChild<DocksPane*>() : nullptr; }

GeneralPane* SettingsView::generalPane() const { return page_ ? page_->findChild<GeneralPane*>() : nullptr; }

// Each call builds a new pane, so state held in the old pane's widgets is lost on a change of tab.
// The chosen display survives because this view keeps it.
void SettingsView::showPane(SettingsPane pane) {
    // The selection can also change without a click, so the button is checked here. The exclusive
    // group unchecks the former one before the loop below sets the weights.
    if (QAbstractButton* button = tabs_->button(int(pane))) button->setChecked(true);
    for (QAbstractButton* button : tabs_->buttons()) {
        QFont font = button->font();
        font.setWeight(button->isChecked() ? QFont::Medium : QFont::Normal);
        button->setFont(font);
    }
    QWidget* content = nullptr;
    switch (pane) {
        case SettingsPane::docks: {
            // The pane reads and writes the chosen display through these two callbacks. A write
            // posts the refresh rather than running it, as the call may come from a widget that
            // the refresh would update.
            auto* docks = new DocksPane(
                environment_, *wallpapers_, [this] { return selectedDisplay_; },
                [this](std::optional<std::string> display) {
                    selectedDisplay_ = std::move(display);
                    scheduleRefresh();
                });
            content = docks;
            break;
        }
        case SettingsPane::general: content = new GeneralPane(environment_); break;
        case SettingsPane::about: content = new AboutPane(environment_); break;
    }
    // A new pane replaces the page as a whole.
    auto* page = new Page(pane, content, [this] { scheduleMeasure(); });
    // takeWidget gives ownership back, so the old page is deleted here along with its pane. On the
    // first call there is none, and deleting null does nothing. setWidget then makes the scroll
    // area the owner of the new page.
    delete scroll_->takeWidget();
    scroll_->setWidget(page);
    page_ = page;
    measure();
}

void SettingsView::scheduleRefresh() {
    // One posted refresh serves every change that arrives before it runs: three signals in a row
    // lead to a single refresh.
    if (refreshPending_) return;
    refreshPending_ = true;
    environment_.scheduler.post("settings.refresh", [self = QPointer<SettingsView>(this)] {
        if (!self) return;
        // Cleared before the panes refresh, so a change raised by the refresh itself posts another
        // one instead of being dropped.
        self->refreshPending_ = false;
        if (DocksPane* docks = self->docksPane()) docks->refresh();
        if (GeneralPane* general = self->generalPane()) general->refresh();
        self->measure();
    });
}

void SettingsView::scheduleMeasure() {
    if (measurePending_) return;
    measurePending_ = true;
    environment_.scheduler.post("settings.measure", [self = QPointer<SettingsView>(this)] {
        if (!self) return;
        // Cleared first, so a layout request caused by this measurement can post the next one.
        self->measurePending_ = false;
        self->measure();
    });
}

std::optional<ShellSizing::SizedPane> SettingsView::fittedPage() const {
    return ShellSizing::fittedPage(layout_ ? layout_->contentLimit() : std::nullopt, heights_, selection_.pane());
}

void SettingsView::measure() {
    const std::optional<Size> limit = layout_ ? layout_->contentLimit() : std::nullopt;
    const int width = int(ShellSizing::pageWidthFor(limit));
    // The width is fixed before the height is taken, because wrapping rows are taller when
    // narrower. A limit 600 wide gives 600; one 900 wide gives the full page width of 680.
    setFixedWidth(width);
    if (!page_) return;
    page_->adjustSize();
    QLayout* pageLayout = page_->layout();
    // Applies pending layout changes now, so the sizes read next are not those from before a row
    // was shown or hidden.
    pageLayout->activate();
    // The size hint alone would miss the extra lines of wrapped text, so a layout whose height
    // depends on its width is asked for the height at this width.
    const int height =
        pageLayout->hasHeightForWidth() ? pageLayout->totalHeightForWidth(width) : pageLayout->totalSizeHint().height();
    if (!limit) {
        // Without a limit the page is shown whole and never measured.
        scroll_->setMinimumHeight(height);
        // Lifts the maximum that setFixedHeight left behind if an earlier measurement had a limit.
        scroll_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const SettingsPane pane = static_cast<const Page*>(page_.data())->pane();
    // The full height is recorded and the cap applied afterwards. With a limit 560 high, a page of
    // 700 is stored as 700 and scrolls within 560, while a page of 400 gets just 400.
    heights_[pane] = height;
    scroll_->setFixedHeight(int(std::min(limit->height, double(height))));
    const std::optional<ShellSizing::SizedPane> fitted = fittedPage();
    // An unchanged size ends here, so repeated layout requests do not ask for the same resize
    // again. The new size is stored before fit, so a measurement brought about by the resize also
    // stops here.
    if (fitted != lastFitted_) {
        lastFitted_ = fitted;
        fit(fitted);
    }
}

void SettingsView::fit(const std::optional<ShellSizing::SizedPane>& page) {
    if (!page) return;
    // Takes the pane fitted before, which the decision needs, and records the new one even when no
    // resize follows.
    const std::optional<SettingsPane> last = std::exchange(lastFittedPane_, page->pane);
    // The callback is optional, and calling an empty std::function throws, so its presence is
    // tested first; without it, motion is not reduced.
    const bool reduceMotion = environment_.reduceMotion && environment_.reduceMotion();
    const ShellSizing::FitDecision decision = ShellSizing::fitting(
        last, *page, layout_ != nullptr, layout_ && layout_->resizeTarget().has_value(), reduceMotion);
    // fitting never asks for a resize without a layout, so layout_ is not null below this line.
    if (!decision.resize) return;
    layout_->setContentSize(page->size);
    layout_->resize(false, decision.animated);
}

// select builds the Docks pane before the display is chosen, or builds nothing when that pane is
// already shown. The refresh at the end brings the chosen display to the pane in both cases.
void SettingsView::managerRequested() {
    selection_.select(SettingsPane::docks);
    // With no Dock selected, or one without displays, the display chosen earlier stays.
    if (const std::optional<zavorovu::DockConfig> dock = environment_.store.selected();
        dock && !dock->displayIDs.empty())
        selectedDisplay_ = dock->displayIDs.front();
    scheduleRefresh();
}

// Brings the sheet in line with the store's request: the same request leaves an open sheet alone,
// another one replaces it, and none closes it.
void SettingsView::presentEditor() {
    DockStore& store = environment_.store;
    const std::optional<ItemEditorRequest>& request = store.settingsRequests().requestedEditor();
    if (sheet_ && (!request || sheet_->request() != *request)) {
        ItemSettingsSheet* old = sheet_.data();
        // Cleared before close(), which can emit finished. The handler would otherwise take this
        // sheet for the current one and erase the request that is about to be shown.
        sheet_ = nullptr;
        old->close();
        old->deleteLater();
    }
    if (!request || sheet_) return;
    const std::optional<Size> limit = layout_ ? layout_->sheetLimit() : std::nullopt;
    auto* sheet =
        new ItemSettingsSheet({store, environment_.displayName, environment_.homeFolder}, *request, limit, window());
    sheet_ = sheet;
    // However the sheet goes, the request goes with it.
    connect(sheet, &QDialog::finished, this, [this, sheet](int) {
        // A sheet that presentEditor has put aside is no longer current. It must not touch the
        // request, which may already belong to its successor.
        if (sheet_ != sheet) return;
        // Cleared before the request is, so the presentEditor call posted by that change finds
        // neither a sheet nor a request and returns.
        sheet_ = nullptr;
        sheet->deleteLater();
        environment_.store.settingsRequests().setRequestedEditor(std::nullopt);
    });
    sheet->show();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt polishes widgets before they are first shown, which can change fonts and size hints, so
    // sizes taken in the constructor may no longer hold.
    measure();
}

}  // namespace veskadock
