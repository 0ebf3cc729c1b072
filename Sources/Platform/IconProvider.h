#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace platform {

// Where the picture of a file, an application or a desktop place comes from, and how
// image files are read. Two kinds of answer: a file to decode, or a themed icon to look
// up and draw; both can be drawn on any thread.
struct IconSource {
    // An image file to decode; empty when the icon is a themed one.
    std::string file{};
    // The name of a themed icon ("text-plain", "user-trash-full").
    std::string themeName{};

    bool empty() const { return file.empty() && themeName.empty(); }
    friend bool operator==(const IconSource&, const IconSource&) = default;
};

// Bounds of an image file read on behalf of a user's choice: larger files and larger
// pictures are refused instead of decoded.
struct ImageLimits {
    std::int64_t maximumBytes = 8 * 1024 * 1024;
    std::int64_t maximumPixels = 2048LL * 2048LL;
};

// The pictures of our own that stand in where no icon theme has one.
enum class FallbackPicture { trash, trashFull, folder, fileManager, application };

class IconProvider {
public:
    IconProvider() = default;
    IconProvider(const IconProvider&) = delete;
    IconProvider& operator=(const IconProvider&) = delete;
    virtual ~IconProvider() = default;

    // The icon of the file, folder or application entry at `path`: an application's
    // own icon, else its type's. Main thread.
    virtual IconSource sourceForFile(const std::string& path) const = 0;
    // The Trash, full or empty. Main thread.
    virtual IconSource trash(bool full) const = 0;
    // The desktop's file manager. Main thread.
    virtual IconSource fileManager() const = 0;
    // Whether the Trash holds anything. Any thread; reads the disk.
    virtual bool trashHasItems() const = 0;

    // A themed icon drawn at `pixels` a side; a null image when the theme has none.
    // Any thread: the drawing runs where it is called.
    // A symbolic icon stands in for a missing full-colour one; it comes marked (below).
    virtual QImage renderThemed(const std::string& name, int pixels) const = 0;
    // Our own picture of `picture` at `pixels` a side; a null image when the provider has
    // none. Any thread.
    virtual QImage renderFallback(FallbackPicture picture, int pixels) const;
    // An image file decoded within `limits`, scaled down to fit `pixels` a side when
    // `pixels` is positive; a null image when it cannot be read or is too large. Any
    // thread: the decoding runs where it is called.
    virtual QImage decodeFile(const std::string& path, int pixels, const ImageLimits& limits) const = 0;
};

// A symbolic icon is one shape that takes the colour of the text around it: its picture
// carries a mark, and whoever draws it gives it that colour.
void markSymbolic(QImage& image);
bool isSymbolic(const QImage& image);
// The shape of a picture (its coverage) filled with `colour`, without the mark.
QImage tintedSymbolic(const QImage& image, const QColor& colour);

// The picture scaled to fit a transparent square of `side` pixels, centred in it.
QImage squared(const QImage& image, int side);

// Decodes an image file within limits, as every provider does; any thread.
QImage decodeImageFile(const std::string& path, int pixels, const ImageLimits& limits);

}  // namespace platform
