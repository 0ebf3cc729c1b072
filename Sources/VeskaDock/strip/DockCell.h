#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QColor>

#include "Platform/Workspace.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"

// One entry of a Dock as a cell: what the runtime model says about its application,
// its running dot, the side it faces, its sizes and names. The strip paints cells
// itself; a cell's interactive pieces are child widgets of their own. Main thread.
namespace veskadock {

// What the runtime model says about a cell's application.
struct DockCellPresentation {
    std::optional<std::int32_t> pid;
    std::optional<std::string> badge;
    bool dimmed = false;
    std::optional<double> attention;  // uptime until which it asks for attention
    std::optional<LaunchBounce> bounce;

    friend bool operator==(const DockCellPresentation&, const DockCellPresentation&) = default;
};

// The runtime facts a presentation reads; `runtimeFacts` reads them from the model.
struct CellRuntimeFacts {
    std::function<platform::RunningApplicationPtr(const zavorovu::DockItem&, const platform::RunningApplicationPtr&,
                                                  bool instanceBound)>
        presented;
    std::function<std::optional<std::string>(const zavorovu::DockItem&, const platform::RunningApplicationPtr&)> badge;
    std::function<bool(std::int32_t pid)> minimized;
    std::function<bool(std::int32_t pid)> hidden;
    std::function<std::optional<double>(std::int32_t pid)> attention;
    std::function<std::optional<LaunchBounce>(const std::optional<std::string>& path)> bounce;
};
CellRuntimeFacts runtimeFacts(const RuntimeService& runtime);

// One Dock cell's inputs. Live objects take part by identity only.
struct DockCell {
    const void* store = nullptr;
    const void* runtime = nullptr;
    zavorovu::DockConfig dock{};
    zavorovu::DockItem item{};
    platform::RunningApplicationPtr runningApp{};
    bool instanceBound = false;
    std::optional<zavorovu::Uuid> sourceID{};
    std::optional<WindowInfo> minimizedWindow{};
    const void* screen = nullptr;
    // The identity of `screen`'s display, when it has one.
    std::optional<std::string> screenIdentity{};
    std::optional<std::string> displayID{};
    bool visible = true;
    double magnificationScale = 1;
    double layoutScale = 1;
    bool showsRunningIndicator = true;
    std::string nameOwner{};
    const void* nameCoordinator = nullptr;
    const void* hoverController = nullptr;
    const void* panelState = nullptr;
    bool ejecting = false;

    // The side of the Dock on this display: its placement there, else its own.
    ViewEdge previewEdge() const;
    bool vertical() const;
    ViewSize unscaledSize() const;
    ViewSize baseSize() const;
    // The face at its magnified size.
    ViewSize surfaceSize() const;
    // The side the icon surface puts its running dot against.
    ViewEdge surfaceEdge() const;
    bool hasName() const;
    std::string displayName() const;
    // What a screen reader reads; `fileManagerName` as for CellPainter::presentedName.
    std::string accessibilityLabel(const std::string& fileManagerName = {}) const;
    std::string accessibilityValue(const DockCellPresentation& presentation) const;

    DockCellPresentation presentation(const CellRuntimeFacts& facts) const;
    // Whether the running dot shows for a process; `preferences` are the application's.
    bool showsIndicator(std::optional<std::int32_t> pid, const std::map<std::string, std::string>& preferences) const;
    std::optional<QColor> indicatorColor(std::optional<std::int32_t> pid,
                                         const std::map<std::string, std::string>& preferences, bool dark) const;

    // The cells a hosting view need not redraw compare equal.
    friend bool operator==(const DockCell& a, const DockCell& b);
};

// Turns the runtime model's change notices into redraws of one cell: only a changed
// presentation counts, and the first one seen is the cell's own.
class CellPresentationTracker {
public:
    // True when `presentation` differs from the last one seen.
    bool observe(const DockCellPresentation& presentation);
    int revision() const { return revision_; }

private:
    std::optional<DockCellPresentation> last_;
    int revision_ = 0;
};

}  // namespace veskadock
