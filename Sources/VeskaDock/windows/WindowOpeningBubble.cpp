/*
 * Turns feedback published by the store into a bubble beside a visible Dock. The source chosen at
 * construction decides which signal is followed; both paths close the present bubble and then meet
 * in showFeedback, which picks the Dock and hands its frame, display and edge to the presentation.
 * The presentation holds what is shown, and the queries about Dock, display and Space are answered
 * from it. Nothing is shown until attach has supplied the coordinator.
 */
#include "VeskaDock/windows/WindowOpeningBubble.h"

#include <QObject>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/WindowFeedbackState.h"
#include "VeskaDock/windows/WindowCreation.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

// presentation_ is built from services_ after the move, so services_ must stay declared before it
// in the class.
WindowOpeningBubble::WindowOpeningBubble(Services services)
    : services_(std::move(services)), presentation_(services_.presentation) {
    // The value current now is not shown: only what is published from here on.
    if (services_.source == Source::drops)
        subscription_ =
            QObject::connect(&services_.store.drops(), &DockDropState::dockApplicationDropFeedbackChanged,
                             [this](const std::optional<DockApplicationDropFeedback>& value) { dropPublished(value); });
    else
        subscription_ =
            QObject::connect(&services_.store.windowFeedback(), &WindowFeedbackState::windowOpeningFeedbackChanged,
                             [this](const std::optional<WindowOpeningFeedback>& value) { published(value); });
}

// The connected lambdas capture this and have no context object that would end the connection for
// them, so it has to be cut here.
WindowOpeningBubble::~WindowOpeningBubble() { QObject::disconnect(subscription_); }

void WindowOpeningBubble::attach(DockCoordinator& coordinator) { coordinator_ = &coordinator; }

// None while nothing is shown, because closing clears the origin. For feedback that came without
// an origin it is the display of the chosen Dock, filled in by showFeedback.
std::optional<std::string> WindowOpeningBubble::display() const {
    const auto& origin = presentation_.origin();
    return origin ? origin->display : std::nullopt;
}

// Asks for the display's Space anew on each call. A bubble whose request began on one Space gives
// false once that display shows another; without an origin or context there is nothing to compare,
// and the answer is true.
bool WindowOpeningBubble::onItsSpace() const {
    const auto& origin = presentation_.origin();
    if (!origin || !origin->context) return true;
    return services_.desktop.context(origin->context->display) == origin->context;
}

// Looked up on each call, since it depends on the coordinator's parts; null before attach or when
// that part does not exist.
DockFeedbackBubble* WindowOpeningBubble::other() const {
    if (!coordinator_) return nullptr;
    const auto& parts = coordinator_->parts();
    return (services_.source == Source::drops ? parts.windowOpeningBubble : parts.applicationDropBubble).get();
}

// A new failure closes the other bubble before it is known whether this one finds a Dock, whereas
// a drop notice does so just before it is shown. An empty value closes this bubble and leaves the
// other alone.
void WindowOpeningBubble::published(const std::optional<WindowOpeningFeedback>& feedback) {
    if (feedback)
        if (DockFeedbackBubble* replaced = other()) replaced->close();
    presentation_.close();
    if (feedback) showFeedback(*feedback);
}

// The old notice is taken down before the new one is tested, so an outdated notice still clears
// what was there.
void WindowOpeningBubble::dropPublished(const std::optional<DockApplicationDropFeedback>& notice) {
    presentation_.close();
    // A notice of a drop that no longer holds is never shown.
    if (!notice || !services_.store.drops().dockApplicationDropFeedbackStands()) return;
    showFeedback(WindowOpeningFeedback{notice->id, notice->dock, notice->message, std::nullopt, notice->origin});
}

// Every early return drops the message silently, with no retry later. Callers have closed the
// previous bubble already, so a dropped message leaves this one empty.
void WindowOpeningBubble::showFeedback(const WindowOpeningFeedback& feedback) {
    if (services_.presentation.backgroundTest || !coordinator_) return;
    // A message is dropped if its display has changed Space since the request began, as it would
    // otherwise appear on a desktop it does not concern.
    if (feedback.origin && feedback.origin->context) {
        const auto& context = *feedback.origin->context;
        if (services_.desktop.context(context.display) != context) return;
    }
    std::vector<WindowOpeningTarget> targets;
    for (const auto& [key, entry] : coordinator_->entries()) {
        // An entry without a panel has no frame to measure, and a Dock that is not to be shown now
        // cannot carry a bubble.
        if (!entry.panel || !coordinator_->shouldShow(key, std::nullopt, true)) continue;
        targets.push_back(WindowOpeningTarget{key, entry.dockID, entry.displayID, entry.panel->dockContentFrame()});
    }
    const zavorovu::Point pointer =
        services_.presentation.pointer ? services_.presentation.pointer() : zavorovu::Point{};
    const auto chosen = chooseTarget(std::move(targets), feedback, pointer);
    if (!chosen) return;
    const auto entry = coordinator_->entries().find(*chosen);
    // The resting frame used as the anchor below comes from state, which the choice of targets did
    // not require.
    if (entry == coordinator_->entries().end() || !entry->second.state || !entry->second.panel) return;
    const DisplayInfo* display = nullptr;
    for (const auto& candidate : services_.displays.displays())
        if (candidate.id == entry->second.displayID) display = &candidate;
    const zavorovu::DockConfig* dock = findDock(services_.store.config(), entry->second.dockID);
    if (!display || !dock) return;
    const auto placement = dock->screenPlacements.find(entry->second.displayID);
    // An edge set for this display overrides the Dock's general one; it decides on which side the
    // bubble is tried first.
    const zavorovu::Edge edge =
        placement != dock->screenPlacements.end() ? placement->second.edge : dock->placement.edge;
    WindowOpeningFeedback shown = feedback;
    // The chosen Dock may differ from the one named in the message, and dock() must report the one
    // that carries the bubble.
    shown.dock = entry->second.dockID;
    // Gives display() an answer. With no context, onItsSpace() stays true for such a bubble.
    if (!shown.origin) shown.origin = WindowOpeningOrigin{entry->second.displayID, std::nullopt, false};
    const bool drop = services_.source == Source::drops;
    // A drop notice takes the place of a new-window one.
    if (drop)
        if (DockFeedbackBubble* replaced = other()) replaced->close();
    presentation_.show(shown, entry->second.state->restingFrame, display->visibleFrame, edge,
                       zavorovu::L(drop ? "文件投递提示" : "新窗口提示"));
}

}  // namespace veskadock
