#include <gtest/gtest.h>

#include "ZavoRovu/rules/ItemSizing.h"

#include <optional>

using namespace zavorovu;

namespace {
DockItem item(ItemKind kind, std::optional<std::string> length = std::nullopt) {
    DockItem result;
    result.kind = kind;
    if (length) result.options["length"] = *length;
    return result;
}
DockStyle withIconSize(double size) {
    DockStyle style;
    style.iconSize = size;
    return style;
}
}  // namespace

TEST(ItemSizingTest, LengthAlongTheBar) {
    struct Case {
        const char* name;
        DockItem item;
        double iconSize;
        double expected;
    };
    const Case cases[] = {
        {"spacer default", item(ItemKind::spacer), 48, 24},
        {"divider default", item(ItemKind::divider), 48, 20.16},
        {"divider default at its minimum", item(ItemKind::divider), 16, 10},
        {"spacer default small", item(ItemKind::spacer), 16, 8},
        {"divider below minimum", item(ItemKind::divider, "5"), 48, 10},
        {"divider above maximum", item(ItemKind::divider, "12000"), 48, 3000},
        {"spacer minimum", item(ItemKind::spacer, "0.2"), 48, 1},
        {"spacer as given", item(ItemKind::spacer, "37.5"), 48, 37.5},
        {"leading blank", item(ItemKind::divider, " 40"), 48, 20.16},
        {"not a number", item(ItemKind::spacer, "abc"), 48, 24},
        {"infinite: default without bounds", item(ItemKind::divider, "inf"), 16, 16 * 0.42},
        {"NaN: default without bounds", item(ItemKind::spacer, "nan"), 1, 0.5},
        {"application ignores length", item(ItemKind::app, "200"), 48, 48},
        {"folder stack", item(ItemKind::folderStack), 64, 64},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ItemSizing::length(c.item, withIconSize(c.iconSize), false), c.expected, 1e-9) << c.name;
        EXPECT_NEAR(ItemSizing::length(c.item, withIconSize(c.iconSize), true), c.expected, 1e-9) << c.name;
    }
}
