#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Task.h"
#include "VeskaDock/store/NoticePlace.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockVisibilitySource.h"
#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/operations/DockSettingsClipboard.h"
#include "ZavoRovu/operations/FileReferenceRelocation.h"
#include "ZavoRovu/operations/FocusDockSelection.h"
#include "ZavoRovu/storage/ConfigFile.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

class CustomIconImportService;
class DockDropState;
class DockEditState;
class DockIconResizeState;
class DockMenuProbeState;
class DockTrashState;
class FaviconRefreshService;
class FileTransferState;
class HttpClient;
class OpenPanel;
class SettingsRequestState;
class WindowFeedbackState;
struct DisplayInfo;
struct DockEditSession;
struct FileRecoveryItems;
struct FileRecoveryReport;

// What a store runs against, every part given: the application's start-up builds it
// from the real scheduler, clock, UUIDs, file system, volumes and execution mode; a
// test from a ManualScheduler, its own clock and day, and a file system it may make
// fail. The recoveries of file operations run on the file queue with the same file
// system, UUIDs, fault points and volumes, so those must bear calls from its thread.
struct DockStoreEnvironment {
    platform::Scheduler& scheduler;
    const BackupClock& clock;
    // New ids of Docks, items, edit revisions and reveal requests.
    zavorovu::UuidGenerator& uuids;
    zavorovu::StorageFiles files;
    zavorovu::VolumeIdentifier& volumes;
    bool backgroundTest;
};

// The one observable state of the running application: the live configuration, the
// only way to change it (validation, before-change backup, undo and redo, delayed
// save), the visibility requests, and the transient state the subsystems share, which
// it keeps in objects of their own. Main thread only.
//
// Published properties: each has a getter, a `...Changed(newValue)` signal and, where
// other subsystems assign it, a setter. Every assignment, also of an equal value, emits
// `objectWillChange()` and then the property's signal with the new value, both before
// the property holds it: a handler that reads the getter still sees the old value and
// takes the new one from its argument (or defers its work). Plain properties announce
// nothing.
class DockStore final : public QObject {
    Q_OBJECT

public:
    using DockIDSet = std::set<zavorovu::Uuid>;
    // What a desktop entry calls its application in the user's language; none where it
    // cannot be read.
    using ApplicationNames = std::function<std::optional<std::string>(const std::string& entry)>;
    using DisplayIDSet = std::set<std::string>;
    using DockVisibilitySources = std::map<zavorovu::Uuid, DockVisibilitySource>;
    using FocusVisibilityOverrides = std::map<zavorovu::Uuid, bool>;
    using OverlapRevealRequests = std::map<zavorovu::Uuid, WindowOverlapReveal>;
    using ConfigChange = std::function<void(zavorovu::AppConfig&)>;
    using DockChange = std::function<void(zavorovu::DockConfig&)>;

    // The version the store hands to the configuration file, its snapshots and the
    // version marker.
    static constexpr const char* applicationVersion = WHARFLINE_BUILD_VERSION;
    static constexpr std::size_t undoDepth = 40;
    static constexpr double saveDelay = 0.35;

    // Starts the configuration in `directory` (the application's start-up passes the
    // data directory the launch chose): loads "config.json" or recovers it, decides
    // whether first-run setup is pending, records the version, runs the one-time
    // migrations. Never fails: every failure becomes `message` or `saveError` and a
    // usable configuration.
    explicit DockStore(DockStoreEnvironment environment, std::string directory, QObject* parent = nullptr);
    ~DockStore() override;

    const std::string& directory() const { return directory_; }
    // What the file-operation engine runs against; its calls may come from the file queue.
    const zavorovu::MoveContext& fileContext() const { return fileContext_; }
    const zavorovu::ConfigFile& file() const { return file_; }
    const BackupClock& clock() const { return clock_; }

    // Where the store's diagnostic events go: the event trail, which owns the file.
    // Events met before it is given wait for it, in order.
    using DiagnosticEvents = std::function<void(const std::string& kind, const std::map<std::string, std::string>&)>;
    void setDiagnosticEvents(DiagnosticEvents events);

