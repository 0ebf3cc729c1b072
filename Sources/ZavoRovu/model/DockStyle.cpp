/*
 * Repairs a style's numbers and resets a style to the defaults. Both return a new style and leave
 * their input untouched.
 */
#include "ZavoRovu/model/DockStyle.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <algorithm>
#include <cmath>

namespace zavorovu {

DockStyle DockStyle::normalized() const {
    // Checked before clamping, since std::clamp would let a NaN through and turn an infinity into
    // a bound. Even opacity is checked, though it is replaced by 1 below.
    for (double value : {iconSize, spacing, padding, radius, opacity, borderWidth, magnificationScale, thickness}) {
        if (!std::isfinite(value)) throw ConfigError::invalid(L("外观含非有限数字"));
    }
    DockStyle copy = *this;
    copy.iconSize = std::clamp(iconSize, iconSizeMinimum, iconSizeMaximum);
    copy.spacing = std::clamp(spacing, 0.0, 32.0);
    copy.padding = std::clamp(padding, 2.0, 40.0);
    copy.radius = std::clamp(radius, 0.0, 64.0);
    copy.borderWidth = std::clamp(borderWidth, 0.0, 8.0);
    copy.magnificationScale = std::clamp(magnificationScale, 1.0, 4.0);
    // The lower bound of 0 keeps the automatic thickness intact.
    copy.thickness = std::clamp(thickness, 0.0, 200.0);
    copy.opacity = 1;
    copy.material = "native";
    return copy;
}

DockStyle DockStyle::native(const DockStyle& preserving) {
    DockStyle look;
    look.vertical = preserving.vertical;
    return look;
}

}  // namespace zavorovu
