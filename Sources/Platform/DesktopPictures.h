#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QImage>

#include "ZavoRovu/rules/Rect.h"

namespace platform {

// Where one display's desktop picture comes from.
struct DesktopPictureSource {
    enum class Kind {
        // An image file the desktop's settings name.
        file,
        // The picture the desktop set on the root window, of which the display shows its part.
        rootPicture,
    };

    Kind kind = Kind::file;
    // For a file: its path, and when it was last changed (nanoseconds of the file
    // system's clock), nothing when that cannot be read.
    std::string path{};
    std::optional<std::int64_t> modified{};

    friend bool operator==(const DesktopPictureSource&, const DesktopPictureSource&) = default;
};

// The desktop pictures of the displays. Both calls block (a settings read may take up to
// a second) and may run on any thread; keep them off the main thread.
class DesktopPictures {
public:
    DesktopPictures() = default;
    DesktopPictures(const DesktopPictures&) = delete;
    DesktopPictures& operator=(const DesktopPictures&) = delete;
    virtual ~DesktopPictures() = default;

    // The source of the picture on the display named `displayName` (the output's name);
    // nothing when the desktop shows none.
    virtual std::optional<DesktopPictureSource> source(const std::string& displayName) = 0;
    // The root window's picture within `area` (window-server space), scaled to at most
    // `maximumPixels` on its longer side; a null image when there is none.
    virtual QImage rootPicture(const zavorovu::Rect& area, int maximumPixels) = 0;
};

// When the file at `path` was last changed, as DesktopPictureSource::modified holds it.
std::optional<std::int64_t> fileModificationTime(const std::string& path);

}  // namespace platform
