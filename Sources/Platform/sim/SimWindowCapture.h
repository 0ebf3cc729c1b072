#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QColor>

#include "Platform/ManualScheduler.h"
#include "Platform/WindowCapture.h"

namespace platform::sim {

// Windows the test lists, each captured as a picture filled with its colour. A capture
// takes the virtual time the test chooses and may fail as scripted; every capture is
// counted with the size asked for. Thread-safe.
class SimWindowCapture final : public WindowCapture {
public:
    struct Capture {
        std::uint32_t window = 0;
        int width = 0;
        int height = 0;
        // Virtual time it began.
        double began = 0;

        friend bool operator==(const Capture&, const Capture&) = default;
    };

    explicit SimWindowCapture(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    bool accessAllowed() override;
    std::optional<std::vector<CapturableWindow>> capturableWindows() override;
    QImage capture(std::uint32_t window, int width, int height) override;

    void setAccessAllowed(bool allowed);
    // Listed front to back in the order added.
    void addWindow(std::uint32_t number, zavorovu::Rect frame, QColor colour);
    // The window's owner, level and title as listed.
    void setOwner(std::uint32_t number, std::int32_t pid, std::string title, std::int32_t level = 0);
    void removeWindow(std::uint32_t number);
    void setColour(std::uint32_t number, QColor colour);
    // Virtual seconds each capture takes.
    void setLatency(double seconds);
    // The next `count` captures of the window fail.
    void failCaptures(std::uint32_t number, int count);
    // The next `count` lists cannot be read.
    void failLists(int count);

    std::vector<Capture> captures() const;

private:
    struct Window {
        std::uint32_t number = 0;
        zavorovu::Rect frame{};
        QColor colour{};
        int failures = 0;
        std::int32_t pid = 0;
        std::int32_t level = 0;
        std::string title{};
    };

    ManualScheduler& scheduler_;
    mutable std::mutex mutex_;
    bool allowed_ = true;
    double latency_ = 0;
    int listFailures_ = 0;
    std::vector<Window> windows_;
    std::vector<Capture> captures_;
};

}  // namespace platform::sim
