#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskaDock/shell/ShellServices.h"

namespace veskadock {

// The Dock windows of the running application: the coordinator over the services start-up
// built, with a real panel window per entry (none shown in a headless test run).
class DockWindowsFactory final : public DockCoordinatorFactory {
public:
    // `displayReview`: the review of the Dock windows' display logic, where no Dock is
    // presented.
    // The bundle's information values, for the panels' titles.
    using BundleInfo = std::function<std::optional<std::string>(const std::string& key)>;

    DockWindowsFactory(bool displayReview, BundleInfo bundleInfo)
        : displayReview_(displayReview), bundleInfo_(std::move(bundleInfo)) {}

    std::unique_ptr<DockCoordination> make(const Services& services) override;

private:
    bool displayReview_;
    BundleInfo bundleInfo_;
};

}  // namespace veskadock
