/*
 * Chooses what a click on an application does from its state and the configured actions, and gives
 * the choice a text form. The choice is only returned here; carrying it out is left to the caller.
 */
#include "ZavoRovu/rules/ApplicationClickPolicy.h"

namespace zavorovu {

std::string ApplicationClickPlan::text() const {
    switch (kind) {
        case Case::frontAction: return "frontAction(\"" + action + "\")";
        case Case::keepFront: return "keepFront";
        case Case::activate: break;
    }
    return "activate";
}

namespace ApplicationClickPolicy {

bool isFrontAction(std::string_view action) { return action == "hide" || action == "minimize" || action == "cycle"; }

ApplicationClickPlan plan(bool active, bool option, bool hasVisibleWindows, std::string_view frontAction,
                          std::string_view optionAction, bool bringToScreen) {
    if (!active && !option) return ApplicationClickPlan::activate();
    // The option action applies to an inactive application as well. When it names no window
    // action, the tests below decide and frontAction is not tried instead.
    const std::string_view action = option ? optionAction : frontAction;
    if (isFrontAction(action)) return ApplicationClickPlan::frontAction(std::string(action));
    // Without visible windows, or when one is to be brought to the screen, keeping the front as it
    // is would not be enough.
    if (hasVisibleWindows && !bringToScreen) return ApplicationClickPlan::keepFront();
    return ApplicationClickPlan::activate();
}

}  // namespace ApplicationClickPolicy

}  // namespace zavorovu
