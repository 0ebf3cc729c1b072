#include "VeskaDock/windows/NativeWindowMenuSelection.h"

#include <algorithm>
#include <map>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;

namespace {

constexpr const char* profilePrefix = "NewWindow?";

bool isProfile(const NativeWindowMenuRecord& record) { return record.nativeID.rfind(profilePrefix, 0) == 0; }
bool keyN(const NativeWindowMenuRecord& record) { return record.key == "n" || record.key == "N"; }

}  // namespace

std::optional<NativeWindowApplication> NativeWindowApplication::at(const std::optional<std::string>& bundleID) {
    // Their identifiers name applications of another platform; no desktop entry here has one.
    if (!bundleID) return std::nullopt;
    if (*bundleID == "com.apple.Safari" || *bundleID == "com.apple.SafariTechnologyPreview")
        return NativeWindowApplication{*bundleID, Kind::safari};
    if (*bundleID == "notion.id") return NativeWindowApplication{*bundleID, Kind::notion};
    return std::nullopt;
}

std::string text(NativeWindowMenuFailure failure) {
    switch (failure) {
        case NativeWindowMenuFailure::permission: return L("请先在“权限”页面开启辅助功能，再新建窗口。");
        case NativeWindowMenuFailure::notRunning: return L("应用尚未准备好，请稍后重试。");
        case NativeWindowMenuFailure::unavailable: return L("暂时无法读取应用的窗口命令，请稍后重试。");
        case NativeWindowMenuFailure::missingCommand: return L("应用当前未提供这个开窗命令。");
        case NativeWindowMenuFailure::changed: return L("这个窗口命令或配置档案已发生变化，请重新打开菜单选择。");
        case NativeWindowMenuFailure::ambiguous: return L("无法唯一确定应用的窗口命令，请在应用中检查后重试。");
    }
    return {};
}

namespace nativeWindowMenuSelection {

NativeWindowMenuRecord choose(const std::vector<NativeWindowMenuRecord>& records,
                              const NativeWindowApplication& application, const NativeWindowMenuRequest& request) {
    using Kind = NativeWindowMenuRequest::Kind;
    const bool safari = application.kind == NativeWindowApplication::Kind::safari;
    if (request.kind != Kind::normal && !safari) throw NativeWindowMenuError(NativeWindowMenuFailure::missingCommand);
    std::vector<NativeWindowMenuRecord> enabled;
    std::copy_if(records.begin(), records.end(), std::back_inserter(enabled),
                 [](const NativeWindowMenuRecord& record) { return record.enabled; });
    std::vector<NativeWindowMenuRecord> found;
    const auto keep = [&](auto test) { std::copy_if(enabled.begin(), enabled.end(), std::back_inserter(found), test); };
    switch (request.kind) {
        case Kind::normal:
            keep([&](const NativeWindowMenuRecord& record) {
                return keyN(record) && record.modifiers == (safari ? 0 : 1) && record.nativeID != "NewPrivateWindow";
            });
            break;
        case Kind::privateWindow:
            keep([](const NativeWindowMenuRecord& record) { return record.nativeID == "NewPrivateWindow"; });
            if (found.empty())
                keep([](const NativeWindowMenuRecord& record) { return keyN(record) && record.modifiers == 1; });
            break;
        case Kind::profile:
            keep([&](const NativeWindowMenuRecord& record) {
                return isProfile(record) && record.nativeID == request.profile;
            });
            break;
    }
    if (found.empty())
        throw NativeWindowMenuError(request.kind == Kind::profile ? NativeWindowMenuFailure::changed
                                                                  : NativeWindowMenuFailure::missingCommand);
    if (found.size() > 1) throw NativeWindowMenuError(NativeWindowMenuFailure::ambiguous);
    return found.front();
}

std::vector<NativeWindowMenuRecord> profiles(const std::vector<NativeWindowMenuRecord>& records) {
    std::map<std::string, int> counts;
    for (const auto& record : records)
        if (record.enabled && isProfile(record)) ++counts[record.nativeID];
    std::vector<NativeWindowMenuRecord> found;
    for (const auto& record : records)
        if (record.enabled && isProfile(record) && counts[record.nativeID] == 1) found.push_back(record);
    return found;
}

}  // namespace nativeWindowMenuSelection

}  // namespace veskadock
