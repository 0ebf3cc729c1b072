#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Scheduler.h"

namespace veskadock {

class WindowMinimizationBackend;
class WindowPlacementBackend;

// The activation log's window-placement lines, each "placement " and its message. The
// message is built only when it is written: never in the background test mode and never
// without a sink.
class PlacementLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Message = std::function<std::string()>;

    PlacementLog(Sink sink, bool backgroundTest) : sink_(std::move(sink)), backgroundTest_(backgroundTest) {}

    void note(const Message& message) const {
        if (backgroundTest_ || !sink_) return;
        sink_("placement " + message());
    }

private:
    Sink sink_;
    bool backgroundTest_;
};

// What a window looked like before the first of a chain of moves: a chain of quick
// moves keeps that size, and a window that covered a display's usable area stays full.
struct WindowPlacementOriginal {
    double width = 0;
    double height = 0;
    bool fillsScreen = false;

    friend bool operator==(const WindowPlacementOriginal&, const WindowPlacementOriginal&) = default;
};

// The tables of the actions on other applications' windows: who holds the newest lease
// per application instance, and which placement and minimization requests are in
// flight. One per application (and one per test), main thread only. Request numbers
// grow and are never reused, so the newest of several entries is the one numbered last.
class WindowActionsContext {
public:
    struct PlacementRequest {
        std::shared_ptr<WindowPlacementBackend> backend;
        std::optional<WindowPlacementOriginal> original;
    };

    WindowActionsContext(platform::Scheduler& scheduler, bool backgroundTest, PlacementLog::Sink log)
        : scheduler_(scheduler), backgroundTest_(backgroundTest), log_(std::move(log), backgroundTest) {}
    WindowActionsContext(const WindowActionsContext&) = delete;
    WindowActionsContext& operator=(const WindowActionsContext&) = delete;

    platform::Scheduler& scheduler() const { return scheduler_; }
    bool backgroundTest() const { return backgroundTest_; }
    const PlacementLog& log() const { return log_; }

    std::uint64_t nextRequestID() { return ++lastRequestID_; }

    // Application instance key -> the request number of the newest lease on it.
    std::map<std::string, std::uint64_t> leaseRequests;
    std::map<std::uint64_t, PlacementRequest> placementRequests;
    std::map<std::uint64_t, std::shared_ptr<WindowMinimizationBackend>> minimizationRequests;

private:
    platform::Scheduler& scheduler_;
    const bool backgroundTest_;
    const PlacementLog log_;
    std::uint64_t lastRequestID_ = 0;
};

}  // namespace veskadock
