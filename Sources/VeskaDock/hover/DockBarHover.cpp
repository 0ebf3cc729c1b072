/*
 * Magnifies a Dock's strip under the pointer and keeps the name labels beside its icons. The
 * tracker turns screen points into offsets along the strip, the controller turns an offset into a
 * pose, and the pose goes to the bar's view, after which the label anchors are read again. New
 * strip input enters through configured, which feeds the controller and refreshes the tracker;
 * quiet_ holds back geometryChanged meanwhile. The bar may close before this object goes:
 * barClosed clears bar_, and the methods that need the bar then do nothing or answer empty.
 */
#include "VeskaDock/hover/DockBarHover.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "VeskaDock/hover/DockHoverGrip.h"
#include "VeskaDock/hover/DockIconResizing.h"
#include "VeskaDock/hover/DockNameLabel.h"
#include "VeskaDock/hover/DockPointerContext.h"
#include "VeskaDock/hover/HoverGripView.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "VeskaDock/strip/StripWiring.h"
#include "ZavoRovu/model/ItemKind.h"

namespace veskadock {

using zavorovu::Point;
using zavorovu::Rect;

namespace {

DockAnimationClock::Environment clockEnvironment(const DockBarServices& bars, const DockHoverServices& services) {
    DockAnimationClock::Environment environment;
    environment.frameClock = bars.frameClock;
    environment.displays = &services.displays;
    environment.scheduler = &bars.scheduler;
    environment.backgroundTest = bars.backgroundTest;
    environment.trace = services.trace;
    return environment;
}

}  // namespace

// services_ has to be initialised before clock_ and names_, which are built from it. The callbacks
// of the tracker and the controller are set before the first configured(), because that already
// refreshes the tracker.
DockBarHover::DockBarHover(DockHoverServices services, DockBarContent& bar)
    : services_(std::move(services)),
      bar_(&bar),
      clock_(clockEnvironment(bar.services(), services_)),
      controller_([scheduler = &bar.services().scheduler] { return scheduler->uptime(); }, clock_),
      tracker_(bar.services().scheduler),
      names_(nameEnvironment(bar)),
      anchors_(bar.services().scheduler, names_, [this] { return nameScene(); }) {
    clock_.bind(&bar.panel().window());
    controller_.dismissNames = [this] { names_.dismissAll(); };
    names_.reduceMotion =
        bar.view().strip() && bar.view().strip()->model().input() && bar.view().strip()->model().input()->reduceMotion;
    names_.refreshAnchors = [this] { anchors_.refresh(); };
    bar.view().hopsChanged = [this] { anchors_.refresh(); };
    bar.setHover(this);
    // Silent while quiet_ is set, so a change that comes out of the panel's own layout is not
    // reported back to it.
    controller_.geometryChanged = [this] {
        if (!quiet_ && geometryChanged) geometryChanged();
    };
    controller_.invertMagnificationChanged = [this](bool) { configured(); };
    tracker_.moved = [this](std::optional<double> offset) {
        if (!bar_) return;
        // The bar's motion gets the real offset even during an icon-size drag; just the controller
        // is told that the pointer is away.
        if (BarMotionWiring* motion = bar_->motion()) motion->setPointer(offset);
        // The icon-size drag holds the pose its preview is drawn from.
        controller_.move(resizingHere() ? std::nullopt : offset);
        anchors_.refresh();
    };
    tracker_.modifiersChanged = [this](bool inverted) { controller_.setInvertMagnification(inverted); };
    tracker_.region = [this](Point point) { return region(point); };
    tracker_.enabled = [this] { return tracking(); };
    tracker_.backingScale = [this] { return bar_ ? bar_->preferredBackingScale().value_or(1.0) : 1.0; };
    const DockBarServices& bars = bar.services();
    // Without a mouse source both stay unset. A window that lets mouse events through holds no
    // pointer, even when the point lies over its strip.
    if (bars.mouseLocation) {
        tracker_.knownPointer = [location = bars.mouseLocation]() -> std::optional<Point> { return location(); };
        tracker_.holdsPointer = [this](Point point) {
            return bar_ && !bar_->panel().window().ignoresMouseEvents() && bar_->containsHoverInput(point);
        };
    }
    if (platform::PointerInput* pointer = services_.pointer; pointer && !bars.backgroundTest) {
        tracker_.askPointer = [pointer] { pointer->queryLocation(); };
        tracker_.installMonitor = [pointer](DockPointerTracker& tracker) {
            using platform::PointerEventType;
            const platform::PointerEventMask mask = PointerEventType::mouseMoved | PointerEventType::leftMouseDragged |
                                                    PointerEventType::rightMouseDragged |
                                                    PointerEventType::flagsChanged;
            // The monitor keeps a reference to the tracker, so it has to be removed before the
            // tracker goes. From a modifier event only the flags are used, from the others only
            // the location.
            return pointer->addGlobalMonitor(mask, [&tracker](const platform::PointerEvent& event) {
                if (event.type == PointerEventType::flagsChanged)
                    tracker.trackModifiers(event.modifiers);
                else
                    tracker.observe(event.location);
            });
        };
    }
    PanelWindow& window = bar.panel().window();
    // A pointer at rest gets a new offset when the window moves: with the pointer at x 700 and the
    // strip's centre going from 640 to 660, the offset falls from 60 to 40 without a mouse event.
    windowWatch_.emplace_back(window.addMoveObserver([this] { tracker_.refresh(); }));
    windowWatch_.emplace_back(window.addScreenObserver([this] { tracker_.refresh(); }));
    configured();
    controller_.attach(this);
    wireResize();
}

// Callbacks in the view hold this object's address, so they go first, while the bar is still
// known. The window observers and the tracker stop before the labels, the controller and the
// clock, so no late event drives something already closed.
DockBarHover::~DockBarHover() {
    if (bar_) {
        DockBarView& view = bar_->view();
        view.resizeBegan = nullptr;
        view.resizeMoved = nullptr;
        view.resizeEnded = nullptr;
        view.hopsChanged = nullptr;
    }
    windowWatch_.clear();
    tracker_.close();
    anchors_.close();
    names_.close();
    controller_.detach(this);
    clock_.bind(nullptr);
    if (bar_) bar_->setHover(nullptr);
}

// Extends the parts the bar makes for itself: the hover is added, and the grip is wrapped in one
// that takes over the bar's own. Content that is not a DockBarContent keeps the plain parts.
DockEntryParts DockBarHover::makeParts(const DockBarServices& bars, const DockHoverServices& services,
                                       const std::string& key, DockPanel& panel, PanelState& state) {
    DockEntryParts parts = DockBarContent::makeParts(bars, key, panel, state);
    auto* bar = dynamic_cast<DockBarContent*>(parts.content.get());
    if (!bar) return parts;
    parts.hover = std::make_unique<DockBarHover>(services, *bar);
    // The bar's handle is the grip of a Dock at an edge or with its handle shown; the hover
    // grip is that of a floating Dock without one.
    DockStore* store = &bars.store;
    platform::PointerInput* pointer = services.pointer;
    DockHoverGrip::Environment grip{bars.scheduler, panel,   bar->displayID(),    nullptr, nullptr, nullptr,
                                    nullptr,        nullptr, !bars.backgroundTest};
    // Read afresh on each call through a raw pointer: the panel's state has to outlive the grip.
    grip.owner = [owner = &state]() -> std::optional<HoverGripOwner> {
        HoverGripOwner read;
        read.presentationAllowed = owner->presentationAllowed;
        read.overviewActive = owner->overviewActive();
        read.panelVisible = owner->panelVisible();
        read.revealed = owner->revealed();
        read.desktopPointerBlocked = owner->desktopPointerBlocked();
        read.windowOccluded = owner->windowOccluded;
        read.editing = owner->editing();
        read.repositioning = owner->repositioning;
        read.popovers = owner->popoverCount();
        read.contextMenus = owner->contextMenuCount();
        read.expanded = owner->expanded();
        read.reduceMotion = owner->reduceMotion();
        read.restingFrame = owner->restingFrame;
        return read;
    };
    // Gives out a copy, so the grip holds no pointer into the store's config; none when the Dock
    // is gone.
    grip.dock = [store](const zavorovu::Uuid& id) -> std::optional<zavorovu::DockConfig> {
        const auto* dock = findDock(store->config(), id);
        return dock ? std::optional(*dock) : std::nullopt;
    };
    grip.displayAllowed = [store](const zavorovu::DockConfig& dock) { return store->displayAllowed(dock); };
    grip.pointer = [pointer] { return pointer ? pointer->location() : Point{}; };
    if (services.gripWindow)
        grip.makePanel = [window = services.gripWindow, bar,
                          displays = &services.displays](HoverGripTile::Callbacks callbacks) {
            return HoverGripView::makePanel(window(), *bar, *displays, std::move(callbacks));
        };
    parts.grip = std::make_unique<DockHoverGrip>(std::move(grip), std::move(parts.grip));
    return parts;
}

// bar_ is cleared last, as the view is still needed at the top. The destructor later closes the
// same members again, so their close has to bear a second call.
void DockBarHover::barClosed() {
    if (bar_) bar_->view().hopsChanged = nullptr;
    windowWatch_.clear();
    tracker_.close();
    anchors_.close();
    names_.close();
    controller_.detach(this);
    clock_.stop();
    clock_.bind(nullptr);
    bar_ = nullptr;
}

DockHoverPose DockBarHover::pose() const {
    if (!bar_) return {};
    const zavorovu::MagnifiedStrip& pose = controller_.pose();
    DockHoverPose result;
    result.length = pose.length;
    result.restingLength = controller_.restingLength();
    result.crossSize = pose.crossSize;
    result.iconSize = bar_->view().fit().style.iconSize;
    result.offset = pose.offset;
    return result;
}

bool DockBarHover::retainsEnvelope() const { return bar_ && controller_.keepsNativeCanvas(); }

void DockBarHover::reset() {
    if (!bar_) return;
    // The coordinator asks while it lays the panel out: it takes the frame itself.
    quiet_ = true;
    controller_.reset();
    quiet_ = false;
}

namespace {

// The owner of the hold a quitting icon's departure puts on the pose.
const zavorovu::Uuid departureOwner = *zavorovu::Uuid::parse("3F0C4E2A-9B1D-4C57-8E36-D2A5B7C91F04");

// The owner of the hold a panel's context menu puts on the pose: the menu's token in the
// low bytes, beside a prefix no other holder uses.
zavorovu::Uuid menuOwner(std::uint64_t menu) {
    zavorovu::Uuid::Bytes bytes{0x6D, 0x65, 0x6E, 0x75, 0x2D, 0x68, 0x6F, 0x6C};
    // Writes the token with its lowest byte last: menu 0x0102 puts 0x02 in bytes[15] and 0x01 in
    // bytes[14], and the other six of these eight bytes become 0. Different tokens therefore give
    // different owners, and the same token gives the same owner again.
    for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(menu >> (8 * i));
    return zavorovu::Uuid(bytes);
}

}  // namespace

// Each menu holds the pose under its own owner, so releaseMenu must get the same token.
void DockBarHover::holdForMenu(std::uint64_t menu) {
    if (bar_) controller_.beginContextMenu(menuOwner(menu));
}

void DockBarHover::releaseMenu(std::uint64_t menu, bool resume) { controller_.endContextMenu(menuOwner(menu), resume); }

void DockBarHover::refreshPointer() {
    // A menu over the Dock let go of the pointer while it was open: where it is now counts.
    const auto& location = bar_ ? bar_->services().mouseLocation : nullptr;
    // A point already tracked is simply judged again; the mouse is asked only when none is known.
    // Without a bar, location is an empty function.
    if (tracker_.lastScreenPoint() || !location) return tracker_.refresh();
    const platform::ModifierFlags modifiers =
        services_.pointer ? services_.pointer->modifiers() : platform::ModifierFlags{};
    tracker_.trackScreenPoint(location(), modifiers);
}

// A departure uses the controller's text-selection hold under one fixed owner. Overlapping
// departures share that owner, so the controller cannot tell them apart.
void DockBarHover::holdForDeparture(bool held) { controller_.setTextSelecting(departureOwner, held); }

void DockBarHover::settleAfterDeparture(bool snapNext) {
    if (snapNext) controller_.settlesNextConfiguration = true;
    controller_.settle();
}

// Does nothing until the strip has its input; the strip itself is taken to exist as long as the
// view is not closed. The axis goes to the tracker before the refresh at the end, which would
// otherwise measure along the old one.
void DockBarHover::configured() {
    if (!bar_ || bar_->view().closed()) return;
    const DockStripInput* input = bar_->view().strip()->model().input();
    if (!input) return;
    tracker_.setVertical(bar_->view().vertical());
    quiet_ = true;
    controller_.configure(magnificationInputs(*input, controller_.invertMagnification()), input->reduceMotion);
    quiet_ = false;
    // The strip may have moved under a resting pointer.
    tracker_.refresh();
}

bool DockBarHover::tracking() const {
    // A departure holds the pose through the controller: the pointer stays known.
    return bar_ && !bar_->view().closed() && bar_->trackingEnabled();
}

// Asked by Dock id, so the panels of one Dock on several displays ask about the same drag.
bool DockBarHover::resizingHere() const {
    return bar_ && services_.resizing && services_.resizing->running(bar_->dockID());
}

void DockBarHover::pointerMoved(std::optional<Point> point) {
    if (!bar_ || bar_->view().closed()) return;
    // While a departing icon's poses are drawn the controller holds the pose and only
    // takes note of the pointer.
    if (!point) return tracker_.left();
    const platform::ModifierFlags modifiers =
        services_.pointer ? services_.pointer->modifiers() : platform::ModifierFlags{};
    tracker_.track(*point, modifiers);
}

// Gives the point's offset along the strip from the strip's centre at rest, or none when the point
// does not count as on the strip. In a horizontal Dock with its centre at 700, a point at 730
// gives 30, whatever the pose; a vertical one counts downwards, so a centre of 540 and a point at
// y 500 give 40. Measured from the drawn centre instead, each pose would shift the offset that the
// next pose is made from.
std::optional<double> DockBarHover::region(Point point) const {
    if (!bar_) return std::nullopt;
    const DockBarView& view = bar_->view();
    const auto center = view.restingStripCenter();
    const auto presented = view.presentedStripScreenFrame();
    if (!center || !presented || !view.panel()) return std::nullopt;
    const zavorovu::MagnifiedStrip& pose = controller_.pose();
    const zavorovu::DockStyle& style = view.fit().style;
    DockPointerContext context;
    // Offsets are measured from the resting strip's centre, which the pose's offset moves.
    Rect strip = *presented;
    // Rebuilds the strip's place along its axis from the current pose: centre 700, offset 10 and
    // width 400 give x = 700 + 10 - 200 = 510. The vertical case subtracts the offset, as screen y
    // grows upwards.
    if (view.vertical())
        strip.y = *center - pose.offset - strip.h / 2;
    else
        strip.x = *center + pose.offset - strip.w / 2;
    context.strip = strip;
    context.plate = view.plateScreenFrame();
    context.bounds = view.panel()->view;
    // The strip counts as at least as thick as an icon with its padding and one point more:
    // thickness 56, icon size 48 and padding 6 give max(56, 61) = 61.
    const double crossSize = std::max(style.thickness, style.iconSize + 2 * style.padding + 1);
    std::optional<Rect> screen;
    if (view.inputs().screen) screen = view.inputs().screen->frame;
    if (!context.position(point, view.vertical(), view.edge(), crossSize, pose, style.iconSize, screen))
        return std::nullopt;
    // The same offset, measured from the resting centre itself.
    return view.vertical() ? *center - point.y : point.x - *center;
}

void DockBarHover::prepareHoverPose(const zavorovu::MagnifiedStrip& pose) {
    if (bar_) bar_->view().prepareHoverPose(pose);
}

void DockBarHover::presentHoverPose() {
    if (!bar_) return;
    // The view goes first, because the labels take the icons' places from the strip as presented.
    bar_->view().presentHoverPose();
    anchors_.refresh();
    // Beside the magnified icons the window lets the pointer through, judged where the
    // pointer was tracked; a pose eased after a leave leaves the window's input alone, or
    // the window would stop hearing of the pointer's return.
    DockPanel& panel = bar_->panel();
    if (const auto& tracked = tracker_.lastScreenPoint(); tracked && panel.hoverEnvelope())
        panel.updateHoverInput(*tracked);
}

nlohmann::json DockBarHover::presentationDiagnostics() const {
    nlohmann::json diagnostics = nlohmann::json::object();
    if (bar_)
        for (const auto& [key, value] : bar_->presentationDiagnostics()) diagnostics[key] = value;
    return diagnostics;
}

void DockBarHover::closeNames() { names_.close(); }

// An empty source gives the tracker's own point its role in nameScene back. The names and the
// scene must share one source, so both are set before the refresh reads it.
void DockBarHover::setPointerSource(std::function<Point()> source) {
    pointerSource_ = std::move(source);
    names_.pointerLocation = pointerSource_;
    anchors_.refresh();
}

// Runs while the constructor is still initialising names_, so it reads only services_ and the bar
// passed in; bar_ is read when a callback runs.
DockNameCoordinator::Environment DockBarHover::nameEnvironment(const DockBarContent& bar) const {
    const DockBarServices& bars = bar.services();
    DockNameCoordinator::Environment environment;
    environment.scheduler = &bars.scheduler;
    environment.now = [scheduler = &bars.scheduler] { return scheduler->uptime(); };
    environment.previews = services_.previews;
    // Headless runs never make the label's window.
    if (bars.backgroundTest) return environment;
    environment.text = DockNameLabel::text();
    environment.makePanel = [displays = &services_.displays, appearance = &bars.appearance] {
        return std::make_unique<DockNameLabel>(*displays, *appearance);
    };
    environment.windowEligible = [this](std::uintptr_t) {
        if (!bar_) return false;
        const PanelWindow& window = bar_->panel().window();
        if (!window.isVisible() || window.ignoresMouseEvents()) return false;
        // A Dock of one desktop shows no label while another desktop is current.
        const auto* panel = dynamic_cast<const QtPanelWindow*>(&window);
        // The desktop test hides a label only on a definite no: with no service, no native window
        // or no answer, the label may show.
        if (!services_.onCurrentSpace || !panel || !panel->nativeWindow()) return true;
        return services_.onCurrentSpace(panel->nativeWindow()).value_or(true);
    };
    return environment;
}

// Builds a snapshot for the label code, with one anchor for each cell. A closed or untracked bar
// gives no scene at all, while a missing pointer still gives the anchors, with none picked by the
// rect test at the end.
std::optional<DockHoverNames::Scene> DockBarHover::nameScene() const {
    if (!bar_ || bar_->view().closed() || !tracking()) return std::nullopt;
    const DockBarView& view = bar_->view();
    const DockStripView* strip = view.strip();
    if (!strip) return std::nullopt;
    const StripModel& model = strip->model();
    DockHoverNames::Scene scene;
    scene.window = reinterpret_cast<std::uintptr_t>(&bar_->panel().window());
    scene.parent = &bar_->panel();
    scene.edge = view.edge();
    if (view.inputs().screen) scene.screen = view.inputs().screen->visibleFrame;
    scene.scale = bar_->preferredBackingScale().value_or(1.0);
    // The pointer as the Dock knows it: from outside for a desktop Dock, else the last one
    // tracked while it is over the strip; none while a menu or a selection holds the pose,
    // or while a menu of another Dock is open.
    std::optional<Point> pointer;
    if (pointerSource_)
        pointer = pointerSource_();
    else if (controller_.pointer())
        pointer = tracker_.lastScreenPoint();
    if (controller_.holds() || resizingHere() || (services_.menuOpen && services_.menuOpen())) pointer.reset();
    const std::optional<NameDecision> decision = model.nameDecision(pointer);
    const auto& stripToScreen = model.hooks().stripToScreen;
    // A rect that cannot be mapped begins at NaN. Comparisons such as >= are false for NaN, so the
    // rect test below would not pick such an icon.
    const auto toScreen = [&stripToScreen](const ViewRect& local) {
        const auto screen = stripToScreen ? stripToScreen(local) : std::nullopt;
        return screen.value_or(Rect{std::nan(""), 0, 0, 0});
    };
    // Owner keys are the Dock's id, a slash and the entry's id, such as D/e1. reaches and artwork
    // rebuild the same text to find the cell, so the form has to match in all three places.
    const std::string dock = model.input() ? model.input()->dock.id.text() : std::string();
    // Asked again later, while the previews of one of these icons are open: the strip may be gone.
    scene.reaches = [strip = QPointer<DockStripView>(bar_->view().strip()), dock](
                        const std::string& owner, Point point) {
        if (!strip) return false;
        const StripCellPtr cell = strip->model().reachedCell(point);
        return cell && owner == dock + "/" + cell->entry.id;
    };
    scene.artwork = [strip = QPointer<DockStripView>(bar_->view().strip()), dock](const std::string& owner) {
        if (strip)
            for (const StripCellPtr& cell : strip->model().cells())
                if (owner == dock + "/" + cell->entry.id)
                    if (const StripVisuals::FaceImage* face = StripVisuals::faceImage(*cell)) return face->whole();
        return QImage();
    };
    // The application behind each icon, which the previews show the windows of.
    const RuntimeService& runtime = bar_->services().runtime;
    const auto& cells = model.cells();
    // The index matters: decision->active runs in step with cells, so cell i reads entry i.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const StripCell& cell = *cells[i];
        DockHoverNames::Anchor anchor;
        anchor.owner = dock + "/" + cell.entry.id;
        const zavorovu::ItemKind kind = cell.entry.item.kind;
        // Spacers and dividers get an empty name, and an empty name switches the anchor off below.
        anchor.name = kind == zavorovu::ItemKind::spacer || kind == zavorovu::ItemKind::divider
                          ? std::string()
                          : CellPainter::presentedName(cell.entry.item, bar_->services().fileManagerName);
        // Dragging one entry switches off the anchors of the whole strip.
        anchor.enabled = !cell.hidden && !cell.closed && !anchor.name.empty() && !model.dragEntryID;
        if (!cell.entry.minimizedWindow)
            if (const auto shown =
                    runtime.presentedApplication(cell.entry.item, cell.entry.app, cell.entry.instanceBound))
                anchor.pid = shown->pid();
        // Where the strip's own hit test finds the icon as presented.
        anchor.icon = model.presentedScreenFrame
                          ? std::optional(StripCellGeometry::toScreen(*model.presentedScreenFrame, cell.presentedRect))
                          : cell.presentedAnchorFrame(toScreen);
        // A hopping icon rises by up to its hop: its label stands clear of the whole hop.
        BarMotionWiring* motion = bar_->motion();
        if (anchor.icon && motion && motion->bounces().hasOverlay(cell.entry.id) && model.poseGeometry()) {
            const double lift = BounceOverlays::height(model.poseGeometry()->iconSize);
            Rect& icon = *anchor.icon;
            // Grows the rect away from the Dock's edge while its near side stays put. With a lift
            // of 20, a bottom icon at y 10 and 48 high covers 10 to 78; at the top edge, one at y
            // 800 moves to 780 and becomes 68 high, still ending at 848. The cases that shift the
            // origin fall through to the one that adds the size.
            switch (scene.edge) {
                case zavorovu::Edge::top: icon.y -= lift; [[fallthrough]];
                case zavorovu::Edge::bottom:
                case zavorovu::Edge::floating: icon.h += lift; break;
                case zavorovu::Edge::right: icon.x -= lift; [[fallthrough]];
                case zavorovu::Edge::left: icon.w += lift; break;
            }
        }
        // The strip's own decision wins; the rect test serves only when there is none for this
        // cell. That test sees the rect already grown by the hop and leaves out its far edges, so
        // icons that touch cannot both match.
        if (decision && i < decision->active.size())
            anchor.active = decision->active[i];
        else if (pointer && anchor.icon)
            anchor.active = pointer->x >= anchor.icon->minX() && pointer->x < anchor.icon->maxX() &&
                            pointer->y >= anchor.icon->minY() && pointer->y < anchor.icon->maxY();
        scene.anchors.push_back(std::move(anchor));
    }
    return scene;
}

