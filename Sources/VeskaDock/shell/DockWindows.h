#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/shell/ShellServices.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The Dock windows of the running application: the coordinator over the services start-up
// built, with a real panel window per entry (none shown in a headless test run).
class DockWindowsFactory final : public DockCoordinatorFactory {
public:
    // `displayReview`: the review of the Dock windows' display logic, where no Dock is
    // presented.
    // The bundle's information values, for the panels' titles.
    using BundleInfo = std::function<std::optional<std::string>(const std::string& key)>;

    // `files`: the data directory's, for the system Dock's recovery record.
    DockWindowsFactory(bool displayReview, BundleInfo bundleInfo, zavorovu::StorageFiles files)
        : displayReview_(displayReview), bundleInfo_(std::move(bundleInfo)), files_(std::move(files)) {}

    std::unique_ptr<DockCoordination> make(const Services& services) override;

private:
    bool displayReview_;
    BundleInfo bundleInfo_;
    zavorovu::StorageFiles files_;
};

}  // namespace veskadock
