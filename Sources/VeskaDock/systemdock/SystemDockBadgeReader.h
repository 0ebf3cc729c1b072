#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Accessibility.h"
#include "VeskaDock/runtime/BadgeSampling.h"

namespace veskadock {

// The badges the system Dock shows on its application tiles, read through Accessibility.
// Which tile belongs to which application is indexed once and reused while the tile
// list and the input stay the same, so a steady sample costs one children read and one
// label read per tracked tile. One read spends about `readBudget` at most. Used on one
// queue only.
class SystemDockBadgeReader final : public BadgeSource {
public:
    static constexpr const char* identifier = "com.apple.dock";
    static constexpr double readBudget = 0.25;
    static constexpr std::size_t maximumTiles = 300;

    // `now`: seconds of uptime.
    SystemDockBadgeReader(platform::Accessibility& accessibility, std::function<double()> now);

    std::optional<std::string> dockBundleIdentifier() const override { return identifier; }
    bool needsAccessibility() const override { return true; }
    BadgeSnapshot read(const BadgeReaderInput& input) override;

    // For tests: whether an index is in place, and how far an unfinished one got.
    bool hasIndex() const { return previous_.has_value(); }
    std::size_t pendingIndexPosition() const { return progress_ ? progress_->position : 0; }

private:
    using Tile = std::pair<platform::ax::Element, std::string>;
    struct Dock {
        std::int32_t pid = 0;
        std::optional<platform::RunningApplication::Date> launched;
        friend bool operator==(const Dock&, const Dock&) = default;
    };
    // A rebuild the budget cut short, resumed while its input and tiles stay the same.
    struct Progress {
        BadgeReaderInput input;
        std::vector<platform::ax::Element> tiles;
        std::size_t position = 0;
        std::vector<Tile> kept;
    };

    void resetIndex();
    // The tile's application path when its badge is wanted.
    std::optional<std::string> path(const platform::ax::Element& tile, const BadgeReaderInput& input);

    platform::Accessibility& accessibility_;
    std::function<double()> now_;
    std::optional<Dock> dock_;
    std::optional<platform::ax::Element> list_;
    std::optional<BadgeReaderInput> previous_;
    std::vector<platform::ax::Element> indexedTiles_;
    std::vector<Tile> tracked_;
    std::optional<Progress> progress_;
};

}  // namespace veskadock
