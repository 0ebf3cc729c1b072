/*
 * Turns a snapshot of one Dock's icons into at most one request to the shared name coordinator.
 * refresh() posts a single evaluation, which reads the scene afresh and then presents, replaces or
 * dismisses the label. presented_ remembers which owner was shown, and closing ends it all.
 */
#include "VeskaDock/hover/DockHoverNames.h"

#include "Platform/Scheduler.h"

namespace veskadock {

DockHoverNames::DockHoverNames(platform::Scheduler& scheduler, DockNameCoordinator& names,
                               std::function<std::optional<Scene>()> read)
    : scheduler_(scheduler), names_(names), read_(std::move(read)) {}

DockHoverNames::~DockHoverNames() { close(); }

void DockHoverNames::refresh() {
    if (closed_ || scheduled_) return;
    scheduled_ = true;
    // The posted task may run after this object is gone; the expired token stops it before it
    // touches a member.
    std::weak_ptr<int> life = life_;
    scheduler_.post("name anchors", [this, life] {
        if (life.expired()) return;
        // Cleared first, so a refresh asked for during the evaluation posts another.
        scheduled_ = false;
        evaluate();
    });
}

void DockHoverNames::close() {
    if (closed_) return;
    closed_ = true;
    if (presented_) names_.dismiss(*presented_, true);
    presented_.reset();
}

void DockHoverNames::evaluate() {
    if (closed_) return;
    ++passes_;
    const std::optional<Scene> scene = read_ ? read_() : std::nullopt;
    const auto dismissShown = [this](bool immediate) {
        if (presented_) names_.dismiss(*presented_, immediate);
        // After a gentle dismissal the owner is kept while the coordinator still holds it, so a
        // later pass or close() can still dismiss it.
        if (immediate || !names_.owner() || names_.owner() != presented_) presented_.reset();
    };
    if (!scene || !names_.canPresent(scene->window)) return dismissShown(true);
    const Anchor* shows = nullptr;
    for (const Anchor& anchor : scene->anchors) {
        if (presented_ && anchor.owner == *presented_ && !anchor.enabled) dismissShown(true);
        // The first anchor that qualifies wins.
        if (!shows && anchor.enabled && anchor.active && anchor.icon) shows = &anchor;
    }
    if (!shows) return dismissShown(false);
    DockNameCoordinator::Request request;
    request.owner = shows->owner;
    request.name = shows->name;
    request.detail = shows->detail;
    request.icon = *shows->icon;
    request.edge = scene->edge;
    request.screen = scene->screen;
    request.scale = scene->scale;
    request.pid = shows->pid;
    request.parent = scene->parent;
    if (scene->reaches)
        request.overItem = [reaches = scene->reaches, owner = shows->owner](zavorovu::Point point) {
            return reaches(owner, point);
        };
    if (scene->artwork)
        request.artwork = [artwork = scene->artwork, owner = shows->owner] { return artwork(owner); };
    if (presented_ && *presented_ != request.owner) names_.dismiss(*presented_, false);
    names_.present(request);
    presented_ = request.owner;
}

}  // namespace veskadock
