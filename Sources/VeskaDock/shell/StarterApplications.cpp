/*
 * Finds the user's default web browser and terminal among the desktop entries and turns them into
 * Dock items. The browser is looked up by the id that xdg-settings prints, the terminal by the
 * program its alternative link leads to, with a scan by category behind it. Both work only through
 * the Environment they are given, and a lookup without an answer yields none, which the item list
 * leaves out.
 */
#include "VeskaDock/shell/StarterApplications.h"

#include <algorithm>

namespace veskadock::StarterApplications {

namespace {

using platform::x11::DesktopEntry;

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// A hidden entry counts as not found, so that callers have one case to handle.
std::optional<DesktopEntry> visible(std::optional<DesktopEntry> entry) {
    if (!entry || entry->hidden) return std::nullopt;
    return entry;
}

}  // namespace

std::optional<DesktopEntry> browser(const Environment& environment) {
    if (!environment.run) return std::nullopt;
    const auto output = environment.run({"xdg-settings", "get", "default-web-browser"}, commandTimeout);
    if (!output) return std::nullopt;
    const std::string id = trimmed(*output);
    // Only a bare desktop id passes: "firefox.desktop" does, while an empty answer, "firefox" or
    // "apps/firefox.desktop" means no browser.
    if (id.empty() || !id.ends_with(".desktop") || id.find('/') != std::string::npos) return std::nullopt;
    return visible(environment.entries.byId(id));
}

std::optional<DesktopEntry> terminal(const Environment& environment) {
    if (environment.resolve) {
        if (const auto program = environment.resolve(terminalAlternative)) {
            std::vector<std::string> candidates{*program};
            // The suffix has 8 characters: "/usr/bin/foo.wrapper" is tried first as it stands,
            // then as "/usr/bin/foo".
            if (program->ends_with(".wrapper")) candidates.push_back(program->substr(0, program->size() - 8));
            for (const std::string& candidate : candidates) {
                platform::x11::ApplicationTraits traits;
                traits.executable = candidate;
                if (auto entry = visible(environment.entries.match(traits))) return entry;
            }
        }
    }
    // Folders list in no particular order: of several terminals the lowest id wins, so
    // the choice does not change from one run to the next.
    std::optional<DesktopEntry> chosen;
    for (const DesktopEntry& entry : environment.entries.entries()) {
        if (entry.noDisplay ||
            std::find(entry.categories.begin(), entry.categories.end(), "TerminalEmulator") == entry.categories.end())
            continue;
        if (!chosen || entry.id < chosen->id) chosen = entry;
    }
    return chosen;
}

std::vector<zavorovu::DockItem> items(const Environment& environment, zavorovu::UuidGenerator& uuids) {
    std::vector<zavorovu::DockItem> out;
    for (const auto& entry : {browser(environment), terminal(environment)}) {
        if (!entry) continue;
        // When both lookups lead to the same desktop file, it gives one item, in the browser's
        // place.
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&](const zavorovu::DockItem& item) { return item.target == entry->path; });
        if (known) continue;
        out.emplace_back(zavorovu::ItemKind::app, entry->name, entry->path, zavorovu::ItemsMode::separate, uuids);
    }
    return out;
}

}  // namespace veskadock::StarterApplications
