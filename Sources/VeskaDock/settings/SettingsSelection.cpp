/*
 * Changing the pane runs willSelect while pane() still answers the old one, then stores the
 * revision and pane before paneChanged, so receivers read the new state.
 */
#include "VeskaDock/settings/SettingsSelection.h"

namespace veskadock {

std::string_view paneTitle(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::docks: return "Docks";
        case SettingsPane::general: return "General";
        case SettingsPane::about: return "About";
    }
    return "Docks";
}

SettingsSelection::SettingsSelection(QObject* parent) : QObject(parent) {}

void SettingsSelection::select(SettingsPane pane) {
    if (pane == pane_) return;
    if (willSelect) willSelect();
    ++revision_;
    pane_ = pane;
    emit paneChanged(pane);
}

}  // namespace veskadock
