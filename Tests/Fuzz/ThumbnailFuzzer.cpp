// A picture of the desktop's thumbnail cache, as any thumbnailer or file manager wrote
// it. One is used only when its Thumb::URI is the file's address and its Thumb::MTime the
// file's modification time, and it is never larger than a thumbnail is; anything else is
// refused.
//
// Input: the PNG file, then after a NUL the file's address and after another its
// modification time in decimal.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/browser/BrowserThumbnails.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using veskadock::BrowserThumbnails;
using wharfline::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 2);
    const std::string uri(parts.extras[0]);
    std::int64_t modified = 0;
    try {
        modified = std::stoll(std::string(parts.extras[1]));
    } catch (const std::exception&) {}
    const std::string file = wharfline::fuzz::Scratch::emptied() + "/thumbnail.png";
    std::ofstream(file, std::ios::binary) << parts.main;

    const QImage picture = BrowserThumbnails::fromCache(file, uri, modified);
    if (picture.isNull()) return 0;
    require(picture.text(QStringLiteral("Thumb::URI")).toStdString() == uri, "a thumbnail is of the file's address");
    require(picture.text(QStringLiteral("Thumb::MTime")).toLongLong() == modified,
            "a thumbnail is of the file as it is now");
    require(picture.width() <= BrowserThumbnails::largestThumbnail &&
                picture.height() <= BrowserThumbnails::largestThumbnail,
            "a thumbnail is no larger than the cache's largest");
    return 0;
}
