/*
 * Checks how a color scheme reply of the desktop portal is read: 1 means dark, 0 and 2 do not, and
 * anything but a number gives no answer.
 */
#include "Platform/linux/X11Appearance.h"

#include <gtest/gtest.h>

#include <QDBusVariant>

namespace platform::test {
namespace {

TEST(PortalAppearanceTest, ColorSchemeOnePrefersDark) {
    struct Case {
        const char* name;
        QVariant reply;
        std::optional<bool> dark;
    };
    // The value is unwrapped through one or two variants before it is judged. The text "1" is
    // refused although QVariant could convert it, so the type counts and not just the value.
    const std::vector<Case> cases{
        {"prefer dark", QVariant::fromValue(1u), true},
        {"no preference", QVariant::fromValue(0u), false},
        {"prefer light", QVariant::fromValue(2u), false},
        {"wrapped once, as newer portals answer Read", QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))),
         true},
        {"wrapped twice, as older portals answer Read",
         QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))))), true},
        {"a text is no scheme", QVariant(QStringLiteral("1")), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(x11::portalPrefersDark(c.reply), c.dark);
    }
}

}  // namespace
}  // namespace platform::test
