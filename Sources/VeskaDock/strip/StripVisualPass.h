#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/strip/StripCell.h"
#include "ZavoRovu/model/DockStyle.h"

namespace veskadock {

// What the runtime model says about one cell's application, as far as its face shows it.
struct FacePresentation {
    std::optional<std::string> badge{};
    bool dimmed = false;
    bool attention = false;  // an attention request is running
};

// The facts of one visual pass of a strip.
struct StripVisualContext {
    zavorovu::DockStyle style{};
    double layoutScale = 1;
    bool vertical = false;
    bool dark = false;
    double windowScale = 1;
    std::optional<double> screenScale{};
    std::string attentionStyle = "bounce";
    bool trashFull = false;
    bool resizing = false;  // an icon-size drag is running
    std::chrono::system_clock::time_point now{};
    std::function<FacePresentation(const StripCell&)> presentation{};
    // A minimized window's tile: its picture (null while it has none) and its
    // application's icon.
    std::function<Picture(const StripCell&)> thumbnail{};
    std::function<Picture(const StripCell&)> thumbnailIcon{};
};

// Renders each cell's face when what it shows changed, and only then. Main thread.
class StripVisualPass {
public:
    explicit StripVisualPass(IconCache& cache) : cache_(cache) {}

    // True when any cell's face changed: the strip then lays its cells out again.
    bool run(const std::vector<StripCellPtr>& cells, const StripVisualContext& context, bool clockOnly);

    int renders() const { return renders_; }

private:
    IconCache& cache_;
    int renders_ = 0;
};

}  // namespace veskadock
