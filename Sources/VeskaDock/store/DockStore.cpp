/*
 * Keeps the Dock configuration in memory, on disk and in an undo history, and announces its
 * changes. Construction builds the shared state objects, joins their signals to the store's and
 * then loads, recovers or creates the configuration. An ordinary change runs on a copy in mutate,
 * which checks it, backs up the current state, records an undo entry, publishes and leaves the
 * writing to a delayed flush. commitDurableConfig turns this round and writes before it publishes.
 * pendingBackupDate_ ties a change to the date of its backup until a save succeeds.
 */
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/DockLookup.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "VeskaDock/store/CustomIconImportService.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockMenuProbeState.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDock/store/FaviconRefreshService.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/store/OpenPanel.h"
#include "VeskaDock/store/Published.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDock/store/WindowFeedbackState.h"
#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/DockDisplayMode.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"
#include "ZavoRovu/operations/PermissionExperience.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::ConfigError;
namespace PreferenceKeys = zavorovu::PreferenceKeys;

namespace {

// The starter's other settings stay; its Docks alone are dropped. The load falls back on this when
// there is neither a file nor a backup, or no backup can be read.
AppConfig emptyStarter(zavorovu::UuidGenerator& uuids) {
    AppConfig config = AppConfig::starter(uuids);
    config.docks.clear();
    return config;
}

zavorovu::MoveContext fileEngineContext(const DockStoreEnvironment& environment) {
    return zavorovu::MoveContext(environment.files.fileSystem(), environment.uuids, environment.volumes,
                                 environment.files.faults());
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

// file_ takes its path from the member directory_, because the argument has been moved from by
// then. Members are built in the order the class declares them, so directory_ must be declared
// before file_.
DockStore::DockStore(DockStoreEnvironment environment, std::string directory, QObject* parent)
    : QObject(parent),
      scheduler_(environment.scheduler),
      clock_(environment.clock),
      uuids_(environment.uuids),
      fileContext_(fileEngineContext(environment)),
      directory_(std::move(directory)),
      file_(joined(directory_, "config.json"), std::string(applicationVersion), environment.files),
      config_(environment.uuids),
      dockEditState_(std::make_unique<DockEditState>(environment.uuids)),
      dockDropState_(std::make_unique<DockDropState>()),
      dockTrashState_(std::make_unique<DockTrashState>()),
      dockIconResizeState_(std::make_unique<DockIconResizeState>()),
      fileTransferState_(std::make_unique<FileTransferState>()),
      windowFeedbackState_(std::make_unique<WindowFeedbackState>()),
      settingsRequestState_(std::make_unique<SettingsRequestState>()),
      dockMenuProbeState_(std::make_unique<DockMenuProbeState>()),
      moveNoticeExaminer_(std::make_shared<zavorovu::MoveNoticeExaminer>(
          [&scheduler = environment.scheduler] { return scheduler.uptime(); }, moveNoticeExaminationBudget)) {
    // The shared state's published properties are the store's as well.
    connect(dockEditState_.get(), &DockEditState::objectWillChange, this, &DockStore::objectWillChange);
    connect(dockDropState_.get(), &DockDropState::objectWillChange, this, &DockStore::objectWillChange);
    connect(dockTrashState_.get(), &DockTrashState::objectWillChange, this, &DockStore::objectWillChange);
    connect(dockIconResizeState_.get(), &DockIconResizeState::objectWillChange, this, &DockStore::objectWillChange);
    connect(fileTransferState_.get(), &FileTransferState::objectWillChange, this, &DockStore::objectWillChange);
    // A drop into a folder cancelled from the transfer list stops, its prompt closed.
    connect(fileTransferState_.get(), &FileTransferState::transferCancelled, this, &DockStore::cancelFolderDropSession);
    connect(windowFeedbackState_.get(), &WindowFeedbackState::objectWillChange, this, &DockStore::objectWillChange);
    connect(settingsRequestState_.get(), &SettingsRequestState::objectWillChange, this, &DockStore::objectWillChange);
    start(environment.backgroundTest);
}

// These accessors are const but hand out changeable state: a const store protects the pointers,
// not what they point to. The references are good for as long as the store lives.
DockEditState& DockStore::editing() const { return *dockEditState_; }
DockDropState& DockStore::drops() const { return *dockDropState_; }
DockTrashState& DockStore::trash() const { return *dockTrashState_; }
DockIconResizeState& DockStore::iconResize() const { return *dockIconResizeState_; }
FileTransferState& DockStore::fileOperations() const { return *fileTransferState_; }
WindowFeedbackState& DockStore::windowFeedback() const { return *windowFeedbackState_; }
SettingsRequestState& DockStore::settingsRequests() const { return *settingsRequestState_; }
DockMenuProbeState& DockStore::menus() const { return *dockMenuProbeState_; }

// Defined here, where the includes above make the state types complete; unique_ptr needs that to
// delete them.
DockStore::~DockStore() = default;

// Runs inside the constructor, before a caller can have connected to the store, and so writes the
// members directly instead of using the announcing setters. The order matters: clean up, load,
// back up for the version, migrate, and then perhaps save.
void DockStore::start(bool backgroundTest) {
    const zavorovu::StorageFiles& files = file_.backups().files();
    const zavorovu::ConfigBackupArchive& backups = file_.backups();
    const zavorovu::BackupCalendar calendar = clock_.calendar();

    // Before anything here writes: a temporary of our naming that is old enough is
    // what a killed save left, never one this process is writing.
    const auto leftovers = file_.removeStaleTemporaries(clock_.now());

    // No configuration file means a possible first run. This is a first guess, which a readable
    // backup or the stored preference below can overrule.
    setupPending_ = !backgroundTest && !files.statusIfAny(file_.url());

    if (files.statusIfAny(file_.url())) {
        try {
            config_ = file_.load();
        } catch (const std::exception&) {
            recover(calendar, "配置读取失败，", "配置恢复未能写入，原文件未替换：%@");
        }
    } else if (backups.records(calendar).empty()) {
        // Neither a file nor a backup exists, so there is nothing to restore and setupPending_
        // keeps its guess.
        config_ = emptyStarter(uuids_);
    } else {
        // When no backup can be read there is nothing to go on: the user gets the
        // first-run welcome rather than a silent empty application.
        if (recover(calendar, "主配置缺失，", "恢复配置未能保存：%@")) setupPending_ = false;
    }

    // The mark goes into the configuration as well, because once that is saved a later launch
    // finds a file and the check above no longer reports a first run.
    if (setupPending_) {
        config_.preferences.insert_or_assign(std::string(PreferenceKeys::setupPending), "true");
        for (zavorovu::DockConfig& dock : config_.docks) dock.setDisplayMode(zavorovu::DockDisplayMode::automatic);
    }
    const auto pending = config_.preferences.find(std::string(PreferenceKeys::setupPending));
    // The preference has the last word, so a setup left unfinished in a loaded configuration is
    // taken up again. A background test never gets the introduction.
    setupPending_ = !backgroundTest && pending != config_.preferences.end() && pending->second == "true" &&
                    zavorovu::PermissionExperience::needsIntroduction(config_.preferences);

    // Taken after the setup values are in, so the comparison below sees just what the migrations
    // change.
    const AppConfig reference = config_;

    // An error left by recover means the restored configuration could not be written. The version
    // backup is then skipped, and so is the save below, which leaves the file on disk alone.
    if (saveError_.empty()) {
        try {
            // Must come before the migrations, so that the backup receives the configuration as it
            // was loaded.
            backups.prepareVersion(config_, applicationVersion, files.statusIfAny(file_.url()).has_value(),
                                   clock_.now());
        } catch (const std::exception& error) {
            // Setting the error also holds back the save below: migrated settings are not written
            // over the old file at start without their backup.
            saveError_ = zavorovu::LF("升级前备份未完成：%@", zavorovu::failureText(error));
        }
    }

    config_.applyNativeAppearanceMigration();
    config_.applyNativeSpacingMigration();
    config_.applyWorkAreaMigration();

    if (!config_.docks.empty()) selectedID_ = config_.docks.front().id;
    refreshIcons();

    // A start that migrates nothing writes nothing here. Otherwise the save goes through the same
    // delay as a user's change.
    if (config_ != reference && saveError_.empty()) scheduleSave();
    // A failure of the load is told as its messages are.
    if (message_.empty()) message_ = saveError_;
    // Leftovers that could not be removed are harmless; they are only logged.
    logCleanupProblems("temporary-cleanup", leftovers);
}

// Returns whether a readable backup was found, not whether restoring it to disk worked. A failed
// write is told through saveError_ instead, and the application still runs on the candidate.
bool DockStore::recover(const zavorovu::BackupCalendar& calendar, std::string_view messagePrefix,
                        std::string_view failureFormat) {
    const zavorovu::ConfigBackupArchive& backups = file_.backups();
    const auto candidate = backups.recoveryCandidate(calendar);
    // Set before the attempt to restore on disk: if that throws, config_ already holds the best
    // backup or an empty starter.
    config_ = candidate ? candidate->first : emptyStarter(uuids_);
    try {
        const zavorovu::ConfigBackupRecovery recovery = backups.recoverDamagedConfiguration(calendar);
        config_ = recovery.config;
        const std::string told = zavorovu::L(messagePrefix) + recovery.explanation();
        // Where the unreadable file went, so that nothing of it is lost to the user.
        message_ =
            recovery.damagedOriginal ? zavorovu::LF("%@ 损坏的原文件在：%@", told, *recovery.damagedOriginal) : told;
    } catch (const std::exception& error) {
        saveError_ = zavorovu::LF(failureFormat, zavorovu::failureText(error));
    }
    return candidate.has_value();
}

// Publishes first and runs the hooks second, because the hooks read config_ and must see the new
// value. It neither saves nor records history; callers do that around it.
void DockStore::assignConfig(AppConfig config) {
    publish(*this, config_, std::move(config), &DockStore::configChanged);
    runConfigurationHooks();
}

// Both services are optional and are skipped until one is installed.
void DockStore::runConfigurationHooks() {
    if (customIconImports_) customIconImports_->reconcile(config_);
    if (faviconRefresh_) faviconRefresh_->reconcile(config_);
    reconcileDockEditing();
}

// Keeps a selection that still names a Dock. Otherwise, or with nothing selected, the first Dock
// is taken, and none when there are no Docks.
void DockStore::repairSelection() {
    for (const zavorovu::DockConfig& dock : config_.docks) {
        if (selectedID_ && dock.id == *selectedID_) return;
    }
    setSelectedID(config_.docks.empty() ? std::nullopt : std::optional(config_.docks.front().id));
}

// Mutation path.

DockStore::BeforeChangeBackup DockStore::snapshotBeforeChange() {
    // The clock is read once and the date returned with the backup, so the later save can use the
    // same moment. A failed backup throws, and callers must then leave the configuration as it is.
    const double date = clock_.now();
    return BeforeChangeBackup{date, file_.backups().saveDaily(config_, date, clock_.calendar()).problems};
}

// A path is logged once in the life of the store, whichever step reports it, so a file that can't
// be deleted does not fill the log on every save. Events that come before a listener is set wait
// in waitingEvents_, as those of start do.
void DockStore::logCleanupProblems(std::string_view kind, const std::vector<zavorovu::BackupCleanupProblem>& problems) {
    std::vector<const zavorovu::BackupCleanupProblem*> fresh;
    for (const zavorovu::BackupCleanupProblem& problem : problems)
        if (loggedCleanupPaths_.insert(problem.path).second) fresh.push_back(&problem);
    if (fresh.empty()) return;
    for (const zavorovu::BackupCleanupProblem* problem : fresh) {
        std::map<std::string, std::string> fields{{"path", problem->path}, {"error", problem->message}};
        if (diagnosticEvents_)
            diagnosticEvents_(std::string(kind), fields);
        else
            waitingEvents_.emplace_back(std::string(kind), std::move(fields));
    }
}

void DockStore::setDiagnosticEvents(DiagnosticEvents events) {
    diagnosticEvents_ = std::move(events);
    if (!diagnosticEvents_) return;
    // The queue is emptied before delivery, so each waiting event is handed over once. With an
    // empty callable the function has returned already and the queue is kept.
    for (const auto& [kind, fields] : std::exchange(waitingEvents_, {})) diagnosticEvents_(kind, fields);
}

// New problems go to the log, but the user is told once per store, with the first problem as the
// example.
void DockStore::reportBackupCleanup(const std::vector<zavorovu::BackupCleanupProblem>& problems) {
    if (problems.empty()) return;
    logCleanupProblems("backup-cleanup", problems);
    if (backupCleanupShown_) return;
    backupCleanupShown_ = true;
    setMessage(zavorovu::LF("无法删除旧备份「%@」：%@", problems.front().path, problems.front().message));
}

// Takes the state before the change. Inside a gesture the first change alone adds an entry, so a
// slider drag of forty steps is undone in one. The redo history goes in either case, since it no
// longer follows from the present state.
void DockStore::pushUndo(AppConfig config) {
    if (gestureDepth_ > 0) {
        if (gestureRecorded_) {
            redoStack_.clear();
            return;
        }
        gestureRecorded_ = true;
    }
    // Makes room before the push by keeping the newest undoDepth - 1 entries. With a depth of 3
    // and three entries held, the oldest goes, two stay and the push brings it back to 3.
    if (undoStack_.size() >= undoDepth) undoStack_.erase(undoStack_.begin(), undoStack_.end() - (undoDepth - 1));
    undoStack_.push_back(std::move(config));
    redoStack_.clear();
}

// Works on a copy, so a refused change leaves config_, the history and the file untouched. False
// means that validation or the backup failed and the user was told; true includes a change that
// altered nothing.
bool DockStore::mutate(const ConfigChange& change, std::optional<zavorovu::Uuid> sharedItemsSource) {
    AppConfig candidate = config_;
    try {
        change(candidate);
        candidate = candidate.validated();
        // Synchronizing compares the copy with the present configuration and may alter it after
        // the first check, so an altered copy is validated again.
        if (zavorovu::synchronizeDisplayItems(candidate, config_, sharedItemsSource, uuids_))
            candidate = candidate.validated();
    } catch (const ConfigError& error) {
        setMessage(error.message());
        return false;
    }
    // Leaves before the backup, so a change without effect costs no undo entry, no signal and no
    // save.
    if (candidate == config_) return true;

    BeforeChangeBackup backup;
    try {
        backup = snapshotBeforeChange();
    } catch (const std::exception& error) {
        setSaveError(zavorovu::LF("修改前备份失败，配置未改变：%@", zavorovu::failureText(error)));
        return false;
    }
    // Held for flush, which may run later: a change made just before midnight is saved under the
    // date of its backup, even if the delay ends on the next day.
    pendingBackupDate_ = backup.date;
    // Must precede assignConfig, which replaces the state being recorded.
    pushUndo(config_);
    assignConfig(std::move(candidate));
    scheduleSave();
    reportBackupCleanup(backup.problems);
    return true;
}

// An id that no Dock has leaves the copy as it was. The result of mutate is dropped, so a caller
// learns of a refusal through the message alone.
void DockStore::edit(const zavorovu::Uuid& dockID, const DockChange& change) {
    mutate([&](AppConfig& config) {
        if (zavorovu::DockConfig* dock = findDock(config, dockID)) change(*dock);
    });
}

// Off is stored as a missing key, not as "false". Switching off what is already off therefore
// leaves the copy equal, and mutate stops early.
void DockStore::setHidesMacOSDock(bool hides) {
    mutate([hides](AppConfig& config) {
        if (hides)
            config.preferences.insert_or_assign(std::string(PreferenceKeys::deepHideNativeDock), "true");
        else
            config.preferences.erase(std::string(PreferenceKeys::deepHideNativeDock));
    });
}

// Moves one state between the histories. With undo [A, B] and C current, an undo makes B current
// and leaves undo [A] and redo [C]; redo is the same walk with the stacks exchanged.
void DockStore::step(std::vector<AppConfig>& from, std::vector<AppConfig>& to) {
    if (from.empty()) return;
    BeforeChangeBackup backup;
    try {
        // Done before either stack is touched, so a failed backup loses no step and the user can
        // try again.
        backup = snapshotBeforeChange();
    } catch (const std::exception& error) {
        setSaveError(zavorovu::failureText(error));
        return;
    }
    pendingBackupDate_ = backup.date;
    AppConfig target = std::move(from.back());
    from.pop_back();
    // The two stacks together never exceed the undo depth, so no limit applies here.
    to.push_back(config_);
    // The current state has to be on the other stack by now, because this call overwrites it.
    assignConfig(std::move(target));
    // The restored state may lack the selected Dock, for instance when the undone change had added
    // it.
    repairSelection();
    scheduleSave();
    reportBackupCleanup(backup.problems);
}

void DockStore::undo() {
    // If this happens inside an open gesture, the gesture's entry has just been used up. Clearing
    // the flag lets its next change record a new one; otherwise that change could not be undone.
    gestureRecorded_ = false;
    step(undoStack_, redoStack_);
}

void DockStore::redo() {
    gestureRecorded_ = false;
    step(redoStack_, undoStack_);
}

// Gestures nest: the outermost one starts a fresh undo entry, and inner ones join it. Each call
// needs its endEditGesture, or later changes keep merging into one entry.
void DockStore::beginEditGesture() {
    if (gestureDepth_++ == 0) gestureRecorded_ = false;
}

void DockStore::endEditGesture() {
    // An end without a beginning is ignored, so the count can't fall below zero and upset the next
    // gesture.
    if (gestureDepth_ == 0) return;
    if (--gestureDepth_ == 0) gestureRecorded_ = false;
}

// For changes that must be on disk before anyone sees them. Unlike mutate it reports failure by
// throwing, whether validation, backup or save fails, and in each case config_ and the history
// stay as they were.
void DockStore::commitDurableConfig(const AppConfig& config) {
    AppConfig candidate = config.validated();
    if (zavorovu::synchronizeDisplayItems(candidate, config_, std::nullopt, uuids_)) candidate = candidate.validated();
    BeforeChangeBackup backup = snapshotBeforeChange();
    std::vector<zavorovu::BackupCleanupProblem> saveProblems;
    try {
        saveProblems = file_.save(candidate, backup.date, clock_.calendar());
    } catch (...) {
        // Nothing is published; the backups the daily step could not delete are still noted.
        logCleanupProblems("backup-cleanup", backup.problems);
        throw;
    }
    backup.problems.insert(backup.problems.end(), saveProblems.begin(), saveProblems.end());

    // The file now holds the complete new configuration, so a delayed save still waiting from an
    // earlier change is not needed, nor is its backup date.
    pendingSave_.cancel();
    pendingBackupDate_.reset();
    pushUndo(config_);
    assignConfig(std::move(candidate));
    setSaveError(std::string());
    reportBackupCleanup(backup.problems);
}

// Rewrites stored paths after files have moved. This is no step the user can undo: no entry is
// pushed, and the new paths go into the existing entries instead.
void DockStore::relocateFileReferences(const std::vector<zavorovu::FileReferenceRelocation>& relocations) {
    if (relocations.empty()) return;
    // Only repairs may follow a relocation; a result that validation refuses is not
    // published, and the history keeps the paths that still go with it.
    std::optional<AppConfig> relocated;
    try {
        relocated = zavorovu::relocatingFileReferences(config_, relocations).validated();
    } catch (const ConfigError& error) {
        setMessage(error.message());
        // Nothing new is published here, but changes still waiting for their delayed save are
        // written now.
        flush();
        return;
    }
    // Without this, an undo or redo would bring back paths from before the move.
    for (AppConfig& entry : undoStack_) entry = zavorovu::relocatingFileReferences(entry, relocations);
    for (AppConfig& entry : redoStack_) entry = zavorovu::relocatingFileReferences(entry, relocations);
    if (*relocated != config_) assignConfig(std::move(*relocated));
    // Saved without the usual delay, and also when the present configuration had no such path.
    flush();
}

void DockStore::scheduleSave() {
    // The callback holds a QPointer, which turns null when the store is destroyed, so a save that
    // fires late does nothing.
    pendingSave_ = scheduler_.after(saveDelay, [store = QPointer<DockStore>(this)] {
        if (store) store->flush();
    });
}

// Writes the present configuration at once, whether the delay has run out or a caller asks
// directly.
void DockStore::flush() {
    pendingSave_.cancel();
    // With no change waiting for its save there is no backup date, and the present time is used.
    const double date = pendingBackupDate_ ? *pendingBackupDate_ : clock_.now();
    std::vector<zavorovu::BackupCleanupProblem> problems;
    try {
        problems = file_.save(config_, date, clock_.calendar());
    } catch (const std::exception& error) {
        // The change stays in memory and published; the next change saves again.
        setSaveError(zavorovu::LF("保存失败：%@", zavorovu::failureText(error)));
        return;
    }
    // Reached after a successful save alone; a failed one keeps the date for the next attempt.
    pendingBackupDate_.reset();
    if (!saveError_.empty()) {
        // The failure's sentence goes once saves work again; any later message stays.
        if (message_ == saveError_) setMessage(std::string());
        // Cleared after the comparison above, which needs the old text to recognise its own
        // message.
        setSaveError(std::string());
    }
    reportBackupCleanup(problems);
}

// Installing a service does not reconcile it at once; that happens when assignConfig next runs. A
// null pointer takes the service out again.
void DockStore::setFaviconRefresh(std::shared_ptr<FaviconRefreshService> service) {
    faviconRefresh_ = std::move(service);
}

void DockStore::setCustomIconImports(std::shared_ptr<CustomIconImportService> service) {
    customIconImports_ = std::move(service);
}

void DockStore::setOpenPanel(std::shared_ptr<OpenPanel> panel) { openPanel_ = std::move(panel); }

// Published properties.

void DockStore::setSelectedID(std::optional<zavorovu::Uuid> value) {
    publish(*this, selectedID_, std::move(value), &DockStore::selectedIDChanged);
}
void DockStore::setMessage(std::string value) {
    // The flag is set before publishing, so a listener that reads it while handling the message
    // finds the matching placement.
    messageBesideDock_ = false;
    publish(*this, message_, std::move(value), &DockStore::messageChanged);
}
void DockStore::setMessageBesideDock(std::string value) {
    messageBesideDock_ = true;
    publish(*this, message_, std::move(value), &DockStore::messageChanged);
}
// The hidden sources, like the overlap sets below, are kept outside config_: setting them makes no
// undo entry and no save.
void DockStore::setGlobalHiddenSource(std::optional<DockVisibilitySource> value) {
    publish(*this, globalHiddenSource_, std::move(value), &DockStore::globalHiddenSourceChanged);
}
void DockStore::setDockHiddenSources(DockVisibilitySources value) {
    publish(*this, dockHiddenSources_, std::move(value), &DockStore::dockHiddenSourcesChanged);
}
void DockStore::setWindowOverlapHiddenDocks(DockIDSet value) {
    publish(*this, windowOverlapHiddenDocks_, std::move(value), &DockStore::windowOverlapHiddenDocksChanged);
}
void DockStore::setOverlapRevealRequests(OverlapRevealRequests value) {
    publish(*this, overlapRevealRequests_, std::move(value), &DockStore::overlapRevealRequestsChanged);
}
void DockStore::setSaveError(std::string value) {
    // Told at once: what the user changes from here on is not on disk either.
    if (!value.empty()) setMessage(value);
    // A failure's text now stands in both message_ and saveError_, and flush relies on that match
    // to withdraw it later.
    publish(*this, saveError_, std::move(value), &DockStore::saveErrorChanged);
}
void DockStore::setIcons(std::vector<std::string> value) {
    publish(*this, icons_, std::move(value), &DockStore::iconsChanged);
}
// Changes the flag alone; the setup preference inside config_ has to be changed separately.
void DockStore::setSetupPending(bool value) {
    publish(*this, setupPending_, std::move(value), &DockStore::setupPendingChanged);
}
void DockStore::setConnectedDisplayIDs(DisplayIDSet value) {
    publish(*this, connectedDisplayIDs_, std::move(value), &DockStore::connectedDisplayIDsChanged);
}
void DockStore::setSettingsClipboard(std::optional<zavorovu::DockSettingsClipboard> value) {
    publish(*this, settingsClipboard_, std::move(value), &DockStore::settingsClipboardChanged);
}

}  // namespace veskadock
