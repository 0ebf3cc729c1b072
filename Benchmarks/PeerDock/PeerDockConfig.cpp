// Writes the data folder of the side-by-side benchmark: DOCKS Docks at different edges,
// each with one application item per desktop entry given; with --magnification=SCALE the
// icons magnify to SCALE under the pointer (0: they do not); with --hide-fullscreen the
// Docks stay off a display that shows a full-screen window; with --auto-hide they hide
// until the pointer comes to their edge; with --switcher=TRIGGER the window switcher is on
// with that trigger ("option", "command").
//   PeerDockConfig [--magnification=SCALE] [--hide-fullscreen] [--auto-hide] [--switcher=TRIGGER] DATA_DIR DOCKS
//                  ENTRY.desktop...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"

int main(int argc, char** argv) {
    const char* program = argv[0];
    std::optional<double> magnification;
    constexpr std::string_view option = "--magnification=";
    bool hideFullscreen = false;
    bool autoHide = false;
    constexpr std::string_view switcherOption = "--switcher=";
    std::optional<std::string> switcher;
    for (;;) {
        if (argc > 1 && std::string_view(argv[1]).starts_with(option)) {
            magnification = std::atof(argv[1] + option.size());
        } else if (argc > 1 && std::string_view(argv[1]) == "--hide-fullscreen") {
            hideFullscreen = true;
        } else if (argc > 1 && std::string_view(argv[1]) == "--auto-hide") {
            autoHide = true;
        } else if (argc > 1 && std::string_view(argv[1]).starts_with(switcherOption)) {
            switcher = std::string(argv[1] + switcherOption.size());
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s [--magnification=SCALE] [--hide-fullscreen] [--auto-hide] [--switcher=TRIGGER] "
                     "DATA_DIR DOCKS ENTRY.desktop...\n",
                     program);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const int docks = std::atoi(argv[2]);
    zavorovu::UuidGenerator& uuids = zavorovu::UuidGenerator::system();
    zavorovu::AppConfig config(uuids);
    const zavorovu::Edge edges[] = {zavorovu::Edge::bottom, zavorovu::Edge::left, zavorovu::Edge::right,
                                    zavorovu::Edge::top};
    for (int d = 0; d < docks; ++d) {
        zavorovu::DockConfig dock("Dock " + std::to_string(d + 1), uuids);
        dock.placement.edge = edges[d % 4];
        for (int i = 3; i < argc; ++i) {
            const std::filesystem::path entry = argv[i];
            dock.items.emplace_back(zavorovu::ItemKind::app, entry.stem().string(), entry.string(),
                                    zavorovu::ItemsMode::separate, uuids);
        }
        config.docks.push_back(std::move(dock));
    }
    config.applyNativeAppearanceMigration();
    config.applyNativeSpacingMigration();
    config.applyWorkAreaMigration();
    // After the migrations, which set the native look.
    for (auto& dock : config.docks) {
        if (magnification) {
            dock.style.magnification = *magnification > 0;
            if (*magnification > 0) dock.style.magnificationScale = *magnification;
        }
        dock.behavior.hideFullscreen = hideFullscreen;
        if (autoHide) dock.behavior.autoHide = true;
    }
    if (switcher) config.preferences["displaySwitcher"] = *switcher;
    config = config.validated();
    std::filesystem::create_directories(root / "Backups");
    std::ofstream(root / "config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
    std::ofstream(root / "Backups" / "last-application-version.txt", std::ios::binary)
        << veskadock::DockStore::applicationVersion;
    return 0;
}
