/*
 * Keeps an overlay's state in plain fields and writes its history as text lines, so that order and
 * lifetime can be read back without a window. Surfaces made through one factory share one log, and
 * each line starts with the surface's name. Creation, closing, level changes, ordering front and
 * ordering out leave a line, while setImage, setFrame and orderAboveDock only change fields.
 */
#include "VeskaDock/strip/OverlaySurface.h"

#include <charconv>

namespace veskadock {

namespace {

std::string number(double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 48.0 gives "48" and 0.5 gives "0.5". The longest such text takes 24
    // characters, so the buffer suffices.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

RecordingOverlaySurface::RecordingOverlaySurface(std::shared_ptr<Log> log, std::string name,
                                                 const zavorovu::Rect& frame)
    : log_(std::move(log)), name_(std::move(name)), frame_(frame) {
    ++log_->made;
    ++log_->live;
    record("made " + number(frame.x) + " " + number(frame.y) + " " + number(frame.w) + " " + number(frame.h));
}

RecordingOverlaySurface::~RecordingOverlaySurface() {
    // The log is held by shared pointer, so the closing line stays readable after the surface is
    // gone.
    --log_->live;
    record("closed");
}

OverlaySurfaceFactory RecordingOverlaySurface::factory(std::shared_ptr<Log> log) {
    return [log](const zavorovu::Rect& frame) -> std::unique_ptr<OverlaySurface> {
        // The name is built before the constructor raises the count: with made at 0 the first
        // surface is "overlay1". Closing lowers live but not made, so a later surface does not
        // reuse a name.
        return std::make_unique<RecordingOverlaySurface>(log, "overlay" + std::to_string(log->made + 1), frame);
    };
}

void RecordingOverlaySurface::setImage(std::shared_ptr<const void> image, double scale) {
    image_ = std::move(image);
    scale_ = scale;
}

void RecordingOverlaySurface::setFrame(const zavorovu::Rect& frame) { frame_ = frame; }

void RecordingOverlaySurface::orderFront() {
    visible_ = true;
    record("front");
}

void RecordingOverlaySurface::setLevel(int level) {
    level_ = level;
    record("level " + std::to_string(level));
}

void RecordingOverlaySurface::orderAboveDock() { visible_ = true; }

void RecordingOverlaySurface::orderOut() {
    visible_ = false;
    record("out");
}

void RecordingOverlaySurface::record(const std::string& line) { log_->lines.push_back(name_ + " " + line); }

}  // namespace veskadock
