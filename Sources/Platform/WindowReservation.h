#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// One panel window of ours that keeps a strip along an edge of its display from other
// applications' windows. Both rectangles are in window-server space: `bounds` is the
// display's visible frame, `usable` what is left of it for other windows.
struct ReservedStrip {
    // The panel's native window.
    std::uint64_t window = 0;
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    zavorovu::Rect bounds{};
    zavorovu::Rect usable{};

    friend bool operator==(const ReservedStrip&, const ReservedStrip&) = default;
};

// Keeps other applications' windows out of the strips our Docks reserve, and lets them
// back when a strip goes. Each update states every strip this process reserves; an
// empty one reserves nothing. Main thread only.
class WindowReservation {
public:
    virtual ~WindowReservation() = default;

    // After a layout: a request equal to the last such one is ignored (false); otherwise
    // it is remembered and applied.
    bool updateForLayout(const std::vector<ReservedStrip>& strips);
    const std::optional<std::vector<ReservedStrip>>& lastLayoutRequest() const { return lastLayoutRequest_; }
    // The next layout request counts as new.
    void forgetLastLayoutRequest() { lastLayoutRequest_.reset(); }

    // Reserves exactly these strips from now on, repeat or not. Nothing after shutdown.
    void update(const std::vector<ReservedStrip>& strips);
    // Before sleep: forgets the last layout request; what is reserved stays.
    virtual void suspend() { forgetLastLayoutRequest(); }
    // After a wake: windows that refused to move are tried again at the next update.
    virtual void retryRefusedWindows() {}
    // Withdraws every strip; later updates do nothing.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

protected:
    virtual void apply(const std::vector<ReservedStrip>& strips) = 0;

private:
    std::optional<std::vector<ReservedStrip>> lastLayoutRequest_;
    bool shutDown_ = false;
};

}  // namespace platform
