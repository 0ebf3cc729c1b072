#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/PanelWindow.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

class DockPanelContent;

// The preview of a file drag from another application over the Docks. The window server
// hands such a drag to the topmost window at the pointer that takes input there (on X11
// through XDND), so the panel that hears it is the only one that may preview it: its Dock
// does while it is shown, revealed and taking input, and the pointer is on its content.
// Moving off a Dock clears its preview at once; a release over it leaves the preview up
// for a moment, unless another drag starts. Main thread only.
class DockDragHover {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        // Whether the left mouse button is still held: a drag that leaves a panel while it
        // is went elsewhere, else it was released (or cancelled) over the panel.
        std::function<bool()> buttonHeld;
        // The bar of the entry with that key that previews a drag at the point; none when
        // the entry is gone or its Dock may not preview now.
        std::function<DockPanelContent*(const std::string& key, zavorovu::Point)> barAt;
        // The bar of the entry with that key; none once it is gone.
        std::function<DockPanelContent*(const std::string& key)> bar;
    };

    static constexpr double releaseLinger = 0.1;

    explicit DockDragHover(Environment environment) : environment_(std::move(environment)) {}

    // A drag heard by the panel of the entry with that key.
    void dragged(const std::string& key, const PanelWindow::DragEvent& event);
    // Ends the watch and clears the preview at once.
    void stop();
    // The entry goes: its preview ends with it.
    void forget(const std::string& key);

    // The entry whose bar shows the preview.
    const std::optional<std::string>& previewing() const { return previewing_; }
    // A drag runs over a panel.
    bool watching() const { return watching_; }

private:
    void update(const std::string& key, zavorovu::Point point, const std::vector<std::string>& files);
    void clearPreview();
    void finish();

    Environment environment_;
    std::optional<std::string> previewing_;
    bool watching_ = false;
    platform::ScopedCancellable linger_;
};

}  // namespace veskadock
