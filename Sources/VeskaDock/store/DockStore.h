#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/drops/DockDrops.h"
#include "VeskaDock/drops/DockFolderConflictQueue.h"
#include "VeskaDock/editing/DockEditSession.h"
#include "VeskaDock/hover/DockIconResize.h"
#include "VeskaDock/menus/ItemEditorRequest.h"
#include "VeskaDock/newwindows/WindowOpeningFeedback.h"
#include "VeskaDock/settings/CustomIconImportService.h"
#include "VeskaDock/shell/ExecutionMode.h"
#include "VeskaDock/settings/FaviconRefreshService.h"
#include "VeskaDock/stacks/FileRecoveryReport.h"
#include "VeskaDock/stacks/FileTransferActivity.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockVisibilitySource.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/operations/DockSettingsClipboard.h"
#include "ZavoRovu/operations/FileReferenceRelocation.h"
#include "ZavoRovu/operations/FocusDockSelection.h"
#include "ZavoRovu/storage/ConfigFile.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// What a store runs against. The application gives its scheduler only; tests give a
// ManualScheduler, their own clock and mode, and may put a failing file system under
// the configuration files.
struct DockStoreEnvironment {
    platform::Scheduler& scheduler;
    const BackupClock& clock = BackupClock::system();
    bool backgroundTest = ExecutionMode::current().backgroundTest();
    zavorovu::StorageFiles files = zavorovu::StorageFiles();
};

// The one observable state of the running application: the live configuration, the
// only way to change it (validation, before-change backup, undo and redo, delayed
// save), and the transient state the subsystems share. Main thread only.
//
// Published properties: each has a getter, a `...Changed(newValue)` signal and, where
// other subsystems assign it, a setter. Every assignment, also of an equal value, emits
// `objectWillChange()` and then the property's signal with the new value, both before
// the property holds it: a handler that reads the getter still sees the old value and
// takes the new one from its argument (or defers its work). Plain properties are public
// members and announce nothing.
class DockStore final : public QObject {
    Q_OBJECT

public:
    using DockIDSet = std::set<zavorovu::Uuid>;
    using DisplayIDSet = std::set<std::string>;
    using DockVisibilitySources = std::map<zavorovu::Uuid, DockVisibilitySource>;
    using FocusVisibilityOverrides = std::map<zavorovu::Uuid, bool>;
    using OverlapRevealRequests = std::map<zavorovu::Uuid, WindowOverlapReveal>;
    using IconImportDestinations = std::set<CustomIconImportService::Destination>;
    using ConfigChange = std::function<void(zavorovu::AppConfig&)>;
    using DockChange = std::function<void(zavorovu::DockConfig&)>;

    // The version the store hands to the configuration file, its snapshots and the
    // version marker.
    static constexpr const char* applicationVersion = "0.3.187";
    static constexpr std::size_t undoDepth = 40;
    static constexpr double saveDelay = 0.35;

    // Starts the configuration in `directory` (the product's data directory when
    // absent): loads "config.json" or recovers it, decides whether first-run setup is
    // pending, records the version, runs the one-time migrations. Never fails: every
    // failure becomes `message` or `saveError` and a usable configuration.
    explicit DockStore(DockStoreEnvironment environment, std::optional<std::string> directory = std::nullopt,
                       QObject* parent = nullptr);
    ~DockStore() override;

    const std::string& directory() const { return directory_; }
    const zavorovu::ConfigFile& file() const { return file_; }

