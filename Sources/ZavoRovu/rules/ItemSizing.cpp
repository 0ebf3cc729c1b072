/*
 * Gives an item's length along the bar, using a share of the icon size where the option is missing
 * or unreadable.
 */
#include "ZavoRovu/rules/ItemSizing.h"

#include <algorithm>
#include <cmath>

#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu::ItemSizing {

double length(const DockItem& item, const DockStyle& style, bool /*vertical*/) {
    const bool spacer = item.kind == ItemKind::spacer;
    if (!spacer && item.kind != ItemKind::divider) return style.iconSize;

    const double fallback = style.iconSize * (spacer ? 0.5 : 0.42);
    double value = fallback;
    if (auto found = item.options.find("length"); found != item.options.end()) {
        value = decimal::parseDouble(found->second).value_or(fallback);
    }
    // Tested before the clamp, which would let NaN through and turn an infinity into one of the
    // limits.
    if (!std::isfinite(value)) return fallback;
    return std::min(std::max(value, spacer ? 1.0 : 10.0), 3000.0);
}

}  // namespace zavorovu::ItemSizing
