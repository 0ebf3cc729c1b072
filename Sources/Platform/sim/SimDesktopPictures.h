#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DesktopPictures.h"

namespace platform::sim {

// Desktop pictures the test names per display, and a root picture it paints; every
// call is counted. Thread-safe.
class SimDesktopPictures final : public DesktopPictures {
public:
    std::optional<DesktopPictureSource> source(const std::string& displayName) override;
    QImage rootPicture(const zavorovu::Rect& area, int maximumPixels) override;

    void setSource(const std::string& displayName, std::optional<DesktopPictureSource> source);
    // The whole root window's picture, its top-left corner at the origin of window-server space.
    void setRootPicture(QImage picture);

    int sourceReads() const;
    std::vector<zavorovu::Rect> rootReads() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DesktopPictureSource> sources_;
    QImage root_;
    int sourceReads_ = 0;
    std::vector<zavorovu::Rect> rootReads_;
};

}  // namespace platform::sim