void DockBarHover::wireResize() {
    DockIconResizing* resizing = services_.resizing;
    if (!resizing || !bar_) return;
    DockBarView& view = bar_->view();
    // The facts are gathered at each press, because the config, the editing session and a drag
    // elsewhere may have changed since the wiring. A Dock no longer in the config leaves freshDock
    // and displayAllowed at their defaults.
    view.resizeBegan = [this, resizing](Point point, platform::ModifierFlags modifiers) {
        if (!bar_) return false;
        const DockStripInput* input = bar_->view().strip()->model().input();
        if (!input) return false;
        DockStore& store = bar_->services().store;
        StripWiring::ResizeFacts facts;
        facts.acceptsIconPointer = bar_->trackingEnabled();
        facts.resizeRunning = resizing->running();
        const auto& session = store.editing().dockEditSession();
        facts.arranging = session && session->dock == bar_->dockID();
        if (const auto* dock = findDock(store.config(), bar_->dockID())) {
            facts.freshDock = *dock;
            facts.displayAllowed = store.displayAllowed(*dock);
        }
        facts.shift = modifiers.contains(platform::Modifier::shift);
        const auto resize = StripWiring::beginResize(*input, point, facts);
        // The drag needs a yes from beginResize and one from the resizer. Only then is the pointer
        // taken from the controller; a refusal leaves the magnification as it was.
        if (!resize || !resizing->begin(*resize)) return false;
        controller_.move(std::nullopt);
        return true;
    };
    view.resizeMoved = [this, resizing](Point point, platform::ModifierFlags modifiers) {
        if (!bar_) return;
        resizing->update(point, modifiers.contains(platform::Modifier::option), bar_->services().scheduler.uptime());
    };
    // Captures the resizer alone, so an end is passed on even when bar_ is already cleared.
    view.resizeEnded = [resizing](bool committed) { resizing->end(committed); };
}

}  // namespace veskadock
