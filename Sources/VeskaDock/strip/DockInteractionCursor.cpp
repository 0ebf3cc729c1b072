/*
 * Keeps at most one cursor claim per use and, after a change, hands the winning cursor to a
 * callback. The presenter at the end is such a callback: it turns the reports into a single Qt
 * override cursor.
 */
#include "VeskaDock/strip/DockInteractionCursor.h"

#include <memory>

#include <QCursor>
#include <QGuiApplication>

namespace veskadock {

DockInteractionCursor::DockInteractionCursor(std::function<void(std::optional<InteractionCursorShape>)> show)
    : show_(std::move(show)) {}

std::optional<InteractionCursorShape> DockInteractionCursor::winning() const {
    if (const auto drag = claims_.find(Use::drag); drag != claims_.end()) return drag->second.cursor;
    if (const auto divider = claims_.find(Use::divider); divider != claims_.end()) return divider->second.cursor;
    return std::nullopt;
}

bool DockInteractionCursor::holds(const void* owner, Use use) const {
    const auto found = claims_.find(use);
    return found != claims_.end() && found->second.owner == owner;
}

void DockInteractionCursor::set(InteractionCursorShape cursor, const void* owner, Use use) {
    // The replaced claim is not remembered: once the new owner clears, the earlier owner's cursor
    // does not come back.
    claims_.insert_or_assign(use, Claim{owner, cursor});
    if (show_) show_(winning());
}

void DockInteractionCursor::clear(const void* owner, Use use) {
    // An owner whose claim was taken over can still clear late without removing the newer claim.
    if (!holds(owner, use)) return;
    claims_.erase(use);
    if (show_) show_(winning());
}

namespace {

Qt::CursorShape qtShape(InteractionCursorShape shape) {
    switch (shape) {
        case InteractionCursorShape::resizeLeftRight: return Qt::SizeHorCursor;
        case InteractionCursorShape::resizeUpDown: return Qt::SizeVerCursor;
        case InteractionCursorShape::alias: return Qt::DragLinkCursor;
        case InteractionCursorShape::disappearingItem: return Qt::ForbiddenCursor;
    }
    return Qt::ArrowCursor;
}

}  // namespace

std::function<void(std::optional<InteractionCursorShape>)> overrideCursorPresenter(bool backgroundTest) {
    // An empty function is a valid presenter, since set and clear test it before calling.
    if (backgroundTest) return {};
    // Whether this presenter pushed the override it now changes.
    auto pushed = std::make_shared<bool>(false);
    // Qt stacks override cursors, so one push needs exactly one restore; later shapes change the
    // top entry. The flag is shared because copies of a std::function must agree on whether the
    // push happened.
    return [pushed](std::optional<InteractionCursorShape> shape) {
        if (!shape) {
            if (*pushed) QGuiApplication::restoreOverrideCursor();
            *pushed = false;
            return;
        }
        const QCursor cursor(qtShape(*shape));
        if (*pushed) {
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            *pushed = true;
        }
    };
}

}  // namespace veskadock
