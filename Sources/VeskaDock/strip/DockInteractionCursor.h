#pragma once

#include <functional>
#include <map>
#include <optional>

#include "VeskaDock/strip/StripClickTarget.h"

namespace veskadock {

// The application's cursor claims: a part that wants a special cursor claims it under
// an owner and a use; a drag claim wins over a divider claim. The shown cursor changes
// only through `show`, called with the winning cursor, or with none once no claim is
// left (the ordinary cursor comes back). Qt-free; one object for the application.
class DockInteractionCursor {
public:
    enum class Use { divider, drag };

    explicit DockInteractionCursor(std::function<void(std::optional<InteractionCursorShape>)> show = {});

    // Claims `cursor` for `use`, replacing any claim of that use.
    void set(InteractionCursorShape cursor, const void* owner, Use use);
    // Drops the claim of `use` when `owner` holds it.
    void clear(const void* owner, Use use);

    std::optional<InteractionCursorShape> winning() const;
    bool claimed() const { return !claims_.empty(); }
    bool holds(const void* owner, Use use) const;

private:
    struct Claim {
        const void* owner;
        InteractionCursorShape cursor;
    };
    std::function<void(std::optional<InteractionCursorShape>)> show_;
    std::map<Use, Claim> claims_;
};

// Shows the claims as one override cursor of the application while any claim exists;
// nothing in the background test mode.
std::function<void(std::optional<InteractionCursorShape>)> overrideCursorPresenter(bool backgroundTest);

}  // namespace veskadock