    // Published state.
    const zavorovu::AppConfig& config() const { return config_; }
    const std::optional<DockEditSession>& dockEditSession() const { return dockEditSession_; }
    const std::optional<DockEditHint>& dockEditHint() const { return dockEditHint_; }
    const std::optional<DockApplicationDropFeedback>& dockApplicationDropFeedback() const { return dockApplicationDropFeedback_; }
    const std::optional<zavorovu::Uuid>& selectedID() const { return selectedID_; }
    const std::string& message() const { return message_; }
    const std::optional<WindowOpeningFeedback>& windowOpeningFeedback() const { return windowOpeningFeedback_; }
    bool globallyHidden() const { return globallyHidden_; }
    const std::optional<DockVisibilitySource>& globalHiddenSource() const { return globalHiddenSource_; }
    const DockVisibilitySources& dockHiddenSources() const { return dockHiddenSources_; }
    const FocusVisibilityOverrides& focusVisibilityOverrides() const { return focusVisibilityOverrides_; }
    const DockIDSet& hiddenDocks() const { return hiddenDocks_; }
    const DockIDSet& windowOverlapHiddenDocks() const { return windowOverlapHiddenDocks_; }
    const OverlapRevealRequests& overlapRevealRequests() const { return overlapRevealRequests_; }
    const std::string& saveError() const { return saveError_; }
    const std::vector<std::string>& icons() const { return icons_; }
    const IconImportDestinations& iconImportDestinations() const { return iconImportDestinations_; }
    std::int64_t fileTransfers() const { return fileTransfers_; }
    const std::vector<FileTransferActivity>& transfers() const { return transfers_; }
    std::int64_t copyRecoveryPending() const { return copyRecoveryPending_; }
    bool copyRecoveryInProgress() const { return copyRecoveryInProgress_; }
    const std::optional<FileRecoveryReport>& fileRecoveryReport() const { return fileRecoveryReport_; }
    std::int64_t managerPageRequest() const { return managerPageRequest_; }
    bool setupPending() const { return setupPending_; }
    const DisplayIDSet& connectedDisplayIDs() const { return connectedDisplayIDs_; }
    const std::optional<zavorovu::DockSettingsClipboard>& settingsClipboard() const { return settingsClipboard_; }
    const std::optional<ItemEditorRequest>& requestedEditor() const { return requestedEditor_; }
    const std::optional<zavorovu::FocusDockSelection>& focusSelection() const { return focusSelection_; }
    const std::optional<DockIconResize>& dockIconResize() const { return dockIconResize_; }
    const std::optional<DockDirectRemoval>& dockDirectRemoval() const { return dockDirectRemoval_; }
    bool trashFull() const { return trashFull_; }

    void setDockEditSession(std::optional<DockEditSession> value);
    void setDockEditHint(std::optional<DockEditHint> value);
    void setDockApplicationDropFeedback(std::optional<DockApplicationDropFeedback> value);
    void setSelectedID(std::optional<zavorovu::Uuid> value);
    void setMessage(std::string value);
    void setWindowOpeningFeedback(std::optional<WindowOpeningFeedback> value);
    void setGloballyHidden(bool value);
    void setGlobalHiddenSource(std::optional<DockVisibilitySource> value);
    void setDockHiddenSources(DockVisibilitySources value);
    void setFocusVisibilityOverrides(FocusVisibilityOverrides value);
    void setHiddenDocks(DockIDSet value);
    void setWindowOverlapHiddenDocks(DockIDSet value);
    void setOverlapRevealRequests(OverlapRevealRequests value);
    void setSaveError(std::string value);
    void setIcons(std::vector<std::string> value);
    void setIconImportDestinations(IconImportDestinations value);
    void setFileTransfers(std::int64_t value);
    void setTransfers(std::vector<FileTransferActivity> value);
    void setCopyRecoveryPending(std::int64_t value);
    void setCopyRecoveryInProgress(bool value);
    void setFileRecoveryReport(std::optional<FileRecoveryReport> value);
    void setManagerPageRequest(std::int64_t value);
    void setSetupPending(bool value);
    void setConnectedDisplayIDs(DisplayIDSet value);
    void setSettingsClipboard(std::optional<zavorovu::DockSettingsClipboard> value);
    void setRequestedEditor(std::optional<ItemEditorRequest> value);
    void setFocusSelection(std::optional<zavorovu::FocusDockSelection> value);
    void setDockIconResize(std::optional<DockIconResize> value);
    void setDockDirectRemoval(std::optional<DockDirectRemoval> value);
    void setTrashFull(bool value);

