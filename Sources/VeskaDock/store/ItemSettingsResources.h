#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veskadock {

// Resources of the item editor that other subsystems share.
class ItemSettingsResources {
public:
    static constexpr std::size_t maximumImageBytes = 9'999'999;
    static constexpr int maximumImageSide = 8'192;
    static constexpr long long maximumImagePixels = 16'000'000;

    // Accepts bytes that make a usable custom icon: at most `maximumImageBytes`, every
    // image of the file between 1 and `maximumImageSide` pixels on each side with at
    // most `maximumImagePixels` pixels, the sizes read from the headers before anything
    // is decoded, and the first image decodable. Answers the detected format's name in
    // lower case ("png", "jpeg", "ico", ...). Throws zavorovu::ConfigError otherwise.
    static std::string validateImage(std::string_view bytes);
};

}  // namespace veskadock
