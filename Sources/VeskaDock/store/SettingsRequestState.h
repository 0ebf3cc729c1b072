#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <QObject>

#include "VeskaDock/store/CustomIconImportService.h"
#include "VeskaDock/store/ItemEditorRequest.h"

namespace veskadock {

// What the settings window is asked for and shows of running work: a counter bumped to
// bring the window up, the item whose editor it should open, and the destinations whose
// custom-icon download runs. The store owns it and hands it out as
// `store.settingsRequests()`; its own operations make the requests. Published properties
// announce as the store's do. Main thread only.
class SettingsRequestState final : public QObject {
    Q_OBJECT

public:
    using IconImportDestinations = std::set<CustomIconImportService::Destination>;

    explicit SettingsRequestState(QObject* parent = nullptr);

    // Published.
    std::int64_t managerPageRequest() const { return managerPageRequest_; }
    const std::optional<ItemEditorRequest>& requestedEditor() const { return requestedEditor_; }
    const IconImportDestinations& iconImportDestinations() const { return iconImportDestinations_; }
    void setManagerPageRequest(std::int64_t value);
    void setRequestedEditor(std::optional<ItemEditorRequest> value);
    void setIconImportDestinations(IconImportDestinations value);

signals:
    void objectWillChange();
    void managerPageRequestChanged(const std::int64_t& value);
    void requestedEditorChanged(const std::optional<ItemEditorRequest>& value);
    void iconImportDestinationsChanged(const IconImportDestinations& value);

private:
    std::int64_t managerPageRequest_ = 0;
    std::optional<ItemEditorRequest> requestedEditor_;
    IconImportDestinations iconImportDestinations_;
};

}  // namespace veskadock