    // ---- State the subsystems share ---------------------------------------------------
    //
    // Owned by the store for its whole life, one object per subsystem that drives it, and
    // reached under the name of its role: `store.editing().setDockEditSession(...)`. Their
    // published properties announce on the store's `objectWillChange()` as well as on
    // their own. They are the subsystems' state, not the store's, so a const store hands
    // them out as they are.
    DockEditState& editing() const;
    DockDropState& drops() const;
    DockTrashState& trash() const;
    DockIconResizeState& iconResize() const;
    FileTransferState& fileOperations() const;
    WindowFeedbackState& windowFeedback() const;
    SettingsRequestState& settingsRequests() const;
    DockMenuProbeState& menus() const;
    // The ids the store's own edits are made with, for edits built outside it.
    zavorovu::UuidGenerator& uuids() const { return uuids_; }
    // ---------------------------------------------------------------------------------

    // Published state.
    const zavorovu::AppConfig& config() const { return config_; }
    const std::optional<zavorovu::Uuid>& selectedID() const { return selectedID_; }
    const std::string& message() const { return message_; }
    // Whether `message` is told in a notice beside a Dock (a failed drop or new window),
    // so that nothing else need come forward for it. Held before `message` is announced.
    bool messageBesideDock() const { return messageBesideDock_; }
    bool globallyHidden() const { return globallyHidden_; }
    const std::optional<DockVisibilitySource>& globalHiddenSource() const { return globalHiddenSource_; }
    const DockVisibilitySources& dockHiddenSources() const { return dockHiddenSources_; }
    const FocusVisibilityOverrides& focusVisibilityOverrides() const { return focusVisibilityOverrides_; }
    const DockIDSet& hiddenDocks() const { return hiddenDocks_; }
    const DockIDSet& windowOverlapHiddenDocks() const { return windowOverlapHiddenDocks_; }
    const OverlapRevealRequests& overlapRevealRequests() const { return overlapRevealRequests_; }
    const std::string& saveError() const { return saveError_; }
    const std::vector<std::string>& icons() const { return icons_; }
    bool setupPending() const { return setupPending_; }
    const DisplayIDSet& connectedDisplayIDs() const { return connectedDisplayIDs_; }
    const std::optional<zavorovu::DockSettingsClipboard>& settingsClipboard() const { return settingsClipboard_; }
    const std::optional<zavorovu::FocusDockSelection>& focusSelection() const { return focusSelection_; }

    void setSelectedID(std::optional<zavorovu::Uuid> value);
    void setMessage(std::string value);
    // A message that a notice beside a Dock tells as well.
    void setMessageBesideDock(std::string value);
    // A failure of something asked of a Dock (its item menu, a window action) told in the
    // notice beside that Dock, as a failed new window is: the settings window stays away.
    void tellBesideDock(std::string text, const NoticePlace& place);

