/*
 * Pastes the held style and behaviour onto a target Dock that is passed by value, so the caller's
 * Dock changes only if the result is assigned back.
 */
#include "ZavoRovu/operations/DockSettingsClipboard.h"

namespace zavorovu {

DockConfig DockSettingsClipboard::applying(DockConfig target) const {
    // Starting from the copied style and putting back the target's values means that a style field
    // is pasted unless it is restored here; the behaviour below works the same way.
    DockStyle pastedStyle = style;
    pastedStyle.vertical = target.style.vertical;
    pastedStyle.fullWidth = target.style.fullWidth;
    pastedStyle.notch = target.style.notch;

    DockBehavior pastedBehavior = behavior;
    const DockBehavior& own = target.behavior;
    pastedBehavior.autoHide = own.autoHide;
    pastedBehavior.allSpaces = own.allSpaces;
    pastedBehavior.spaceID = own.spaceID;
    pastedBehavior.level = own.level;
    pastedBehavior.reserveSpace = own.reserveSpace;
    pastedBehavior.shortcutKey = own.shortcutKey;
    pastedBehavior.shortcutModifiers = own.shortcutModifiers;
    pastedBehavior.shortcutLabel = own.shortcutLabel;
    pastedBehavior.positionLocked = own.positionLocked;

    target.style = std::move(pastedStyle);
    target.behavior = std::move(pastedBehavior);
    return target;
}

}  // namespace zavorovu
