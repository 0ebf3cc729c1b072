/*
 * Turns the configuration into an ordered list of hot key requests, then walks it once and offers
 * each acceptable combination to the caller's `take`. Order decides who wins: the entry that comes
 * first keeps a combination, and a later one asking for the same is reported by name. No state
 * survives a call.
 */
#include "VeskaDock/shell/GlobalHotKeyPlan.h"

#include <algorithm>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock {

platform::HotKey HotKeyEntry::hotKey() const { return {keyCode, platform::modifierFlagsOfShortcut(modifiers)}; }

namespace GlobalHotKeyPlan {

std::vector<HotKeyEntry> entries(const zavorovu::AppConfig& config) {
    std::vector<HotKeyEntry> result{{allDocksID, config.shortcutKeyCode,
                                     zavorovu::AppPreferences::globalShortcutModifiers(config.preferences),
                                     std::nullopt}};
    for (std::size_t index = 0; index < config.docks.size(); ++index) {
        const zavorovu::DockConfig& dock = config.docks[index];
        if (dock.behavior.shortcutKey < 0) continue;
        // The id follows the position, not the number of entries so far: if only the Docks at 0
        // and 2 have keys, their ids are 2 and 4, and 3 stays unused.
        result.push_back({static_cast<std::uint32_t>(index) + firstDockID, dock.behavior.shortcutKey,
                          dock.behavior.shortcutModifiers, dock.id});
    }
    return result;
}

HotKeyPass run(const zavorovu::AppConfig& config, bool suspended, const std::function<bool(const HotKeyEntry&)>& take) {
    HotKeyPass pass;
    if (suspended) return pass;
    std::vector<platform::HotKey> taken;
    std::vector<std::string> conflicts;
    for (const HotKeyEntry& entry : entries(config)) {
        // The global entry is listed even with a negative key code, so this is where an unset one
        // drops out.
        if (entry.keyCode < 0 || entry.keyCode > 127) continue;
        const platform::HotKey key = entry.hotKey();
        const bool reserved = entry.keyCode == reservedKeyCode && entry.modifiers == reservedModifiers;
        // Duplicates are compared in the platform's form, the reserved combination in the model's
        // own bits.
        const bool duplicate = std::find(taken.begin(), taken.end(), key) != taken.end();
        // The order of the tests matters: `take` has effects and must not run for a reserved or
        // duplicate combination. A refused one is not added to `taken`, so a later entry with the
        // same combination asks again.
        if (reserved || duplicate || !take(entry)) {
            std::string name = zavorovu::L("全部 Dock");
            if (entry.dock) {
                const auto found =
                    std::find_if(config.docks.begin(), config.docks.end(),
                                 [&](const zavorovu::DockConfig& dock) { return dock.id == entry.dock; });
                if (found != config.docks.end()) name = found->name;
            }
            // Docks that share a name are named once.
            if (std::find(conflicts.begin(), conflicts.end(), name) == conflicts.end()) conflicts.push_back(name);
            continue;
        }
        taken.push_back(key);
        pass.registered.push_back(entry.id);
        if (entry.dock) pass.docks[entry.id] = *entry.dock;
    }
    if (!conflicts.empty()) {
        std::string names = conflicts.front();
        for (std::size_t index = 1; index < conflicts.size(); ++index)
            names = zavorovu::LF("%@、%@", names, conflicts[index]);
        pass.message = zavorovu::LF("快捷键冲突：%@", names);
    }
    return pass;
}

}  // namespace GlobalHotKeyPlan

}  // namespace veskadock
