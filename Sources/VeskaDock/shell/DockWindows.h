#pragma once

#include <memory>

#include "VeskaDock/shell/ShellServices.h"

namespace veskadock {

// The Dock windows of the running application: the coordinator over the services start-up
// built, with a real panel window per entry (none shown in a headless test run).
class DockWindowsFactory final : public DockCoordinatorFactory {
public:
    // `displayReview`: the review of the Dock windows' display logic, where no Dock is
    // presented.
    explicit DockWindowsFactory(bool displayReview) : displayReview_(displayReview) {}

    std::unique_ptr<DockCoordination> make(const Services& services) override;

private:
    bool displayReview_;
};

}  // namespace veskadock
