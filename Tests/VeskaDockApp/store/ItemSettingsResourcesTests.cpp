/*
 * Checks ItemSettingsResources::validateImage(), which returns the format name of an acceptable
 * picture and throws a ConfigError for others. Pictures are generated at and just past each limit,
 * so a shifted boundary shows up as a failed case.
 */
#include <gtest/gtest.h>

#include <string>

#include "VeskaDock/store/ItemSettingsResources.h"
#include "VeskaDockApp/store/TestImages.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {
namespace {

using test::encodedImage;
using test::iconFile;

const std::string invalidImage = "图标需为有效图片，小于 10MB 和 1600 万像素";

// Turns the result into one comparable string: the error's message, or "accepted" if nothing was
// thrown. Other exception types pass through and fail the test.
std::string refusal(const std::string& bytes) {
    try {
        ItemSettingsResources::validateImage(bytes);
    } catch (const zavorovu::ConfigError& error) {
        return error.message();
    }
    return "accepted";
}

// The limits are inclusive: a side of 8192 and a total of 4000 × 4000 = 16,000,000 pixels still
// pass.
TEST(ItemSettingsResources, AcceptsPicturesWithinTheLimitsAndNamesTheirFormat) {
    EXPECT_EQ(ItemSettingsResources::validateImage(encodedImage(1, 1)), "png");
    EXPECT_EQ(ItemSettingsResources::validateImage(encodedImage(8192, 1)), "png");
    EXPECT_EQ(ItemSettingsResources::validateImage(encodedImage(1, 8192)), "png");
    EXPECT_EQ(ItemSettingsResources::validateImage(encodedImage(4000, 4000)), "png");  // 16,000,000 pixels
    EXPECT_EQ(ItemSettingsResources::validateImage(encodedImage(3, 2, "bmp")), "bmp");
    EXPECT_EQ(ItemSettingsResources::validateImage(iconFile({encodedImage(16, 16), encodedImage(256, 256)})), "ico");
}

TEST(ItemSettingsResources, RefusesWhatIsNoUsablePicture) {
    const std::string png = encodedImage(2, 2);
    // The oversized rows break one limit each: 8193 × 1 is too long but has few pixels, while 4001
    // × 4000 = 16,004,000 has too many pixels with both sides allowed. The cut icon keeps its
    // whole directory, 6 + 16 = 22 bytes, but just 8 bytes after it.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not an image", "plain text, no picture at all"},
        {"truncated", png.substr(0, png.size() / 2)},
        {"too wide", encodedImage(8193, 1)},
        {"too tall", encodedImage(1, 8193)},
        {"too many pixels", encodedImage(4001, 4000)},
        // The directory says 16 by 16; the second image is 5,000 by 5,000.
        {"large image behind an icon's directory", iconFile({encodedImage(16, 16), encodedImage(5000, 5000)})},
        {"icon entry beyond the file", iconFile({encodedImage(16, 16)}).substr(0, 30)},
    };
    for (const auto& entry : cases) EXPECT_EQ(refusal(entry.bytes), invalidImage) << entry.name;
}

TEST(ItemSettingsResources, CountsBytesBeforeLookingAtThem) {
    // A valid picture padded past the limit; PNG decoders ignore what follows the end.
    std::string padded = encodedImage(1, 1);
    // Exactly the maximum is accepted and one byte more is refused. The picture itself stays the
    // same, so the size alone decides.
    padded.resize(ItemSettingsResources::maximumImageBytes, '\0');
    EXPECT_EQ(refusal(padded), "accepted");
    padded.push_back('\0');
    EXPECT_EQ(refusal(padded), invalidImage);
}

}  // namespace
}  // namespace veskadock
