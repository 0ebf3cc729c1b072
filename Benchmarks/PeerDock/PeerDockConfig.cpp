// Writes the data folder of the side-by-side benchmark: DOCKS Docks at different edges,
// each with one application item per desktop entry given.
//   PeerDockConfig DATA_DIR DOCKS ENTRY.desktop...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DATA_DIR DOCKS ENTRY.desktop...\n", argv[0]);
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
    config = config.validated();
    std::filesystem::create_directories(root / "Backups");
    std::ofstream(root / "config.json", std::ios::binary) << zavorovu::encodeAppConfig(config);
    std::ofstream(root / "Backups" / "last-application-version.txt", std::ios::binary)
        << veskadock::DockStore::applicationVersion;
    return 0;
}
