#pragma once

#include "ZavoRovu/model/DockBehavior.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockStyle.h"

namespace zavorovu {

// A Dock's look and behaviour, copied to be applied to another Dock.
struct DockSettingsClipboard {
    DockStyle style;
    DockBehavior behavior;

    explicit DockSettingsClipboard(const DockConfig& dock) : style(dock.style), behavior(dock.behavior) {}

    // The Dock with the copied settings, except those that tie it to its place, its
    // Spaces and its shortcut, which stay the target's own.
    DockConfig applying(DockConfig target) const;

    friend bool operator==(const DockSettingsClipboard&, const DockSettingsClipboard&) = default;
};

}  // namespace zavorovu