    // The window actions' runner: each started action is the newest until the next one
    // starts, and only the newest reports. A failure's sentence becomes `message`; a
    // later success takes that sentence away again while it is still the one shown.
    enum class WindowActionReport { performed, suppressed, failed };
    // `place`: the Dock the action was asked from, whose notice tells its failure; none:
    // the failure becomes `message` alone.
    zavorovu::Uuid startWindowAction(std::optional<NoticePlace> place = std::nullopt);
    // `failure`: the sentence of a failed action. Without a request id no newer action is
    // checked for.
    void reportWindowAction(WindowActionReport outcome, const std::string& failure,
                            const std::optional<zavorovu::Uuid>& request);
    // The end of a new-window request. Only the newest request of its key counts; a
    // cancelled one shows nothing; a failure's text becomes `message` and the feedback
    // the Docks show; a success takes back the failure of its own key.
    struct WindowOpeningEnd {
        enum class Kind { success, cancelled, failed };
        Kind kind = Kind::success;
        // The localized text of a failure.
        std::string text{};
    };
    void finishWindowOpening(const WindowOpeningEnd& end, const std::string& key, const zavorovu::Uuid& request,
                             const std::optional<zavorovu::Uuid>& dock,
                             const std::optional<WindowOpeningOrigin>& origin);
    // Records a new request as the newest of its key and returns its id.
    zavorovu::Uuid startWindowOpening(const std::string& key);
    void setGloballyHidden(bool value);
    void setGlobalHiddenSource(std::optional<DockVisibilitySource> value);
    void setDockHiddenSources(DockVisibilitySources value);
    void setFocusVisibilityOverrides(FocusVisibilityOverrides value);
    void setHiddenDocks(DockIDSet value);
    void setWindowOverlapHiddenDocks(DockIDSet value);
    void setOverlapRevealRequests(OverlapRevealRequests value);
    void setSaveError(std::string value);
    void setIcons(std::vector<std::string> value);
    void setSetupPending(bool value);
    void setConnectedDisplayIDs(DisplayIDSet value);
    void setSettingsClipboard(std::optional<zavorovu::DockSettingsClipboard> value);
    void setFocusSelection(std::optional<zavorovu::FocusDockSelection> value);

    // Visibility requests and display Docks
    //
    // Requests to show and hide Docks live in memory only; revealing a Dock also
    // enables it, as one undo step. Ids that name no Dock are ignored. The setters of
    // `globallyHidden`, `hiddenDocks`, `focusVisibilityOverrides` and `focusSelection`
    // run their hooks after every assignment: a global show forgets its source, a
    // shown Dock forgets who hid it, a new Focus selection drops the overrides, and
    // edit sessions that no longer apply end.
    static constexpr double overlapRevealFreshness = 3;

    void hideDock(const zavorovu::Uuid& dockID, DockVisibilitySource source);
    // Hides all Docks, or shows them while any is hidden (also by an overlapping window).
    void toggleAllDocks(DockVisibilitySource source);
    // Ends the global hiding and asks to show the enabled, not hidden Docks over windows.
    void showAllDocks();
    // Interactive sources override the Focus selection for this Dock; Shortcuts and
    // URL commands leave the decision to it.
    void toggleDock(const zavorovu::Uuid& dockID, DockVisibilitySource source);
    void revealDock(const zavorovu::Uuid& dockID, bool overrideFocus);
    // Records a fresh overlap reveal (stamped with the scheduler's uptime) per known
    // Dock, dropping stale requests and those of removed Docks.
    void requestOverlapReveal(const DockIDSet& dockIDs);
    // The Focus selection with the per-Dock overrides applied; none when unrestricted.
    std::optional<zavorovu::FocusDockSelection> visibilityFocusSelection() const;
    // Whether the Dock may be shown now, before the rules of each display apply.
    bool displayAllowed(const zavorovu::DockConfig& dock) const;

    void updateConnectedDisplays(const std::vector<DisplayInfo>& displays);
    // Gives every listed display that no single-display Dock owns (and that is not left
    // to the system Dock) a Dock of its own, in one undo step; nothing while setup is
    // pending.
    void ensureDisplayDocks(const std::vector<DisplayInfo>& displays);
    // The single-display Docks whose display is not connected, in order.
    std::vector<zavorovu::DockConfig> disconnectedDisplayDocks() const;
    // Removes the Docks bound to that one display, in one undo step, and their
    // visibility requests.
    void forgetDisplay(const std::string& displayID);
    // Switches the items mode in one undo step; `source` is the Dock whose items become
    // the shared list (else the first single-display Dock that is connected and
    // allowed, connected, or any).
    void setItemsMode(zavorovu::ItemsMode mode, std::optional<zavorovu::Uuid> source = std::nullopt);
    bool hidesMacOSDock() const;

    // Services attached after launch, when there are any; the configuration hooks
    // reconcile them with every new configuration.
    const std::shared_ptr<FaviconRefreshService>& faviconRefresh() const { return faviconRefresh_; }
    const std::shared_ptr<CustomIconImportService>& customIconImports() const { return customIconImports_; }
    void setFaviconRefresh(std::shared_ptr<FaviconRefreshService> service);
    void setCustomIconImports(std::shared_ptr<CustomIconImportService> service);

