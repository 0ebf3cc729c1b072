#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "VeskaDock/runtime/WindowRecords.h"

namespace veskadock {

// Turns the window list plus Accessibility into the three window lists of the runtime
// model. The window list is read on every pass; Accessibility only for applications that
// show a sign of a minimization (a window left the screen, a new window appeared off
// screen, a reported event), for those not read yet, and at two confirmation instants
// after each sign, all within a budget per pass. It keeps what it learned between
// passes. Touched by the catalog read queue alone.
class NativeWindowCatalogReader {
public:
    using Owner = WindowCatalogContext::Owner;
    using Now = std::function<double()>;
    using Trusted = std::function<bool()>;
    using ReadWindows = std::function<std::vector<WindowInfo>(const WindowCatalogContext&)>;
    // Nothing when the read failed or ran past its deadline.
    using ReadMinimized = std::function<std::optional<std::vector<WindowInfo>>(const std::vector<WindowInfo>&,
                                                                               const Owner&, double deadline)>;

    static constexpr double passBudget = 0.2;
    static constexpr double applicationBudget = 0.05;
    static constexpr double firstConfirmation = 0.33;
    static constexpr double secondConfirmation = 0.73;
    // A failed read is tried again after a back-off that doubles up to this, each try
    // with a longer allowance, up to the whole pass budget.
    static constexpr double firstRetry = 0.33;
    static constexpr double longestRetry = 5;

    NativeWindowCatalogReader(Now now, Trusted trusted, ReadWindows readWindows, ReadMinimized readMinimized);

    // One pass; blocking.
    WindowCatalogSnapshot read(const WindowCatalogContext& context);

    // For tests.
    const std::set<std::int32_t>& pending() const { return pending_; }
    const std::map<std::int32_t, std::vector<double>>& confirmationTimes() const { return confirmationTimes_; }

private:
    struct Retry {
        int failures = 0;
        double notBefore = 0;
    };

    void synchronizeMinimized(const std::vector<WindowInfo>& windows, const WindowCatalogContext& context);
    void forget();

    Now now_;
    Trusted trusted_;
    ReadWindows readWindows_;
    ReadMinimized readMinimized_;

    std::optional<WindowCatalogContext> input_;
    std::map<std::int32_t, std::map<std::uint32_t, bool>> presence_;
    std::map<std::int32_t, std::vector<WindowInfo>> minimized_;
    std::set<std::int32_t> pending_;
    std::map<std::int32_t, std::vector<double>> confirmationTimes_;
    std::map<std::int32_t, Retry> retries_;
};

}  // namespace veskadock
