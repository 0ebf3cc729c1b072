/*
 * Changes the published values through `publish`, each with its own field and change signal.
 * Assigning a field directly would change it without emitting that signal.
 */
#include "VeskaDock/store/SettingsRequestState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

SettingsRequestState::SettingsRequestState(QObject* parent) : QObject(parent) {}

void SettingsRequestState::setManagerPageRequest(std::int64_t value) {
    publish(*this, managerPageRequest_, value, &SettingsRequestState::managerPageRequestChanged);
}

// An empty optional is a value like any other here: it withdraws the requested editor.
void SettingsRequestState::setRequestedEditor(std::optional<ItemEditorRequest> value) {
    publish(*this, requestedEditor_, std::move(value), &SettingsRequestState::requestedEditorChanged);
}

void SettingsRequestState::setIconImportDestinations(IconImportDestinations value) {
    publish(*this, iconImportDestinations_, std::move(value), &SettingsRequestState::iconImportDestinationsChanged);
}

}  // namespace veskadock