    // History: configurations before each recorded change, oldest first; undone ones,
    // most recently undone last.
    const std::vector<zavorovu::AppConfig>& undoStack() const { return undoStack_; }
    const std::vector<zavorovu::AppConfig>& redoStack() const { return redoStack_; }
    bool hasPendingSave() const { return pendingSave_.isPending(); }

    // The one mutation path: applies `change` to a copy, validates it, keeps the
    // per-display item lists in step (from `sharedItemsSource` when given) and, when
    // the result differs, takes the day's before-change backup, records the old
    // configuration for undo, publishes the new one and saves it shortly after. A
    // refusal (validation's, or a ConfigError that `change` throws) shows in `message`,
    // a failed backup in `saveError`; nothing changes then. Other exceptions of
    // `change` reach the caller, with nothing changed.
    // True when the change was taken (also when it changed nothing).
    bool mutate(const ConfigChange& change, std::optional<zavorovu::Uuid> sharedItemsSource = std::nullopt);
    // `mutate` with a change of the first Dock with that id; an unknown id changes nothing.
    void edit(const zavorovu::Uuid& dockID, const DockChange& change);
    void setHidesMacOSDock(bool hides);

    void undo();
    void redo();

    // One user gesture (a slider drag, a run of keys on one control): while it is open,
    // the mutations it makes are one undo step, the first one's, so a drag neither floods
    // the history nor evicts older steps. Undo and redo end it. Nested calls count.
    void beginEditGesture();
    void endEditGesture();
    bool editGestureOpen() const { return gestureDepth_ > 0; }

    // Dock and item edits, settings
    //
    // Each change is one mutation and so one undo step; a refusal shows in `message`
    // and changes nothing. Operations whose Dock, item, selection or clipboard is gone
    // do nothing unless they say otherwise.
    using ItemChange = std::function<void(zavorovu::DockItem&)>;

    // The panel `pickFiles` shows; none: the store shows no panel.
    const std::shared_ptr<OpenPanel>& openPanel() const { return openPanel_; }
    void setOpenPanel(std::shared_ptr<OpenPanel> panel);
    // How dropped or chosen desktop entries are named; none: by their file's name.
    void setApplicationNames(ApplicationNames names) { applicationNames_ = std::move(names); }

    // The Dock named by `selectedID`, if any.
    std::optional<zavorovu::DockConfig> selected() const;
    // The configuration as the Docks are presented under the current Focus selection.
    zavorovu::AppConfig presentationConfig() const;