    // Plain state, driven by the subsystems that use it.
    zavorovu::Uuid dockEditRevision = zavorovu::Uuid::random();
    std::map<zavorovu::Uuid, DockDropRead> dockDropReads;
    std::map<zavorovu::Uuid, DockApplicationDropRequest> dockApplicationDropRequests;
    std::optional<DockAirDropDelivery> dockAirDropDelivery;
    std::map<zavorovu::Uuid, DockFolderDropSession> dockFolderDropSessions;
    std::function<void(const std::string& event, const std::map<std::string, std::string>& details)> dockEditTrace;
    std::function<void(const zavorovu::DockItem& item)> contextMenuOpenProbe;
    std::optional<std::string> windowActionMessage;
    std::optional<zavorovu::Uuid> windowActionRequest;
    std::map<std::string, zavorovu::Uuid> windowOpeningRequests;
    std::optional<std::string> windowOpeningMessage;
    bool fileOperationsClosing = false;
    std::shared_ptr<FaviconRefreshService> faviconRefresh;
    std::shared_ptr<CustomIconImportService> customIconImports;
    std::optional<DockIconResize> pendingIconResize;
    bool iconResizeFlushScheduled = false;
    bool iconResizeDrawnByLayers = false;
    double lastIconResizePublish = 0;
    std::optional<bool> trashArtworkReadable;
    platform::ScopedCancellable trashArtworkTask;

    // The queue of name-clash prompts, made the first time it is asked for.
    DockFolderConflictQueue& folderConflicts();

    // History: configurations before each recorded change, oldest first; undone ones,
    // most recently undone last.
    const std::vector<zavorovu::AppConfig>& undoStack() const { return undoStack_; }
    const std::vector<zavorovu::AppConfig>& redoStack() const { return redoStack_; }
    bool hasPendingSave() const { return pendingSave_.isPending(); }

    // The one mutation path: applies `change` to a copy, validates it, keeps the
    // per-display item lists in step (from `sharedItemsSource` when given) and, when
    // the result differs, takes the day's before-change backup, records the old
    // configuration for undo, publishes the new one and saves it shortly after. A
    // refusal shows in `message`, a failed backup in `saveError`; nothing changes then.
    void mutate(const ConfigChange& change, std::optional<zavorovu::Uuid> sharedItemsSource = std::nullopt);
    // `mutate` with a change of the first Dock with that id; an unknown id changes nothing.
    void edit(const zavorovu::Uuid& dockID, const DockChange& change);
    void setHidesMacOSDock(bool hides);

    void undo();
    void redo();

    // Writes a prepared configuration, then publishes it as one undo step. Throws the
    // first failure and changes no published state then.
    void commitDurableConfig(const zavorovu::AppConfig& config);

    // Rewrites moved paths in the configuration and the whole history, then saves at
    // once. A relocated configuration that validation refuses is not published; the
    // refusal shows in `message`.
    void relocateFileReferences(const std::vector<zavorovu::FileReferenceRelocation>& relocations);

    // Saves the live configuration now.
    void flush();
    // Saves 0.35 s from now, replacing a save still queued.
    void scheduleSave();

    // Lists the custom icon files of the data directory's "Icons" folder into `icons`.
    void refreshIcons();
    // Makes `selectedID` name an existing Dock: the first one when it names none.
    void repairSelection();

    // Ends an edit session that no longer applies; the last configuration hook.
    void reconcileDockEditing();
    void finishDockEditing(const DockEditSession& session);

signals:
    // Emitted before every assignment of any published property.
    void objectWillChange();

