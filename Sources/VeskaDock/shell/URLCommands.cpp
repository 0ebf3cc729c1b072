/*
 * Picks the URLs out of a launch's arguments, parses each and applies it to the Docks. A command
 * that names a Dock goes through the automation bridge for that one alone; without a name it acts
 * on the store for all of them, or opens the manager window. The callbacks in Targets may be empty
 * and are tested before each call.
 */
#include "VeskaDock/shell/URLCommands.h"

#include <array>

#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

namespace {

// The host must equal an action's raw value exactly; other hosts give none, which run() handles
// separately.
std::optional<DockVisibilityAction> actionOfHost(const std::string& host) {
    for (const DockVisibilityAction action : allDockVisibilityActions)
        if (host == rawValue(action)) return action;
    return std::nullopt;
}

void pass(const URLCommands::Targets& targets) {
    if (targets.visibilityPass) targets.visibilityPass();
}

void log(const URLCommands::Targets& targets, const std::string& line) {
    if (targets.log) targets.log(line);
}

}  // namespace

std::vector<std::string> URLCommands::arguments(const std::vector<std::string>& launchArguments,
                                                std::string_view scheme) {
    std::vector<std::string> urls;
    for (std::size_t index = 1; index < launchArguments.size(); ++index) {
        const std::string& argument = launchArguments[index];
        if (!argument.starts_with('-') && URLGrammar::hasScheme(argument, scheme)) urls.push_back(argument);
    }
    return urls;
}

void URLCommands::open(const std::vector<std::string>& urls, std::string_view scheme, const Targets& targets) {
    for (const std::string& url : urls) {
        const URLGrammar::Parsed parsed = URLGrammar::parse(url, scheme);
        if (parsed.command) {
            run(*parsed.command, targets);
            continue;
        }
        // parse() sets a refusal whenever it gives no command, so this dereference holds.
        switch (*parsed.refusal) {
            case URLGrammar::Refusal::otherScheme: break;
            case URLGrammar::Refusal::tooLong:
                log(targets, "URL refused: longer than " + std::to_string(URLGrammar::maximumLength) + " bytes");
                break;
            case URLGrammar::Refusal::malformed: log(targets, "URL refused: not a well-formed URL"); break;
        }
    }
}

void URLCommands::run(const URLCommand& command, const Targets& targets) {
    const std::optional<DockVisibilityAction> action = actionOfHost(command.host);
    // What counts is that a name was given: even "dock=" stays in this branch and never reaches
    // all Docks.
    if (command.dock) {
        // No fallback to all Docks for a Dock that is not there.
        const auto dock = URLGrammar::findDock(targets.store.config(), *command.dock);
        if (!dock) return;
        if (action) {
            try {
                // A ConfigError from the bridge ends here, so the visibility pass below still runs
                // and open() goes on to the next URL.
                targets.automation.set(*action, std::set<zavorovu::Uuid>{*dock}, DockVisibilitySource::url);
            } catch (const zavorovu::ConfigError&) {}
        }
        pass(targets);
        return;
    }
    // "manager" is no visibility action, so it is recognised here; any other unknown host is
    // ignored without a log line.
    if (!action) {
        if (command.host == "manager" && targets.showManager) targets.showManager();
        return;
    }
    DockStore& store = targets.store;
    switch (*action) {
        case DockVisibilityAction::show: store.showAllDocks(); break;
        case DockVisibilityAction::hide:
            store.setGloballyHidden(true);
            store.setGlobalHiddenSource(DockVisibilitySource::url);
            break;
        case DockVisibilityAction::toggle:
            store.toggleAllDocks(DockVisibilitySource::url);
            pass(targets);
            break;
    }
}

}  // namespace veskadock
