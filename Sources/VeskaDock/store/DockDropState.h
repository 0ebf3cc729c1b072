#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QObject>

#include "VeskaDock/store/DockDrops.h"
#include "VeskaDock/store/DockEditSession.h"
#include "VeskaDock/store/DockFolderConflictQueue.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// What the drop intake and the drop handlers share: pending reads of dropped item
// providers, hand-overs to applications, the AirDrop share, drops into folders with their
// one queue of name-clash prompts, and the notice about a failed drop. The store owns it
// and hands it out as `store.drops()`. Published properties announce as the store's do;
// plain ones announce nothing. Main thread only.
class DockDropState final : public QObject {
    Q_OBJECT

public:
    using DropReads = std::map<zavorovu::Uuid, DockDropRead>;
    using ApplicationDropRequests = std::map<zavorovu::Uuid, DockApplicationDropRequest>;
    using FolderDropSessions = std::map<zavorovu::Uuid, DockFolderDropSessionEntry>;

    explicit DockDropState(QObject* parent = nullptr);
    ~DockDropState() override;

    // Published.
    const std::optional<DockApplicationDropFeedback>& dockApplicationDropFeedback() const {
        return dockApplicationDropFeedback_;
    }
    // `stands`: whether the drop the notice tells of still holds; the sweeps withdraw the
    // notice once it does not. None: it holds until replaced or withdrawn.
    void setDockApplicationDropFeedback(std::optional<DockApplicationDropFeedback> value,
                                        std::function<bool()> stands = {});
    // Whether the current notice's drop still holds (true without a test).
    bool dockApplicationDropFeedbackStands() const;

    // Plain.
    const DropReads& dockDropReads() const { return dockDropReads_; }
    void setDockDropReads(DropReads value);
    const ApplicationDropRequests& dockApplicationDropRequests() const { return dockApplicationDropRequests_; }
    void setDockApplicationDropRequests(ApplicationDropRequests value);
    const std::optional<DockAirDropDelivery>& dockAirDropDelivery() const { return dockAirDropDelivery_; }
    void setDockAirDropDelivery(std::optional<DockAirDropDelivery> value);
    const FolderDropSessions& dockFolderDropSessions() const { return dockFolderDropSessions_; }
    void setDockFolderDropSessions(FolderDropSessions value);

    // The queue of name-clash prompts, made the first time it is asked for.
    DockFolderConflictQueue& folderConflicts();

signals:
    void objectWillChange();
    void dockApplicationDropFeedbackChanged(const std::optional<DockApplicationDropFeedback>& value);

private:
    std::optional<DockApplicationDropFeedback> dockApplicationDropFeedback_;
    std::function<bool()> dockApplicationDropFeedbackStands_;
    DropReads dockDropReads_;
    ApplicationDropRequests dockApplicationDropRequests_;
    std::optional<DockAirDropDelivery> dockAirDropDelivery_;
    FolderDropSessions dockFolderDropSessions_;
    std::unique_ptr<DockFolderConflictQueue> folderConflicts_;
};

}  // namespace veskadock
