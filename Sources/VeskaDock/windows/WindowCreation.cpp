#include "VeskaDock/windows/WindowCreation.h"

#include <algorithm>
#include <cmath>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

std::string text(WindowCreationFailure failure) {
    using zavorovu::L;
    switch (failure) {
        case WindowCreationFailure::unavailable: return L("暂时无法读取应用窗口，请稍后重试。");
        case WindowCreationFailure::notObserved: return L("未能确认新窗口已创建，请检查应用后重试。");
        case WindowCreationFailure::multipleWindows: return L("应用打开了多个窗口，请检查后再操作。");
        case WindowCreationFailure::desktopChanged: return L("当前桌面已改变，请在目标桌面重新操作。");
        case WindowCreationFailure::desktopUnverified: return L("新窗口已创建，但暂时无法确认它所在的桌面。");
        case WindowCreationFailure::placementFailed: return L("新窗口已创建，但未能放到请求的桌面。");
        case WindowCreationFailure::targetGone: return L("新窗口已关闭或发生变化，请重新操作。");
        case WindowCreationFailure::queueFull: return L("等待中的开窗请求较多，请稍后重试。");
        case WindowCreationFailure::originUnavailable: return L("无法确认目标屏幕的桌面，请在目标屏幕重新操作。");
        case WindowCreationFailure::displayChanged: return L("显示器布局已改变，请在目标屏幕重新操作。");
        case WindowCreationFailure::displayUnverified: return L("新窗口已创建，但暂时无法确认它所在的屏幕。");
        case WindowCreationFailure::displayPlacementFailed: return L("新窗口已创建，但未能确认它已完整移到目标屏幕。");
        case WindowCreationFailure::placementPermission:
            return L("新窗口已创建；请在“权限”页面开启辅助功能后移动到目标屏幕。");
    }
    return {};
}

namespace windowCreationDisplayPolicy {

bool valid(const zavorovu::Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.w) && std::isfinite(rect.h) &&
           rect.w > 0 && rect.h > 0;
}

bool same(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    // A comparison with NaN is false, so a frame that is not a number is never the same.
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
}

bool containsWithin(const zavorovu::Rect& outer, const zavorovu::Rect& inner, double slack) {
    if (!valid(inner)) return false;
    return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
           inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

}  // namespace windowCreationDisplayPolicy

std::optional<WindowCreationContext> resolveContext(const std::optional<std::string>& display,
                                                    const std::set<std::string>& connected,
                                                    const std::vector<WindowOpeningSpace>& spaces) {
    if (!display || (*display != "Main" && !connected.count(*display))) return std::nullopt;
    const auto desktopType = [](const WindowOpeningSpace& entry) { return !entry.type || *entry.type == 0; };
    for (const auto& entry : spaces)
        if (entry.display == *display) {
            if (!desktopType(entry)) return std::nullopt;
            return WindowCreationContext{*display, entry.space};
        }
    if (spaces.size() == 1 && spaces.front().display == "Main" && desktopType(spaces.front()))
        return WindowCreationContext{"Main", spaces.front().space};
    return std::nullopt;
}

std::optional<std::string> chooseTarget(std::vector<WindowOpeningTarget> targets, const WindowOpeningFeedback& feedback,
                                        zavorovu::Point pointer) {
    std::erase_if(targets, [&](const WindowOpeningTarget& target) {
        if (feedback.dock && target.dock != *feedback.dock) return true;
        if (feedback.origin && feedback.origin->display && target.display != *feedback.origin->display) return true;
        return false;
    });
    if (targets.empty()) return std::nullopt;
    std::stable_sort(targets.begin(), targets.end(),
                     [](const WindowOpeningTarget& a, const WindowOpeningTarget& b) { return a.key < b.key; });
    for (const auto& target : targets) {
        const auto& f = target.frame;
        if (pointer.x >= f.minX() && pointer.x < f.maxX() && pointer.y >= f.minY() && pointer.y < f.maxY())
            return target.key;
    }
    return targets.front().key;
}

}  // namespace veskadock