    // Appends the item, id unchanged, to that Dock (the selected one when none); true
    // when the Dock now holds it.
    bool addItem(const zavorovu::DockItem& item, std::optional<zavorovu::Uuid> dockID = std::nullopt);
    // Appends a Dock made from the template for new Docks and selects it.
    void addDock();
    // Appends a prepared Dock under a unique name (a notch Dock in a free slot), selects
    // it and saves at once; its id, or none when nothing changed. `alongside` changes the
    // same configuration in the same step, so that a Dock that cannot be made leaves
    // nothing of it behind.
    std::optional<zavorovu::Uuid> createDock(zavorovu::DockConfig dock, const ConfigChange& alongside = {});
    // Removes the Dock and drops its visibility state, whether or not it existed.
    void removeDock(const zavorovu::Uuid& dockID);
    // Adds a copy of the selected Dock.
    void duplicate();
    // Told beside that Dock on `displayID` (any display it shows on when none), not in a
    // window of its own.
    void copySettings(const zavorovu::DockConfig& dock, std::optional<std::string> displayID);
    void pasteSettings(const zavorovu::Uuid& dockID);
    // Moves an item, id kept, into that Dock before `before` (at the end when `before`
    // is none or not there).
    void moveItem(const zavorovu::Uuid& itemID, const zavorovu::Uuid& dockID,
                  const std::optional<zavorovu::Uuid>& before = std::nullopt);
    // Copies (new ids) or moves items to the end of the target Docks and confirms.
    void transferItems(const std::set<zavorovu::Uuid>& itemIDs, const std::set<zavorovu::Uuid>& dockIDs, bool move);
    // Turns file paths into items, in order, before `before` in that Dock (the selected
    // one when none), or at its end.
    void addURLs(const std::vector<std::string>& paths, std::optional<zavorovu::Uuid> dockID = std::nullopt,
                 const std::optional<zavorovu::Uuid>& before = std::nullopt);
    // "Keep in Dock" for an application a Dock shows without having it pinned: a copy with a
    // new id before `before` (at the end when that is none or not there); false when the
    // Dock already pins that application (its path read with "." and ".." resolved), the
    // item is no application, file operations are closing, or the edit was refused.
    bool pinContextApplication(const zavorovu::DockItem& item, const zavorovu::Uuid& dockID,
                               const std::optional<zavorovu::Uuid>& before);
    // Lets the user choose applications, folders or files and adds them.
    void pickFiles(bool apps, bool folders, std::optional<zavorovu::Uuid> dockID = std::nullopt);
    // Asks the settings window for the item's editor.
    void configureItem(const zavorovu::Uuid& dockID, const zavorovu::Uuid& itemID);
    // A settings change of one Dock; while items are shared, of every single-display
    // Dock when the edited Dock is one of them.
    void editDockSettings(const zavorovu::Uuid& dockID, const DockChange& change);
    // Moves a Dock to another edge on one display: that display's own placement, made
    // from the main one when it has none; with no display, every placement. While items
    // are shared by several Docks, every Dock's every placement.
    void changeDockEdge(const zavorovu::Uuid& dockID, zavorovu::Edge edge, const std::optional<std::string>& displayID);
    // A change of one item, checked as an insertion that replaces it.
    void editItem(const zavorovu::Uuid& dockID, const zavorovu::Uuid& itemID, const ItemChange& change);

    // Application-wide settings, each one mutation.
    void setRunningIndicators(bool on);
    void setShowTrashFullIcon(bool on);
    void setPeekOnDisplayEntry(bool on);
    void setWindowPreviews(bool on);
    // Stores the delay rounded to a multiple of 0.05 s; the delay as readers now see it.
    double setWindowPreviewDelay(double seconds);
    void setBringWindowsToClickedDisplay(bool on);
    // Before a Dock is added on that display: it is no longer left to the system Dock.
    void releaseMacOSDockDisplay(const std::string& displayID);
    void setMacOSDockDisplay(const std::optional<std::string>& displayID);
    // None or an empty text removes the lock display.
    void setMacOSDockLockDisplay(const std::optional<std::string>& displayID);
    // What first-run setup writes, all of it or nothing.
    struct StartingSetup {
        // Removes the Docks there are before adding the new ones.
        bool replaceDocks = false;
        zavorovu::ItemsMode itemsMode = zavorovu::ItemsMode::shared;
        std::vector<zavorovu::DockConfig> docks;
        // The display left to the system Dock; none: the preference is removed.
        std::optional<std::string> systemDockDisplay;
        // Locks the system Dock to that display (with two displays or more).
        bool locksSystemDock = false;
        // Whether the system Dock is kept hidden; none leaves the preference alone.
        std::optional<bool> hidesSystemDock;
    };
    // Applies the setup in one mutation (one undo step), ends first-run setup and saves
    // at once. A refusal changes nothing, keeps setup pending and returns false.
    bool completeStartingSetup(const StartingSetup& setup);
    void completePermissionIntroduction();
    // The switcher's shortcut; off removes the choice.
    void setDisplaySwitcher(zavorovu::AppPreferences::DisplaySwitcherMode mode);
    void markDisplaySwitcherCoachShown();
    // One more showing of the note on window contents; the count never overflows.
    void countDisplaySwitcherContentsNote();
    // The user acted on the note: it is not offered again.
    void settleDisplaySwitcherContentsNotes();

