/*
 * Gives a permission's enumerator name as text; a value outside the enumeration matches no case
 * and comes out as "unknown".
 */
#include "Platform/Permissions.h"

namespace platform {

std::string describe(Permission permission) {
    switch (permission) {
        case Permission::accessibility: return "accessibility";
        case Permission::screenRecording: return "screenRecording";
        case Permission::listenEvents: return "listenEvents";
        case Permission::postEvents: return "postEvents";
    }
    return "unknown";
}

}  // namespace platform
