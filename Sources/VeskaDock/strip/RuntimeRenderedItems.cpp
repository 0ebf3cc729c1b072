/*
 * Gathers what the item builder needs from the runtime service into one sources value. Plain facts
 * such as the running applications, the recents and the exclusions are read once, when the value
 * is made, while app lists, references and path keys are callbacks that query the runtime each
 * time the builder asks. Minimized windows come in a separate step, which needs the display facts
 * as well.
 */
#include "VeskaDock/strip/RuntimeRenderedItems.h"

namespace veskadock {

RenderedItemSources renderedItemSources(RuntimeService& runtime, const std::optional<zavorovu::Rect>& screen,
                                        const std::optional<std::string>& fileManager) {
    RenderedItemSources sources;
    sources.fileManager = fileManager;
    sources.running = runtime.running();
    // The screen is captured by value but the runtime by reference, so the sources must not be
    // used after the runtime is destroyed.
    sources.apps = [&runtime, screen](zavorovu::ItemKind kind, bool onlySpace, const RenderedItemSources::Options& o) {
        return runtime.apps(kind, onlySpace, screen, o);
    };
    // Prefers the snapshot already held for the process that presents this application. If there
    // is no such process, or its pid has no snapshot, one is made from the application itself, so
    // a reference always has a snapshot to start from.
    sources.reference = [&runtime](const RenderedItemSources::Application& application, const zavorovu::Uuid& base) {
        RunningApplicationInstances& instances = runtime.applicationInstances();
        std::optional<ApplicationProcessSnapshot> snapshot;
        if (const auto presented = instances.presented(application)) {
            const auto found = instances.snapshots().find(presented->pid());
            if (found != instances.snapshots().end()) snapshot = found->second;
        }
        if (!snapshot) snapshot = ApplicationProcessSnapshot(*application);
        return instances.applicationReference(*snapshot, base);
    };
    sources.pathKey = [&runtime](const std::string& path) { return runtime.pathKey(path); };
    sources.recentsShown = runtime.dockRecents().shown;
    for (const auto& recent : runtime.dockRecents().applications)
        sources.recents.push_back({recent.item, recent.bundleID});
    sources.excludedApps = runtime.excludedApps();
    return sources;
}

void addMinimizedWindows(RenderedItemSources& sources, RuntimeService& runtime, std::string screenIdentity,
                         std::vector<RenderedItemSources::ScreenRecord> topology, bool backgroundTest) {
    // Cleared first, so calling this again on the same sources replaces the windows instead of
    // listing them twice.
    sources.minimizedWindows.clear();
    for (const WindowInfo& window : runtime.minimizedWindows())
        sources.minimizedWindows.push_back({window.id, window.pid, window.title, window.bounds});
    sources.minimizeToApplication = runtime.minimizeToApplication();
    sources.backgroundTest = backgroundTest;
    sources.screenIdentity = std::move(screenIdentity);
    sources.topology = std::move(topology);
}

std::vector<DockRenderedItem> renderedItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                            const std::optional<zavorovu::Rect>& screen, bool editing,
                                            const std::optional<std::string>& fileManager) {
    // The sources go to the builder without addMinimizedWindows, so the fields it fills keep their
    // defaults here. A caller that needs them has to prepare the sources itself and call the
    // builder.
    return RenderedItems::build(dock, editing, renderedItemSources(runtime, screen, fileManager));
}

}  // namespace veskadock