    // Writes a prepared configuration, then publishes it as one undo step. Throws the
    // first failure and changes no published state then.
    void commitDurableConfig(const zavorovu::AppConfig& config);

    // Rewrites moved paths in the configuration and the whole history, then saves at
    // once. A relocated configuration that validation refuses is not published; the
    // refusal shows in `message`.
    void relocateFileReferences(const std::vector<zavorovu::FileReferenceRelocation>& relocations);

    // ---- File recovery -------------------------------------------------------------
    //
    // Recovering the file operations an earlier run left unfinished, with its outcome in
    // `fileRecoveryReport` and `fileRecoveryItems`. Main thread only; the engine's work
    // runs on the file queue ("zidiv.edadadova.folder-copy") given to each call.
    //
    // How long one reading of the move-recovery notices may spend digesting the two
    // places of kept copies; the copies it does not reach are listed unchecked and
    // examined by a later reading. The file queue waits behind start-up meanwhile.
    static constexpr double moveNoticeExaminationBudget = 5;

    // Called once at launch: recovers interrupted copies, then moves (with their
    // notices), then replacements; counts as a running file task meanwhile and tells the
    // outcome in `message`. Refused while quitting or while a recovery runs (silently)
    // and while transfers are listed. `completion` runs on the main thread exactly once.
    void recoverInterruptedFileOperations(platform::SerialQueue& queue, std::function<void()> completion = {});
    // Reads the move-recovery notices as they are then, on the file queue: for a move
    // that was cancelled or failed to hand its leftovers to `applyRecoveryNotices`.
    std::function<zavorovu::MoveRecoveryNotices::Snapshot()> moveNoticeReader() const;
    // Merges move-recovery notices read after a move; never lowers `copyRecoveryPending`.
    void applyRecoveryNotices(const std::optional<zavorovu::MoveRecoveryNotices::Snapshot>& snapshot);
    // Replaces the replacement part of the report; sets `copyRecoveryPending` outright.
    void applyFolderReplacementRecovery(const std::optional<zavorovu::FolderDropReplacement::Recovery>& recovery);
    // Settle kept replacements on the queue, then publish the journal as it is; a
    // failure shows in `message`. Nothing happens while quitting. Only these calls and
    // the start-up recovery settle the journals; the menus that offer them come later.
    void acknowledgeReplacements(platform::SerialQueue& queue, std::set<zavorovu::Uuid> ids);
    void restoreReplacement(platform::SerialQueue& queue, zavorovu::FolderDropReplacement::Retained replacement);
    // Removes the notices of moves whose two places the user has checked, then reads the
    // notices afresh: the kept copies become those still noticed. A failure shows in
    // `message`; nothing happens while quitting.
    void acknowledgeMoveNotices(platform::SerialQueue& queue, std::set<zavorovu::Uuid> ids);
    // ---------------------------------------------------------------------------------

    // Saves the live configuration now.
    void flush();
    // Saves 0.35 s from now, replacing a save still queued.
    void scheduleSave();

    // Lists the custom icon files of the data directory's "Icons" folder into `icons`.
    void refreshIcons();
    // Checks an image, writes it as "Icons/<UUID>.<ext>" and refreshes `icons`; the new
    // file's path. Throws ConfigError for a bad image or extension, std::system_error
    // when the file cannot be written.
    std::string saveIcon(std::string_view bytes, std::string_view extension);
    // Records a fetched site icon in the item `requested` was taken from, when that item
    // is still as it was: the image is checked and saved under the extension of its own
    // format, the configuration written at once, with no undo step and no backup. The
    // fetched icon it replaces goes when nothing in the history uses it; a failed write
    // takes the new file away again. Throws ConfigError or the file system's error.
    void applyFetchedFavicon(std::string_view bytes, const zavorovu::Uuid& dockID, const zavorovu::DockItem& requested);
    // Removes from "Icons" the temporaries of interrupted writes and the files the
    // application named itself that neither the configuration nor its history shows,
    // nor a backup as a custom icon (a fetched one is fetched again when its file is
    // gone). Leaves every named file when a backup cannot be read.
    void sweepIcons();
    // Downloads an image under the icon rules; touches no store state.
    static platform::Task<std::string> downloadImage(platform::Scheduler& scheduler, HttpClient& client,
                                                     std::string url);
    // Makes `selectedID` name an existing Dock: the first one when it names none.
    void repairSelection();

