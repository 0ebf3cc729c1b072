/*
 * Turns an accessibility error code into the spelling of its enumerator. The switch has no
 * default, so a compiler that warns about unhandled enumerators points out one added to the header
 * but not here.
 */
#include "Platform/Accessibility.h"

namespace platform::ax {

// The views refer to string literals, so callers may keep them for the whole run.
std::string_view name(Error error) {
    switch (error) {
        case Error::success: return "success";
        case Error::failure: return "failure";
        case Error::illegalArgument: return "illegalArgument";
        case Error::invalidUIElement: return "invalidUIElement";
        case Error::invalidUIElementObserver: return "invalidUIElementObserver";
        case Error::cannotComplete: return "cannotComplete";
        case Error::attributeUnsupported: return "attributeUnsupported";
        case Error::actionUnsupported: return "actionUnsupported";
        case Error::notificationUnsupported: return "notificationUnsupported";
        case Error::notImplemented: return "notImplemented";
        case Error::notificationAlreadyRegistered: return "notificationAlreadyRegistered";
        case Error::notificationNotRegistered: return "notificationNotRegistered";
        case Error::apiDisabled: return "apiDisabled";
        case Error::noValue: return "noValue";
        case Error::parameterizedAttributeUnsupported: return "parameterizedAttributeUnsupported";
        case Error::notEnoughPrecision: return "notEnoughPrecision";
    }
    // Reached by numbers outside the enumeration, which its fixed underlying type can hold:
    // static_cast<Error>(-1) gives "unknown".
    return "unknown";
}

}  // namespace platform::ax
