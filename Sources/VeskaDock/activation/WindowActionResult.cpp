/*
 * Puts the outcome of a window action into words, once for the user and once for the log. The
 * user's sentences go through the localization lookup, while the log gets the enumerator's own
 * name, which stays the same in every language. Nothing here keeps state.
 */
#include "VeskaDock/activation/WindowActionResult.h"

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

// The switch has no default label, so a compiler that checks enum switches can point out an
// enumerator added without a sentence.
std::string message(WindowActionFailure failure) {
    switch (failure) {
        case WindowActionFailure::permission: return zavorovu::L("请在“权限”页面开启辅助功能后重试。");
        case WindowActionFailure::noWindow: return zavorovu::L("这个应用没有可操作的窗口。");
        case WindowActionFailure::unsupported: return zavorovu::L("当前窗口不支持这个操作。");
        case WindowActionFailure::unavailable: return zavorovu::L("暂时无法读取窗口状态，请稍后重试。");
        case WindowActionFailure::targetUnavailable:
            return zavorovu::L("这个窗口已关闭、发生变化或无法唯一识别，请重新选择。");
        case WindowActionFailure::rejected: return zavorovu::L("应用未接受窗口操作，请稍后重试。");
        case WindowActionFailure::restoredNotRaised: return zavorovu::L("窗口已恢复，但未能切到前台。");
        case WindowActionFailure::minimizationIncomplete: return zavorovu::L("窗口尚未完成最小化或恢复，请稍后重试。");
        // This case and the two display cases say that the application did come to the front, so
        // they fit only after an activation that worked.
        case WindowActionFailure::placementIncomplete:
            return zavorovu::L("应用已切到前台，但窗口未能完整移到目标屏幕。");
        case WindowActionFailure::locationUnavailable:
            return zavorovu::L("配置的访达目录不存在或无法访问，请重新选择。");
        case WindowActionFailure::displayUnavailable:
            return zavorovu::L("应用已切到前台，但目标显示器已断开或无法识别。");
        case WindowActionFailure::displayChanged:
            return zavorovu::L("应用已切到前台，但显示器布局发生变化；请重新点击以移动窗口。");
    }
    // Reached only by a value that is none of the enumerators; the caller then gets an empty
    // string.
    return {};
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view caseName(WindowActionFailure failure) {
    switch (failure) {
        case WindowActionFailure::permission: return "permission";
        case WindowActionFailure::noWindow: return "noWindow";
        case WindowActionFailure::unsupported: return "unsupported";
        case WindowActionFailure::unavailable: return "unavailable";
        case WindowActionFailure::targetUnavailable: return "targetUnavailable";
        case WindowActionFailure::rejected: return "rejected";
        case WindowActionFailure::restoredNotRaised: return "restoredNotRaised";
        case WindowActionFailure::minimizationIncomplete: return "minimizationIncomplete";
        case WindowActionFailure::placementIncomplete: return "placementIncomplete";
        case WindowActionFailure::locationUnavailable: return "locationUnavailable";
        case WindowActionFailure::displayUnavailable: return "displayUnavailable";
        case WindowActionFailure::displayChanged: return "displayChanged";
    }
    return {};
}

// `kind` decides first, because `performed()` and `suppressed()` still carry a value-initialized
// `failure`, which equals `permission`. A failure with `noWindow` gives "failed(noWindow)".
std::string WindowActionResult::text() const {
    switch (kind) {
        case Kind::performed: return "performed";
        case Kind::suppressed: return "suppressed";
        case Kind::failed: break;
    }
    return "failed(" + std::string(caseName(failure)) + ")";
}

}  // namespace veskadock