    // Ends an edit session whose Dock is gone or may not be shown now (hidden by the
    // user, by Focus or by a global hide); the last configuration hook.
    void reconcileDockEditing();
    // A removed Dock leaves the hidden set, its hidden sources and the Focus overrides.
    void forgetDockVisibility(const zavorovu::Uuid& dockID);
    // Opens an edit session of that Dock with a new edit revision and answers it.
    // Explicit: refused (with the message to show the Dock first) while quitting, during
    // first-run setup, for an unknown Dock or one that may not be shown; the explicit
    // session already on that Dock is answered as it is; any other session ends first.
    // Quiet (a direct icon drag's): a leftover quiet session whose drag is over ends
    // first; refused, silently, while any other session is open and for the same reasons.
    std::optional<DockEditSession> beginDockEditing(const zavorovu::Uuid& dock, std::string displayID, bool quiet);
    // Ends that session, when it is the open one (by id), with a new edit revision, and
    // saves the configuration at once.
    void finishDockEditing(const DockEditSession& session);
    // Removes the item from the Dock when the open session is still the one named (by
    // id) and the Dock still holds it; whether it is gone.
    bool removeEditingItem(const zavorovu::Uuid& item, const zavorovu::Uuid& dock, const zavorovu::Uuid& session);
    // Ends every drop read whose ticket no longer stands; after every change of the edit
    // session, the configuration, the Docks' visibility and the displays.
    void cancelInvalidDockDropReads();
    // Stops all drop work: every read answers false, no hand-over to an application stays
    // pending and the drop notice goes. When quitting begins.
    void cancelDockDropReads();
    // Takes the drop notice down when it tells of a drop on `item` (two absent items
    // match); the message goes with it unless something else has been said since.
    void clearApplicationDropFeedback(const std::optional<zavorovu::Uuid>& item);
    // Stops every drop into a folder whose transfer is `activity`.
    void cancelFolderDropSession(const zavorovu::Uuid& activity);

signals:
    // Emitted before every assignment of any published property.
    void objectWillChange();

    void configChanged(const zavorovu::AppConfig& value);
    void selectedIDChanged(const std::optional<zavorovu::Uuid>& value);
    void messageChanged(const std::string& value);
    void globallyHiddenChanged(const bool& value);
    void globalHiddenSourceChanged(const std::optional<DockVisibilitySource>& value);
    void dockHiddenSourcesChanged(const DockVisibilitySources& value);
    void focusVisibilityOverridesChanged(const FocusVisibilityOverrides& value);
    void hiddenDocksChanged(const DockIDSet& value);
    void windowOverlapHiddenDocksChanged(const DockIDSet& value);
    void overlapRevealRequestsChanged(const OverlapRevealRequests& value);
    void saveErrorChanged(const std::string& value);
    void iconsChanged(const std::vector<std::string>& value);
    void setupPendingChanged(const bool& value);
    void connectedDisplayIDsChanged(const DisplayIDSet& value);
    void settingsClipboardChanged(const std::optional<zavorovu::DockSettingsClipboard>& value);
    void focusSelectionChanged(const std::optional<zavorovu::FocusDockSelection>& value);

private:
    // Publishes a configuration, then runs the configuration hooks.
    void assignConfig(zavorovu::AppConfig config);
    void runConfigurationHooks();
    void start(bool backgroundTest);
    // Starts from the newest readable backup (the empty starter without one) and puts
    // the recovered file in place; whether a backup could be read.
    bool recover(const zavorovu::BackupCalendar& calendar, std::string_view messagePrefix,
                 std::string_view failureFormat);
    // Takes the day's before-change backup of the current configuration; its date and
    // the old day's backups it could not delete.
    struct BeforeChangeBackup {
        double date = 0;
        std::vector<zavorovu::BackupCleanupProblem> problems;
    };
    BeforeChangeBackup snapshotBeforeChange();
    // Records each old backup that could not be deleted in the event trail and
    // tells the user of the first one the store meets; it stays until someone deletes
    // it, so every later save would meet it again.
    void reportBackupCleanup(const std::vector<zavorovu::BackupCleanupProblem>& problems);
    // Appends one diagnostic event of that kind per file; a file that stays undeletable
    // is met by every later save, and is logged once in the store's life.
    void logCleanupProblems(std::string_view kind, const std::vector<zavorovu::BackupCleanupProblem>& problems);
    void pushUndo(zavorovu::AppConfig config);
    // Publishes the report with its counts taken from the lists, then the lists.
    void publishFileRecovery(FileRecoveryReport report, FileRecoveryItems items);
    // One more (or one fewer) running file task.
    void countFileTask(int delta);
    // Runs a settling call of kept replacements on the queue and publishes its outcome.
    template <typename Work>
    void settleReplacements(platform::SerialQueue& queue, Work work);
    void step(std::vector<zavorovu::AppConfig>& from, std::vector<zavorovu::AppConfig>& to);

