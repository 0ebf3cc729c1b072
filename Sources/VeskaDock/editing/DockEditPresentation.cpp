/*
 * Shows a small titled panel with one button beside a Dock, for a running editing session or as a
 * passing hint that the Dock is locked. DockEditingPart::sync reads the session from the store,
 * picks one panel of the edited Dock and hands its resting frame to DockEditPresentation, which
 * makes, moves or closes the window. The buttons only call back into the store; the session panel
 * goes when a later sync finds no session. shownSession_ and shownOn_ remember what is up, and
 * nothing shows before attach.
 */
#include "VeskaDock/editing/DockEditPresentation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "Platform/QtCoordinates.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::L;
using zavorovu::Rect;

namespace {

// The panel's window: a rounded dark plate with the two lines and the button.
class HudPanel final : public QWidget {
public:
    // The title and the button's action are fixed here: a later change of the Dock's name does not
    // reach a window already made.
    explicit HudPanel(const DockEditPresentation::Panel& panel) : editing_(panel.editing), finish_(panel.action) {
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        // The hint never takes the keyboard from the application the user works in.
        if (!editing_) flags |= Qt::WindowDoesNotAcceptFocus;
        setWindowFlags(flags);
        setAttribute(Qt::WA_TranslucentBackground);
        if (!editing_) {
            setAttribute(Qt::WA_ShowWithoutActivating);
            setAttribute(Qt::WA_X11DoNotAcceptFocus);
        }
        setWindowTitle(QString::fromStdString(panel.title));
        setFixedSize(int(DockEditPresentation::width), int(DockEditPresentation::height));
        auto* title = new QLabel(QString::fromStdString(panel.title), this);
        QFont titleFont = title->font();
        titleFont.setPointSizeF(13);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        // Tops are written as the height minus the distance from the bottom minus the label's own
        // height: the title begins at 64 - 35 - 18 = 11 and ends at 29, the line under it spans 34
        // to 54, and both stop at x = 212, 6 points before the button.
        title->setGeometry(14, 64 - 35 - 18, 198, 18);
        auto* detail = new QLabel(QString::fromStdString(panel.detail), this);
        QFont detailFont = detail->font();
        detailFont.setPointSizeF(11);
        detail->setFont(detailFont);
        detail->setGeometry(14, 64 - 10 - 20, 198, 20);
        for (QLabel* label : {title, detail}) {
            // Plain text, so a Dock name with markup characters in it is shown as typed.
            label->setTextFormat(Qt::PlainText);
            label->setStyleSheet(label == title ? "color: white;" : "color: rgba(255, 255, 255, 204);");
            // Truncated at the tail, as a label that does not fit is.
            label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight, label->width()));
        }
        auto* button = new QPushButton(QString::fromStdString(panel.button), this);
        button->setGeometry(218, 64 - 16 - 32, 70, 32);
        button->setFocusPolicy(editing_ ? Qt::StrongFocus : Qt::NoFocus);
        if (editing_) button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, this, [this] { run(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(plate, QColor(38, 38, 42, 235));
    }

    // Only an editing panel finishes by key, and only with none of Shift, Control, Alt and Meta
    // held. The keypad flag is left out of the mask, so the keypad's Enter counts as bare. Other
    // keys go on to QWidget.
    void keyPressEvent(QKeyEvent* event) override {
        const bool finishing =
            event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
        const auto held =
            event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (editing_ && finishing && !held) {
            run();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void run() {
        // The action may close this panel: run a copy.
        if (const auto action = finish_) action();
    }

    bool editing_;
    std::function<void()> finish_;
};

// Hides at once and leaves the deletion to the event loop. The pointer is empty afterwards, so a
// second call does nothing and the owner may put a new panel in it straight away.
void closePanel(std::unique_ptr<QWidget>& panel) {
    if (!panel) return;
    panel->hide();
    // It may be telling of the click that closes it.
    panel.release()->deleteLater();
}

}  // namespace

DockEditPresentation::DockEditPresentation(DockStore& store, platform::Scheduler& scheduler, Panels panels)
    : store_(store), scheduler_(scheduler), panels_(std::move(panels)) {}

DockEditPresentation::~DockEditPresentation() {
    *alive_ = false;
    close();
}

// Screen space has y growing upwards here, so a bottom or floating Dock gets the panel above it
// and a top one below. An anchor from x 400 to 1000 and y 8 to 78 on the bottom edge gives x = 700
// - 150 = 550 and y = 78 + 12 = 90. The result is then pushed inside the bounds: with a midX of
// 100, the x of -50 becomes 8 when the bounds begin at 0.
Rect DockEditPresentation::frame(const Rect& anchor, const Rect& bounds, Edge edge) {
    double x = anchor.midX() - width / 2, y = anchor.maxY() + gap;
    switch (edge) {
        case Edge::top: y = anchor.minY() - height - gap; break;
        case Edge::left:
            x = anchor.maxX() + gap;
            y = anchor.midY() - height / 2;
            break;
        case Edge::right:
            x = anchor.minX() - width - gap;
            y = anchor.midY() - height / 2;
            break;
        case Edge::bottom:
        case Edge::floating: break;
    }
    // With bounds too small, the lower limit wins.
    x = std::min(std::max(x, bounds.minX() + inset), std::max(bounds.minX() + inset, bounds.maxX() - width - inset));
    y = std::min(std::max(y, bounds.minY() + inset), std::max(bounds.minY() + inset, bounds.maxY() - height - inset));
    return {x, y, width, height};
}

void DockEditPresentation::sync(const std::optional<DockEditSession>& session, const std::string& name,
                                const Rect& anchor, const Rect& bounds, Edge edge) {
    if (!session) {
        closePanel(editPanel_);
        shownSession_.reset();
        return;
    }
    const Rect placed = frame(anchor, bounds, edge);
    if (shownSession_ == session->id) {
        // Moved along, not made key again.
        if (editPanel_ && panels_.place) panels_.place(*editPanel_, placed);
        return;
    }
    hintWork_.cancel();
    closePanel(hintPanel_);
    closePanel(editPanel_);
    // Recorded even when no panel can be made, so the next call with this session takes the short
    // path above.
    shownSession_ = session->id;
    if (!panels_.make) return;
    DockStore* store = &store_;
    const DockEditSession named = *session;
    // The action names its own session: an older panel never ends a newer one.
    editPanel_ = panels_.make(Panel{L("正在编辑 · ") + name, L("拖动排序 · Esc / Return 完成"), L("完成"), true,
                                    [store, named] { store->finishDockEditing(named); }},
                              placed);
}

// A second hint replaces the first and starts the time anew. The old timer has to be cancelled, or
// it would close the new panel early: a hint at 0 s and another at 2 s would leave the second up
// for only 1.5 s.
void DockEditPresentation::hint(const DockEditHint& hint, const Rect& anchor, const Rect& bounds, Edge edge) {
    hintWork_.cancel();
    closePanel(hintPanel_);
    if (!panels_.make) return;
    DockStore* store = &store_;
    const zavorovu::Uuid dock = hint.dock;
    hintPanel_ = panels_.make(Panel{L("Dock 内容已锁定"), L("右键选择“编辑 Dock”后添加项目"), L("编辑"), false,
                                    [store, dock] { store->beginDockEditing(dock, {}, false); }},
                              frame(anchor, bounds, edge));
    std::weak_ptr<bool> alive = alive_;
    hintWork_ = scheduler_.after(hintSeconds, "editing.hint-closes", [this, alive] {
        if (alive.lock() && *alive.lock()) closePanel(hintPanel_);
    });
}

void DockEditPresentation::close() {
    hintWork_.cancel();
    closePanel(editPanel_);
    closePanel(hintPanel_);
    // Forgotten too, so a later sync with the same session makes its panel again.
    shownSession_.reset();
}

DockEditPresentation::Panels DockEditPresentation::qtPanels(platform::Displays& displays) {
    Panels panels;
    // Both functions keep a reference to displays, which has to outlive them. The window is moved
    // before it is shown, so it does not appear elsewhere first; the top-left corner is enough, as
    // the size is fixed.
    panels.make = [&displays](const Panel& panel, const Rect& frame) -> std::unique_ptr<QWidget> {
        auto made = std::make_unique<HudPanel>(panel);
        made->move(platform::qtGlobalRect(platform::globalCoordinatesOf(displays), frame).topLeft());
        made->show();
        made->raise();
        // The editing panel holds the keyboard for its Return and Escape.
        if (panel.editing) made->activateWindow();
        return made;
    };
    panels.place = [&displays](QWidget& panel, const Rect& frame) {
        const QPoint at = platform::qtGlobalRect(platform::globalCoordinatesOf(displays), frame).topLeft();
        if (panel.pos() != at) panel.move(at);
        panel.raise();
    };
    return panels;
}

// ---- The coordinator's part ---------------------------------------------------------------

DockEditingPart::DockEditingPart(DockStore& store, platform::Scheduler& scheduler, DockEditPresentation::Panels panels)
    : store_(store), presentation_(store, scheduler, std::move(panels)) {
    // The connection has no receiver object, as this class is no QObject, so Qt cannot drop it
    // when the part goes: the destructor disconnects it.
    hintConnection_ = QObject::connect(&store.editing(), &DockEditState::dockEditHintChanged,
                                       [this](const std::optional<DockEditHint>& hint) {
                                           if (hint) showHint(*hint);
                                       });
}

DockEditingPart::~DockEditingPart() { QObject::disconnect(hintConnection_); }

void DockEditingPart::attach(DockCoordinator& coordinator) { coordinator_ = &coordinator; }

// Mission Control ends the session first, and the session is read again afterwards, so that case
// falls into the closing branch below.
void DockEditingPart::sync(const zavorovu::DesktopPresentation& presentation) {
    if (presentation.missionControl) {
        if (const auto& session = store_.editing().dockEditSession()) store_.finishDockEditing(*session);
    }
    // A copy, so it stays readable after finishDockEditing below.
    const auto session = store_.editing().dockEditSession();
    // A quiet session shows no panel and is left running.
    if (!session || session->quiet || !coordinator_) {
        presentation_.sync(std::nullopt, {}, {}, {}, Edge::bottom);
        shownOn_.clear();
        return;
    }
    // The edited Dock's panels that should show: the session's display first, then the
    // one under the pointer, then the first by display id.
    const DockCoordinator::Entry* chosen = nullptr;
    std::string chosenKey;
    const zavorovu::Point pointer =
        coordinator_->pointerLocation ? coordinator_->pointerLocation() : zavorovu::Point{-1e9, -1e9};
    // Ranks run from 0 to 2, so the first panel that qualifies beats the initial 4. With a session
    // on display B and the pointer over the panel on A, A ranks 1 and B ranks 0: B wins. Equal
    // ranks go to the smaller display id, whatever the order of the entries.
    int rank = 4;
    for (const auto& [key, entry] : coordinator_->entries()) {
        if (entry.dockID != session->dock || !coordinator_->shouldShow(key, presentation, false)) continue;
        const Rect resting = entry.state->restingFrame;
        const bool under = pointer.x >= resting.minX() && pointer.x < resting.maxX() && pointer.y >= resting.minY() &&
                           pointer.y < resting.maxY();
        const int here = !session->displayID.empty() && entry.displayID == session->displayID ? 0 : under ? 1 : 2;
        if (here < rank || (here == rank && chosen && entry.displayID < chosen->displayID)) {
            rank = here;
            chosen = &entry;
            chosenKey = key;
        }
    }
    const zavorovu::DockConfig* dock = findDock(store_.config(), session->dock);
    const DisplayInfo* display = nullptr;
    if (chosen)
        for (const DisplayInfo& each : coordinator_->displayService().displays())
            if (each.id == chosen->displayID) display = &each;
    if (!chosen || !dock || !display) {
        // An explicit session does not outlive the last visible panel of its Dock.
        store_.finishDockEditing(*session);
        presentation_.sync(std::nullopt, {}, {}, {}, Edge::bottom);
        shownOn_.clear();
        return;
    }
    // A placement of the Dock's own for this display overrides its general edge; frame needs the
    // edge the panel really stands on.
    Edge edge = dock->placement.edge;
    if (const auto own = dock->screenPlacements.find(chosen->displayID); own != dock->screenPlacements.end())
        edge = own->second.edge;
    presentation_.sync(session, dock->name, chosen->state->restingFrame, display->visibleFrame, edge);
    shownOn_ = chosenKey;
}

// The first panel of the Dock is taken unless one lies under the pointer, which ends the search.
// The window's frame is tested here, while the hint is placed beside the resting frame.
void DockEditingPart::showHint(const DockEditHint& hint) {
    if (!coordinator_ || coordinator_->presentationState().missionControl) return;
    const zavorovu::Point pointer =
        coordinator_->pointerLocation ? coordinator_->pointerLocation() : zavorovu::Point{-1e9, -1e9};
    const DockCoordinator::Entry* chosen = nullptr;
    std::string chosenKey;
    for (const auto& [key, entry] : coordinator_->entries()) {
        if (entry.dockID != hint.dock) continue;
        const Rect frame = entry.panel->window().frame();
        const bool under = pointer.x >= frame.minX() && pointer.x < frame.maxX() && pointer.y >= frame.minY() &&
                           pointer.y < frame.maxY();
        if (!chosen || under) {
            chosen = &entry;
            chosenKey = key;
        }
        if (under) break;
    }
    if (!chosen || !coordinator_->shouldShow(chosenKey, std::nullopt, true)) return;
    const zavorovu::DockConfig* dock = findDock(store_.config(), hint.dock);
    const DisplayInfo* display = nullptr;
    for (const DisplayInfo& each : coordinator_->displayService().displays())
        if (each.id == chosen->displayID) display = &each;
    if (!dock || !display) return;
    Edge edge = dock->placement.edge;
    if (const auto own = dock->screenPlacements.find(chosen->displayID); own != dock->screenPlacements.end())
        edge = own->second.edge;
    presentation_.hint(hint, chosen->state->restingFrame, display->visibleFrame, edge);
}

void DockEditingPart::close() {
    presentation_.close();
    shownOn_.clear();
}

void DockEditingPart::cancelDrops() { store_.cancelDockDropReads(); }

void DockEditingPart::cancelInvalidDrops() { store_.cancelInvalidDockDropReads(); }

// Takes the panel down only when the given Dock panel is the one it stands beside. The session
// itself stays in the store, and the next sync decides whether it ends or shows elsewhere.
void DockEditingPart::closeOn(const DockPanel& panel) {
    if (!coordinator_ || shownOn_.empty()) return;
    for (const auto& [key, entry] : coordinator_->entries())
        if (key == shownOn_ && entry.panel.get() == &panel) close();
}

}  // namespace veskadock
