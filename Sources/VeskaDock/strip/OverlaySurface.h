#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A small borderless window above a Dock window that shows one picture: always on
// top, never takes focus, and lets every pointer event through to what lies below.
// Frames are in screen space (y up). Main thread.
class OverlaySurface {
public:
    virtual ~OverlaySurface() = default;

    // The picture (a cell's face image), drawn to fill the frame; `scale` is the Dock window's backing scale.
    virtual void setImage(std::shared_ptr<const void> image, double scale) = 0;
    virtual void setFrame(const zavorovu::Rect& frame) = 0;
    virtual bool visible() const = 0;
    // Shows the surface without activating anything.
    virtual void orderFront() = 0;
    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;
    // Keeps the surface just above the Dock window.
    virtual void orderAboveDock() = 0;
    virtual void orderOut() = 0;
};

// Makes a surface with the frame of its first picture.
using OverlaySurfaceFactory = std::function<std::unique_ptr<OverlaySurface>(const zavorovu::Rect& frame)>;

// A surface that only records what it was asked, for tests: every call is one line
// in the shared log, prefixed with the surface's name.
class RecordingOverlaySurface final : public OverlaySurface {
public:
    struct Log {
        std::vector<std::string> lines;
        int made = 0;
        int live = 0;
    };

    RecordingOverlaySurface(std::shared_ptr<Log> log, std::string name, const zavorovu::Rect& frame);
    ~RecordingOverlaySurface() override;

    // A factory naming its surfaces "overlay1", "overlay2", ...
    static OverlaySurfaceFactory factory(std::shared_ptr<Log> log);

    void setImage(std::shared_ptr<const void> image, double scale) override;
    void setFrame(const zavorovu::Rect& frame) override;
    bool visible() const override { return visible_; }
    void orderFront() override;
    int level() const override { return level_; }
    void setLevel(int level) override;
    void orderAboveDock() override;
    void orderOut() override;

    const zavorovu::Rect& frame() const { return frame_; }
    const std::shared_ptr<const void>& image() const { return image_; }
    double scale() const { return scale_; }

private:
    void record(const std::string& line);

    std::shared_ptr<Log> log_;
    std::string name_;
    zavorovu::Rect frame_;
    std::shared_ptr<const void> image_;
    double scale_ = 1;
    bool visible_ = false;
    int level_ = 0;
};

}  // namespace veskadock