    platform::Scheduler& scheduler_;
    const BackupClock& clock_;
    zavorovu::UuidGenerator& uuids_;
    // What the recoveries and settling calls of file operations run with.
    zavorovu::MoveContext fileContext_;
    std::string directory_;
    zavorovu::ConfigFile file_;

    zavorovu::AppConfig config_;
    std::optional<zavorovu::Uuid> selectedID_;
    std::string message_;
    bool messageBesideDock_ = false;
    std::optional<NoticePlace> windowActionPlace_;
    bool globallyHidden_ = false;
    std::optional<DockVisibilitySource> globalHiddenSource_;
    DockVisibilitySources dockHiddenSources_;
    FocusVisibilityOverrides focusVisibilityOverrides_;
    DockIDSet hiddenDocks_;
    DockIDSet windowOverlapHiddenDocks_;
    OverlapRevealRequests overlapRevealRequests_;
    std::string saveError_;
    std::vector<std::string> icons_;
    bool setupPending_ = false;
    DisplayIDSet connectedDisplayIDs_;
    std::optional<zavorovu::DockSettingsClipboard> settingsClipboard_;
    std::optional<zavorovu::FocusDockSelection> focusSelection_;

    std::unique_ptr<DockEditState> dockEditState_;
    std::unique_ptr<DockDropState> dockDropState_;
    std::unique_ptr<DockTrashState> dockTrashState_;
    std::unique_ptr<DockIconResizeState> dockIconResizeState_;
    std::unique_ptr<FileTransferState> fileTransferState_;
    std::unique_ptr<WindowFeedbackState> windowFeedbackState_;
    std::unique_ptr<SettingsRequestState> settingsRequestState_;
    std::unique_ptr<DockMenuProbeState> dockMenuProbeState_;
    std::shared_ptr<FaviconRefreshService> faviconRefresh_;
    std::shared_ptr<CustomIconImportService> customIconImports_;
    std::shared_ptr<OpenPanel> openPanel_;
    ApplicationNames applicationNames_;
    std::vector<zavorovu::AppConfig> undoStack_;
    std::vector<zavorovu::AppConfig> redoStack_;
    int gestureDepth_ = 0;
    // Whether the open gesture has recorded its undo step.
    bool gestureRecorded_ = false;
    platform::ScopedCancellable pendingSave_;
    std::optional<double> pendingBackupDate_;
    bool backupCleanupShown_ = false;
    std::set<std::string> loggedCleanupPaths_;
    DiagnosticEvents diagnosticEvents_;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> waitingEvents_;
    // What examining kept move copies found, by the stamps of both places; used only
    // by work on the file queue, one call at a time.
    std::shared_ptr<zavorovu::MoveNoticeExaminer> moveNoticeExaminer_;
};

}  // namespace veskadock
