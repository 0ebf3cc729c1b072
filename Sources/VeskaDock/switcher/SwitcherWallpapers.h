#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "Platform/DesktopPictures.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// The desktop picture of each display as a small thumbnail for the switcher's map, read
// once per display away from the main thread and kept for the run. A file that could not
// be decoded is not read again while its modification time stays the same, however often
// the map asks. Main thread.
class SwitcherWallpapers final {
public:
    static constexpr int maximumPixels = 900;

    SwitcherWallpapers(platform::DesktopPictures& pictures, platform::SerialQueue& queue);
    SwitcherWallpapers(const SwitcherWallpapers&) = delete;
    SwitcherWallpapers& operator=(const SwitcherWallpapers&) = delete;

    // Starts one read for each display neither kept nor being read; `onLoad` runs once
    // for every read that gave a picture, after it was kept.
    void load(const std::vector<SwitcherDisplay>& displays, std::function<void()> onLoad);
    // The kept picture, or null; never starts a read.
    const QImage* image(const std::string& display) const;
    bool loading(const std::string& display) const { return loading_.contains(display); }

private:
    using Failures = std::map<std::string, std::optional<std::int64_t>>;
    struct Outcome {
        QImage image;
        // A file that could not be decoded, with its modification time.
        std::optional<std::pair<std::string, std::optional<std::int64_t>>> failed;
    };

    static Outcome read(platform::DesktopPictures& pictures, const SwitcherDisplay& display, const Failures& failures);

    platform::DesktopPictures& pictures_;
    platform::SerialQueue& queue_;
    std::map<std::string, QImage> images_;
    std::set<std::string> loading_;
    Failures failures_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