    void configChanged(const zavorovu::AppConfig& value);
    void dockEditSessionChanged(const std::optional<DockEditSession>& value);
    void dockEditHintChanged(const std::optional<DockEditHint>& value);
    void dockApplicationDropFeedbackChanged(const std::optional<DockApplicationDropFeedback>& value);
    void selectedIDChanged(const std::optional<zavorovu::Uuid>& value);
    void messageChanged(const std::string& value);
    void windowOpeningFeedbackChanged(const std::optional<WindowOpeningFeedback>& value);
    void globallyHiddenChanged(const bool& value);
    void globalHiddenSourceChanged(const std::optional<DockVisibilitySource>& value);
    void dockHiddenSourcesChanged(const DockVisibilitySources& value);
    void focusVisibilityOverridesChanged(const FocusVisibilityOverrides& value);
    void hiddenDocksChanged(const DockIDSet& value);
    void windowOverlapHiddenDocksChanged(const DockIDSet& value);
    void overlapRevealRequestsChanged(const OverlapRevealRequests& value);
    void saveErrorChanged(const std::string& value);
    void iconsChanged(const std::vector<std::string>& value);
    void iconImportDestinationsChanged(const IconImportDestinations& value);
    void fileTransfersChanged(const std::int64_t& value);
    void transfersChanged(const std::vector<FileTransferActivity>& value);
    void copyRecoveryPendingChanged(const std::int64_t& value);
    void copyRecoveryInProgressChanged(const bool& value);
    void fileRecoveryReportChanged(const std::optional<FileRecoveryReport>& value);
    void managerPageRequestChanged(const std::int64_t& value);
    void setupPendingChanged(const bool& value);
    void connectedDisplayIDsChanged(const DisplayIDSet& value);
    void settingsClipboardChanged(const std::optional<zavorovu::DockSettingsClipboard>& value);
    void requestedEditorChanged(const std::optional<ItemEditorRequest>& value);
    void focusSelectionChanged(const std::optional<zavorovu::FocusDockSelection>& value);
    void dockIconResizeChanged(const std::optional<DockIconResize>& value);
    void dockDirectRemovalChanged(const std::optional<DockDirectRemoval>& value);
    void trashFullChanged(const bool& value);

private:
    template <typename T>
    void publish(T& member, T value, void (DockStore::*announce)(const T&)) {
        emit objectWillChange();
        (this->*announce)(value);
        member = std::move(value);
    }

    // Publishes a configuration, then runs the configuration hooks.
    void assignConfig(zavorovu::AppConfig config);
    void runConfigurationHooks();
    void start(bool backgroundTest);
    // Starts from the newest readable backup (the empty starter without one) and puts
    // the recovered file in place; whether a backup could be read.
    bool recover(const zavorovu::BackupCalendar& calendar, std::string_view messagePrefix,
                 std::string_view failureFormat);
    // Takes the day's before-change backup of the current configuration; its date.
    double snapshotBeforeChange();
    void pushUndo(zavorovu::AppConfig config);
    void step(std::vector<zavorovu::AppConfig>& from, std::vector<zavorovu::AppConfig>& to);

    platform::Scheduler& scheduler_;
    const BackupClock& clock_;
    std::string directory_;
    zavorovu::ConfigFile file_;

    zavorovu::AppConfig config_;
    std::optional<DockEditSession> dockEditSession_;
    std::optional<DockEditHint> dockEditHint_;
    std::optional<DockApplicationDropFeedback> dockApplicationDropFeedback_;
    std::optional<zavorovu::Uuid> selectedID_;
    std::string message_;
    std::optional<WindowOpeningFeedback> windowOpeningFeedback_;
    bool globallyHidden_ = false;
    std::optional<DockVisibilitySource> globalHiddenSource_;
    DockVisibilitySources dockHiddenSources_;
    FocusVisibilityOverrides focusVisibilityOverrides_;
    DockIDSet hiddenDocks_;
    DockIDSet windowOverlapHiddenDocks_;
    OverlapRevealRequests overlapRevealRequests_;
    std::string saveError_;
    std::vector<std::string> icons_;
    IconImportDestinations iconImportDestinations_;
    std::int64_t fileTransfers_ = 0;
    std::vector<FileTransferActivity> transfers_;
    std::int64_t copyRecoveryPending_ = 0;
    bool copyRecoveryInProgress_ = false;
    std::optional<FileRecoveryReport> fileRecoveryReport_;
    std::int64_t managerPageRequest_ = 0;
    bool setupPending_ = false;
    DisplayIDSet connectedDisplayIDs_;
    std::optional<zavorovu::DockSettingsClipboard> settingsClipboard_;
    std::optional<ItemEditorRequest> requestedEditor_;
    std::optional<zavorovu::FocusDockSelection> focusSelection_;
    std::optional<DockIconResize> dockIconResize_;
    std::optional<DockDirectRemoval> dockDirectRemoval_;
    bool trashFull_ = false;

    std::unique_ptr<DockFolderConflictQueue> folderConflicts_;
    std::vector<zavorovu::AppConfig> undoStack_;
    std::vector<zavorovu::AppConfig> redoStack_;
    platform::ScopedCancellable pendingSave_;
    std::optional<double> pendingBackupDate_;
};

}  // namespace veskadock
