// Validation and normalisation of the configuration: the hard limits refuse, in a
// fixed order, with one localized message; everything else is repaired silently.

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ShortcutValidation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_set>

namespace zavorovu {

namespace {

[[noreturn]] void refuse(std::string_view sourceText) { throw ConfigError::invalid(L(sourceText)); }

template <BehaviorSetting Setting>
void replaceOutsideSet(DockBehavior& behavior) {
    if (!behavior.setting<Setting>()) behavior.set(RawValues<Setting>::replacement);
}

void cutToCharacters(std::string& text, std::size_t count) {
    // Texts no longer than the limit stay byte for byte as they are.
    if (text.size() > count && unicode::characterCount(text) > count) text = unicode::characterPrefix(text, count);
}

void snapToNotch(Placement& placement) {
    if (placement.edge == Edge::floating) placement.edge = Edge::top;
    placement.alignment = DockConfig::notchSlotAlignment(placement.alignment);
    placement.gap = 0;
}

void removeRepeatedFiles(std::vector<std::string>& files) {
    // Nearly every item has a handful of files, most often none repeated.
    constexpr std::size_t fewFiles = 16;
    if (files.size() <= fewFiles) {
        bool repeated = false;
        for (std::size_t i = 1; i < files.size() && !repeated; ++i) {
            repeated = std::find(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i), files[i]) !=
                       files.begin() + static_cast<std::ptrdiff_t>(i);
        }
        if (!repeated) return;
    }
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> kept;
    kept.reserve(files.size());
    for (auto& file : files) {
        if (seen.insert(file).second) kept.push_back(file);
    }
    files = std::move(kept);
}

// Normalizes in place, so that validating a whole configuration copies each Dock once.
void normalize(DockConfig& result) {
    if (result.items.size() > DockConfig::maximumItems) refuse("每个 Dock 最多 256 个组件");
    // More placements than displays can ever be told apart is its own limit.
    if (result.screenPlacements.size() > DockConfig::maximumScreenPlacements) refuse("每个 Dock 最多 128 个屏幕位置");
    if (!std::isfinite(result.behavior.hideDelay) || !std::isfinite(result.behavior.revealDelay)) {
        refuse("隐藏延迟含非有限数字");
    }
    ShortcutValidation::validate(result.behavior.shortcutKey, result.behavior.shortcutModifiers);

    result.style = result.style.normalized();
    result.placement = result.placement.normalized();
    for (auto& entry : result.screenPlacements) entry.second = entry.second.normalized();

    DockBehavior& b = result.behavior;
    b.hideDelay = std::clamp(b.hideDelay, 0.0, 30.0);
    b.revealDelay = std::clamp(b.revealDelay, 0.0, 5.0);
    replaceOutsideSet<CollapseAnchor>(b);
    cutToCharacters(b.collapseSymbol, DockConfig::collapseSymbolCharacters);
    if (!std::isfinite(b.floatingRevealDistance) || !std::isfinite(b.notchWidth) || !std::isfinite(b.notchHeight)) {
        refuse("唤出区域或 Notch 尺寸不合法");
    }
    b.floatingRevealDistance = std::clamp(b.floatingRevealDistance, 0.0, 100.0);
    b.notchWidth = std::clamp(b.notchWidth, 32.0, 600.0);
    b.notchHeight = std::clamp(b.notchHeight, 8.0, 120.0);
    cutToCharacters(b.collapseText, DockConfig::collapseTextCharacters);
    replaceOutsideSet<ExpandUsing>(b);
    if (!std::isfinite(b.extraHoverArea)) refuse("展开悬停区域含非有限数字");
    b.extraHoverArea = std::clamp(b.extraHoverArea, 0.0, 100.0);
    // A hidden idle notch could only be expanded by clicking on nothing.
    if (result.style.notch && b.setting<ExpandUsing>() == ExpandUsing::click &&
        b.setting<NotchIdle>() == NotchIdle::hidden) {
        b.set(NotchIdle::pill);
    }
    replaceOutsideSet<HandlePosition>(b);
    replaceOutsideSet<FloatingHandleSide>(b);
    replaceOutsideSet<ExpandTrigger>(b);
    replaceOutsideSet<RevealMode>(b);
    replaceOutsideSet<RevealArea>(b);
    replaceOutsideSet<NotchIdle>(b);

    if (result.style.notch) {
        snapToNotch(result.placement);
        for (auto& entry : result.screenPlacements) snapToNotch(entry.second);
        result.style.fullWidth = false;
        result.style.magnification = false;
        result.style.borderWidth = 0;
        result.style.effect = "none";
        b.set(DockLevel::floating);
    }
    // A Dock that keeps its strip of the screen cannot float.
    if (!b.autoHide && b.reserveSpace) {
        result.placement.attachToNearestEdge();
        for (auto& entry : result.screenPlacements) entry.second.attachToNearestEdge();
        b.set(DockLevel::dock);
    }

    for (auto& item : result.items) {
        if (item.files.size() > DockConfig::maximumItemFiles || item.options.size() > DockConfig::maximumItemOptions) {
            refuse("组件文件或选项过多");
        }
        item.span = std::clamp<std::int64_t>(item.span, 1, 8);
        removeRepeatedFiles(item.files);
    }
}

}  // namespace

DockConfig DockConfig::normalized() const {
    DockConfig result = *this;
    normalize(result);
    return result;
}

AppConfig AppConfig::validated() const& { return AppConfig(*this).validated(); }

// Repairs in place: a configuration just decoded is not copied again.
AppConfig AppConfig::validated() && {
    if (version != currentVersion)
        throw ConfigError::invalid(LF("不支持的配置版本 %@", decimal::formatInteger(version)));
    if (docks.size() > maximumDocks) refuse("Dock 数量或 ID 不合法");
    {
        std::set<Uuid> dockIDs;
        for (const auto& dock : docks) {
            if (!dockIDs.insert(dock.id).second) refuse("Dock 数量或 ID 不合法");
        }
    }
    {
        std::unordered_set<Uuid> itemIDs;
        for (const auto& dock : docks) {
            for (const auto& item : dock.items) {
                if (!itemIDs.insert(item.id).second) refuse("存在重复组件 ID");
            }
        }
    }
    if (preferences.size() > maximumPreferences) refuse("配置数量超过限制");
    if (!std::isfinite(samplingInterval)) refuse("采样时间不合法");

    AppConfig result = std::move(*this);
    std::erase_if(result.preferences, [](const auto& entry) { return isRetiredWindowPreviewPreference(entry.first); });
    for (auto& dock : result.docks) normalize(dock);
    normalize(result.defaults);
    result.samplingInterval = std::clamp(result.samplingInterval, 1.0, 30.0);

    if (result.shortcutKeyCode < -1 || result.shortcutKeyCode > 127) refuse("快捷键或偏好不合法");
    // Only the values that are kept count: a long retired value is dropped above and
    // must not make the whole configuration unreadable.
    for (const auto& entry : result.preferences) {
        const std::string& value = entry.second;
        if (value.size() > maximumPreferenceCharacters &&
            unicode::characterCount(value) > maximumPreferenceCharacters) {
            refuse("快捷键或偏好不合法");
        }
    }

    const auto modifiers = AppPreferences::parsedGlobalShortcutModifiers(result.preferences);
    if (!modifiers) refuse("全局快捷键修饰键不合法");
    ShortcutValidation::validate(result.shortcutKeyCode, *modifiers);
    return result;
}

}  // namespace zavorovu
