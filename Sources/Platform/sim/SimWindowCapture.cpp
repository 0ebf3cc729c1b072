/*
 * Answers list and capture calls from a scripted set of windows, with one mutex guarding the
 * script and the record of captures. The setters change the script and the next call reads it. A
 * capture settles its outcome under the lock, then spends its latency and paints the picture
 * outside it.
 */
#include "Platform/sim/SimWindowCapture.h"

#include <algorithm>

namespace platform::sim {

bool SimWindowCapture::accessAllowed() {
    std::lock_guard lock(mutex_);
    return allowed_;
}

std::optional<std::vector<CapturableWindow>> SimWindowCapture::capturableWindows() {
    std::lock_guard lock(mutex_);
    // Each unreadable list uses up one scripted failure: failLists(2) gives nullopt twice, then
    // the windows again. An empty vector is a different answer, a readable list without windows.
    if (listFailures_ > 0) {
        --listFailures_;
        return std::nullopt;
    }
    std::vector<CapturableWindow> listed;
    for (const auto& window : windows_)
        listed.push_back({window.number, window.frame, window.pid, window.level, window.title});
    return listed;
}

QImage SimWindowCapture::capture(std::uint32_t number, int width, int height) {
    double latency = 0;
    QColor colour;
    {
        // The lock ends before elapse(): the mutex is not recursive, so work that ran while time
        // passes and called back in here would block.
        std::lock_guard lock(mutex_);
        // Recorded before any check, so refused, failed and unknown captures count too, with the
        // time before the latency.
        captures_.push_back({number, width, height, scheduler_.uptime()});
        latency = latency_;
        const auto window = std::find_if(windows_.begin(), windows_.end(),
                                         [&](const Window& candidate) { return candidate.number == number; });
        // Returns at once, spending neither latency nor one of the window's scripted failures.
        if (window == windows_.end() || !allowed_) return {};
        if (window->failures > 0) {
            --window->failures;
            return {};
        }
        colour = window->colour;
    }
    if (latency > 0) scheduler_.elapse(latency);
    // A size out of range is refused only after the latency has passed; maximumSide itself is
    // still accepted.
    if (width < 1 || height < 1 || width > maximumSide || height > maximumSide) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

void SimWindowCapture::setAccessAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    allowed_ = allowed;
}

void SimWindowCapture::addWindow(std::uint32_t number, zavorovu::Rect frame, QColor colour) {
    std::lock_guard lock(mutex_);
    windows_.push_back({number, frame, colour, 0});
}

void SimWindowCapture::setOwner(std::uint32_t number, std::int32_t pid, std::string title, std::int32_t level) {
    std::lock_guard lock(mutex_);
    for (auto& window : windows_)
        if (window.number == number) {
            window.pid = pid;
            window.level = level;
            window.title = title;
        }
}

void SimWindowCapture::removeWindow(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const Window& window) { return window.number == number; });
}

void SimWindowCapture::setColour(std::uint32_t number, QColor colour) {
    std::lock_guard lock(mutex_);
    for (auto& window : windows_)
        if (window.number == number) window.colour = colour;
}

void SimWindowCapture::setLatency(double seconds) {
    std::lock_guard lock(mutex_);
    latency_ = seconds;
}

void SimWindowCapture::failCaptures(std::uint32_t number, int count) {
    std::lock_guard lock(mutex_);
    for (auto& window : windows_)
        if (window.number == number) window.failures = count;
}

void SimWindowCapture::failLists(int count) {
    std::lock_guard lock(mutex_);
    listFailures_ = count;
}

std::vector<SimWindowCapture::Capture> SimWindowCapture::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

}  // namespace platform::sim
