// The bytes a web server sends as a site's icon, through the check every icon the Dock
// keeps must pass. Bytes are refused with the icon's own error, or accepted as an image
// of the format found in them that the Dock can draw within its limits; the check never
// lets the decoder allocate past the largest acceptable picture.
//
// Input: the bytes as downloaded.

#include "Fuzz/FuzzSupport.h"
#include "Platform/IconProvider.h"
#include "VeskaDock/store/ItemSettingsResources.h"
#include "ZavoRovu/model/ConfigError.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using veskadock::ItemSettingsResources;
using wharfline::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = wharfline::fuzz::bytesOf(data, size);
    std::string format;
    try {
        format = ItemSettingsResources::validateImage(bytes);
    } catch (const zavorovu::ConfigError&) {
        return 0;
    }
    require(!format.empty(), "an accepted icon has a format");
    require(bytes.size() <= ItemSettingsResources::maximumImageBytes, "an accepted icon is within the size limit");

    // As a Dock item draws the icon it kept.
    const std::string file = wharfline::fuzz::Scratch::emptied() + "/icon";
    std::ofstream(file, std::ios::binary) << bytes;
    const platform::ImageLimits limits{static_cast<std::int64_t>(ItemSettingsResources::maximumImageBytes),
                                       ItemSettingsResources::maximumImagePixels};
    const QImage drawn = platform::decodeImageFile(file, 64, limits);
    require(drawn.isNull() || (drawn.width() <= ItemSettingsResources::maximumImageSide &&
                               drawn.height() <= ItemSettingsResources::maximumImageSide),
            "an icon drawn is within the limits");
    return 0;
}
