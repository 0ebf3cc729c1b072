#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/bar/DockDropTarget.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock::testing {

// The runtime model's side of drops on running-application entries, as a test sets it:
// the entries groups show (on every connected display) and a handle per application
// object, which a new object of the same pid does not share.
class FakeDropCatalog final : public DockDynamicDropCatalog {
public:
    struct Shown {
        zavorovu::Uuid group;
        zavorovu::DockItem item;
        platform::RunningApplicationPtr application;
        bool instanceBound = true;
    };
    std::vector<Shown> shown;
    // The connected displays' identities; empty: any.
    std::set<std::string> displays;
    // Where links are resolved; none: paths are taken as given.
    zavorovu::FileSystem* fileSystem = nullptr;

    std::optional<std::vector<DockRenderedItem>> shownEntries(const zavorovu::DockConfig& dock,
                                                              const std::optional<std::string>& display) override {
        if (display && !displays.empty() && !displays.count(*display)) return std::nullopt;
        std::vector<DockRenderedItem> entries;
        for (const Shown& each : shown) {
            const bool grouped = std::any_of(dock.items.begin(), dock.items.end(), [&each](const auto& item) {
                return item.id == each.group &&
                       (item.kind == zavorovu::ItemKind::runningApps || item.kind == zavorovu::ItemKind::spaceApps);
            });
            // An ended application leaves its group.
            if (!grouped || (each.application && each.application->isTerminated())) continue;
            DockRenderedItem entry;
            entry.item = each.item;
            entry.app = each.application;
            entry.dynamic = true;
            entry.sourceID = each.group;
            entry.instanceBound = each.instanceBound;
            entry.id = DockRenderedItem::entryID(each.group, each.item.id);
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    std::optional<ApplicationInstanceOwner> owner(const platform::RunningApplicationPtr& application) override {
        if (!application || application->isTerminated()) return std::nullopt;
        auto token = tokens_.find(application.get());
        if (token == tokens_.end()) token = tokens_.emplace(application.get(), uuids_.next()).first;
        return ApplicationInstanceOwner{application->pid(), token->second};
    }
    platform::RunningApplicationPtr application(const ApplicationInstanceOwner& handle) override {
        for (const Shown& each : shown)
            if (each.application && owner(each.application) == handle) return each.application;
        return nullptr;
    }

    std::string resolvedPath(const std::string& path) override {
        if (!fileSystem || path.empty()) return path;
        try {
            return fileSystem->realPath(path);
        } catch (const std::exception&) {
            return path;
        }
    }

private:
    zavorovu::SequentialUuidGenerator uuids_;
    std::map<const platform::RunningApplication*, zavorovu::Uuid> tokens_;
};

}  // namespace veskadock::testing
