#pragma once

#include <string>
#include <string_view>

namespace zavorovu {

// What a click on an application item does.
struct ApplicationClickPlan {
    enum class Case {
        frontAction,  // run the window action named by `action` ("hide", "minimize", "cycle")
        keepFront,    // leave the application in front as it is; move no window
        activate,     // activate it, bringing a window to the clicked display when asked to
    };

    Case kind = Case::activate;
    std::string action;  // only for frontAction

    static ApplicationClickPlan frontAction(std::string action) { return {Case::frontAction, std::move(action)}; }
    static ApplicationClickPlan keepFront() { return {Case::keepFront, {}}; }
    static ApplicationClickPlan activate() { return {Case::activate, {}}; }

    // The form written to the activation log: frontAction("hide"), keepFront, activate.
    std::string text() const;

    friend bool operator==(const ApplicationClickPlan&, const ApplicationClickPlan&) = default;
};

namespace ApplicationClickPolicy {

// True for the window actions a click can run: exactly "hide", "minimize" or "cycle".
bool isFrontAction(std::string_view action);

ApplicationClickPlan plan(bool active, bool option, bool hasVisibleWindows, std::string_view frontAction,
                          std::string_view optionAction, bool bringToScreen);

}  // namespace ApplicationClickPolicy

}  // namespace zavorovu
