#pragma once

#include "ZavoRovu/model/DockGlassEffect.h"

#include <optional>
#include <string>

namespace zavorovu {

// How a Dock looks. The defaults are the system's native look.
struct DockStyle {
    double iconSize = 48;
    double spacing = 2;
    double padding = 7;
    double radius = 24;
    double opacity = 1;
    double borderWidth = 0.5;
    std::string tint = "#A6A6A6";
    std::string accent = "#404044";
    std::string material = "native";
    std::optional<DockGlassEffect> glassEffect;  // absent: no explicit choice
    std::string theme = "macOS 原生";
    bool magnification = false;
    double magnificationScale = 1.22;
    bool vertical = false;
    bool fullWidth = false;
    bool notch = false;
    double thickness = 0;  // least size across the edge; 0: automatic
    std::string effect = "none";
    bool labels = false;

    static constexpr double iconSizeMinimum = 16;
    static constexpr double iconSizeMaximum = 128;

    // The copy with every number within its range, opacity 1 and material "native";
    // throws ConfigError for a number that is not finite.
    DockStyle normalized() const;

    // The native look, keeping only `preserving.vertical`.
    static DockStyle native(const DockStyle& preserving);

    friend bool operator==(const DockStyle&, const DockStyle&) = default;
};

}  // namespace zavorovu
