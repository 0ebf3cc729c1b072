/*
 * Keeps the system Dock hidden while wanted and gives the user's own settings back afterwards.
 * Enabling runs from setDesired through beginEnable, applySuppression and requestReload to
 * complete; restore takes the same last two steps with the restoring flag set. The user's values
 * are on disk before anything is written over them, and a readable record is removed only once a
 * restore has been read back. Between the two, checkNow watches for changes by others and either
 * repairs the suppression or turns it into a restore. Each new operation raises generation_, so
 * the result of an older restart is ignored.
 */
#include "VeskaDock/systemdock/SystemDockService.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {
namespace {

using zavorovu::ConfigError;
using zavorovu::L;
using Kind = platform::SystemDockRestartResult::Kind;

// The shortest gap between checks when external changes are respected, and the monitor's interval
// then and in needsRetry.
constexpr double throttle = 5.0;
// How long a restarted Dock may go on showing its old identity before it is accepted anyway, and
// the monitor's interval in the other cases.
constexpr double settle = 2.0;

std::string messageOf(const std::exception& error) {
    if (auto* config = dynamic_cast<const ConfigError*>(&error)) return config->message();
    return error.what();
}

}  // namespace

std::string rawValue(SystemDockService::Phase phase) {
    using enum SystemDockService::Phase;
    switch (phase) {
        case off: return "off";
        case updating: return "updating";
        case active: return "active";
        case waiting: return "waiting";
        case needsRetry: return "needsRetry";
        case restoring: return "restoring";
        case restoreFailed: return "restoreFailed";
    }
    return "off";
}

SystemDockService::SystemDockService(std::string dataFolder, zavorovu::StorageFiles files, SystemDockBackend& backend,
                                     platform::Scheduler& scheduler, bool allowed, bool monitoring,
                                     bool respectsExternalPreferences)
    : dataFolder_(std::move(dataFolder)),
      files_(std::move(files)),
      backend_(backend),
      scheduler_(scheduler),
      allowed_(allowed),
      monitoring_(monitoring),
      respectsExternalPreferences_(respectsExternalPreferences),
      suppression_(SystemDockPreferences::suppressed()) {
    // A record at launch means that an earlier run did not complete its restore. Values go back
    // before the service can be enabled, and nobody can have set onChange yet, so owners must read
    // the outcome from the state.
    if (allowed_ && recordExists()) {
        foundRecoveryOnLaunch_ = true;
        restore(false);
    }
}

// Pending callbacks hold only a weak reference to alive_; once the service is gone, locking it
// fails and they leave the object alone.
SystemDockService::~SystemDockService() { *alive_ = false; }

bool SystemDockService::recordExists() const { return files_.statusIfAny(recordPath()).has_value(); }

// Still true after a failed restore, when the service is off but a record or saved values remain
// to be put back.
bool SystemDockService::offersShowSystemDock() const { return allowed_ && (enabled_ || original_ || recordExists()); }

void SystemDockService::changed() {
    // Termination waits for the restore's restart, and this is where its end is noticed. The
    // callback is taken out before it is called, so neither a nested change nor the time limit can
    // run it a second time.
    if (terminationDone_ && *terminationDone_ && !task_.isPending()) {
        terminationLimit_ = platform::Cancellable();
        auto done = std::exchange(*terminationDone_, nullptr);
        done();
    }
    if (onChange) onChange();
}

void SystemDockService::setDesired(bool desired) {
    if (!allowed_ || closing_ || desired == enabled_) return;
    enabled_ = desired;
    if (!desired) {
        restore(false);
        return;
    }
    automaticRepairs_ = 0;
    // The running restore is left to finish; complete sees enabled_ set again and starts the
    // suppression from there.
    if (phase_ == Phase::restoring) return changed();
    // With saved values still around, the user's settings are restored first. Reading the domain
    // now could save our own override as the user's choice.
    if (!original_ && !recordExists())
        beginEnable();
    else
        restore(true);
    changed();
}

void SystemDockService::setEdge(std::optional<std::string> edge) {
    SystemDockPreferences next = SystemDockPreferences::suppressed();
    if (edge) {
        next.values["orientation"] = DockPreference::string(*edge);
    } else if (suppression_.values.count("orientation") && original_ && original_->values.count("orientation")) {
        next.values["orientation"] = original_->values.at("orientation");
    }
    if (next == suppression_) return;
    suppression_ = next;
    // Applied at once only when idle. An edge that changes during a restart is picked up by
    // complete, which compares the suppression with what was written.
    if (allowed_ && enabled_ && original_ && !closing_ && !task_.isPending() &&
        (phase_ == Phase::active || phase_ == Phase::waiting)) {
        automaticRepairs_ = 0;
        invalidate();
        applySuppression();
    }
}

void SystemDockService::writeRecord(const SystemDockPreferences& values) {
    const std::string bytes = SystemDockRecoveryRecord{values, override_}.encoded();
    files_.makeDirectories(dataFolder_);
    files_.writeReplacing(recordPath(), bytes, 0600);
}

// The order protects the user's values: read them, store them, read the record back, and only then
// set original_, without which applySuppression does nothing. A failure before that point leaves
// the domain as it was.
void SystemDockService::beginEnable() {
    invalidate();
    error_.clear();
    // Until our values have been accepted, a difference from them must not be taken for a change
    // by the user.
    hasSuppressedAutohide_ = false;
    if (original_ || recordExists()) return restore(true);
    try {
        const SystemDockPreferences current = backend_.preferences();
        // The override goes into the record with the values, before it is written.
        override_ = suppression_;
        const std::string bytes = SystemDockRecoveryRecord{current, override_}.encoded();
        files_.makeDirectories(dataFolder_);
        files_.writeReplacing(recordPath(), bytes, 0600);
        if (files_.read(recordPath()) != bytes) throw ConfigError::invalid(L("原设置恢复记录未能保存"));
        original_ = current;
        applySuppression();
    } catch (const std::exception& error) {
        override_.reset();
        phase_ = Phase::needsRetry;
        error_ = messageOf(error);
        changed();
    }
}

void SystemDockService::applySuppression() {
    if (!allowed_ || !enabled_ || !original_ || closing_) return;
    try {
        // The record is updated before the domain. A crash between the two writes then leaves the
        // new override on disk, so a later restore does not take our edge for the user's.
        if (override_ != suppression_) {
            // A changed edge changes what is written over the user's values.
            override_ = suppression_;
            writeRecord(*original_);
        }
        backend_.write(suppression_);
        // Reads back what the domain really holds, as a write that reports success may still not
        // have taken effect.
        if (!backend_.preferences().matches(suppression_))
            throw ConfigError::invalid(L("系统未接受 Dock 设置，请重试"));
        // Both flags are set before the reload, because a restart that is not needed runs complete
        // inside the call, which reads the first and clears the second.
        hasSuppressedAutohide_ = true;
        requiresReload_ = true;
        requestReload(false);
        startMonitoring();
    } catch (const std::exception& error) {
        requiresReload_ = true;
        phase_ = Phase::needsRetry;
        error_ = messageOf(error);
        updateRetryMonitoring();
        changed();
    }
}

// Callers raise the generation beforehand; the epoch captured here lets complete recognize a
// result that has been overtaken.
void SystemDockService::requestReload(bool restoring) {
    const std::uint64_t epoch = generation_;
    phase_ = restoring ? Phase::restoring : Phase::updating;
    lastReload_.reset();
    // Remembered so that complete and checkNow can tell a new Dock process from the one that was
    // to end.
    beforeReload_ = backend_.identity();
    changed();
    std::weak_ptr<bool> alive = alive_;
    // A restart that is not needed finishes inside the call; it completes after it.
    struct Call {
        bool started = false;
        std::optional<platform::SystemDockRestartResult> immediate;
    };
    auto call = std::make_shared<Call>();
    auto handle = backend_.restart([this, alive, epoch, restoring, call](auto result) {
        if (!call->started) {
            call->immediate = result;
            return;
        }
        if (alive.lock()) complete(result, epoch, restoring);
    });
    call->started = true;
    // Handled after restart() has returned, since complete may start another restart and set
    // task_. Assigning this call's handle afterwards would then replace the newer one.
    if (call->immediate) {
        complete(*call->immediate, epoch, restoring);
        return;
    }
    task_ = handle;
}

void SystemDockService::complete(const platform::SystemDockRestartResult& result, std::uint64_t epoch, bool restoring) {
    if (epoch != generation_) return;
    // Cleared first, so that changed() can end a termination wait and a following operation does
    // not see this restart as still running.
    task_ = platform::Cancellable();
    lastReload_ = result;
    auto fail = [&](std::string message) {
        phase_ = restoring ? Phase::restoreFailed : Phase::needsRetry;
        error_ = std::move(message);
        // A failed suppression still owes the Dock a reload; a failed restore is retried as a
        // whole and needs no such mark.
        requiresReload_ = !restoring;
        updateRetryMonitoring();
        changed();
    };
    if (!(result.kind == Kind::finished && result.status == 0)) return fail(message(result));
    try {
        const SystemDockPreferences values = backend_.preferences();
        if (!restoring) {
            // Must come before the mismatch test, or the user's own change would be reported as an
            // error instead of being honoured.
            if (acceptExternalChanges(values)) return;
            if (!values.matches(written())) throw ConfigError::invalid(L("Dock 设置再次变化，请重试"));
            acknowledged_ = backend_.identity();
            // The Dock counts as reloaded when its identity differs from the one before. With the
            // same identity, or none yet, the phase is waiting and checkNow decides within the
            // next 2 s or after.
            if (!backend_.restartRequired() ||
                (acknowledged_ && (!beforeReload_ || *beforeReload_ != *acknowledged_))) {
                phase_ = Phase::active;
                settlingUntil_.reset();
            } else {
                phase_ = Phase::waiting;
                settlingUntil_ = scheduler_.uptime() + settle;
            }
            requiresReload_ = false;
            error_.clear();
            changed();
            // Our Docks moved while the system Dock restarted: their edge comes next.
            if (suppression_ != written()) {
                automaticRepairs_ = 0;
                invalidate();
                applySuppression();
            }
            return;
        }
        // The record goes only after the domain is seen to hold the user's values; on any mismatch
        // it stays for another attempt.
        if (!original_ || !values.matches(*original_))
            throw ConfigError::invalid(L("原 Dock 设置已被更改，恢复记录保留"));
        if (recordExists()) files_.remove(recordPath());
        original_.reset();
        override_.reset();
        acknowledged_.reset();
        settlingUntil_.reset();
        requiresReload_ = false;
        hasSuppressedAutohide_ = false;
        phase_ = Phase::off;
        error_.clear();
        changed();
        // Enabling was asked for during the restore, or the restore was only its first step.
        if (enabled_ && !closing_) beginEnable();
    } catch (const std::exception& error) {
        fail(messageOf(error));
    }
}

void SystemDockService::checkNow() {
    if (!allowed_ || !enabled_ || closing_ || task_.isPending() || !original_ || phase_ == Phase::restoreFailed) return;
    // In needsRetry a check is useful only to notice the user's change to values we had written;
    // repairs are not made in this phase.
    if (phase_ == Phase::needsRetry && !(respectsExternalPreferences_ && hasSuppressedAutohide_)) return;
    if (respectsExternalPreferences_) {
        const double now = scheduler_.uptime();
        // The time is noted before the read, so a failing read also uses up its turn and is not
        // repeated within 5 s.
        if (lastMonitorCheck_ && now - *lastMonitorCheck_ < throttle) return;
        lastMonitorCheck_ = now;
    }
    SystemDockPreferences values;
    try {
        values = backend_.preferences();
    } catch (const std::exception& error) {
        phase_ = Phase::needsRetry;
        error_ = messageOf(error);
        updateRetryMonitoring();
        return changed();
    }
    // For a change by somebody else the restore is already under way, so nothing below may write
    // the suppression again.
    if (acceptExternalChanges(values) || phase_ == Phase::needsRetry) return;
    const auto identity = backend_.identity();
    const bool matches = values.matches(suppression_);
    // Values are right but the new Dock was not yet seen. No process keeps waiting; a new
    // identity, or the old one once the 2 s are over, is accepted.
    if (settlingUntil_) {
        if (matches && !requiresReload_) {
            if (!identity) {
                phase_ = Phase::waiting;
            } else if (!beforeReload_ || *beforeReload_ != *identity || scheduler_.uptime() >= *settlingUntil_) {
                acknowledged_ = identity;
                settlingUntil_.reset();
                phase_ = Phase::active;
            } else {
                phase_ = Phase::waiting;
            }
            return changed();
        }
    }
    // Somebody else restarted the Dock after we had acknowledged it. Even with matching values
    // this leads to a repair, which writes the suppression and reloads.
    const bool restartedBehindUs = identity && acknowledged_ && *identity != *acknowledged_;
    if (matches && !restartedBehindUs && !requiresReload_) {
        phase_ = (!identity && backend_.restartRequired()) ? Phase::waiting : Phase::active;
        return changed();
    }
    // Counts from 0, so two repairs are made and the third need for one stops here. This keeps the
    // service from fighting another tool endlessly; enabling again or a new edge resets the count.
    if (automaticRepairs_ > 1) {
        phase_ = Phase::needsRetry;
        error_ = L("已自动修复两次，请检查其他 Dock 工具后重试");
        updateRetryMonitoring();
        return changed();
    }
    ++automaticRepairs_;
    invalidate();
    applySuppression();
}

// What was last recorded for writing, as opposed to suppression_, which is what should be written
// next. The two differ when the edge changes during a restart.
const SystemDockPreferences& SystemDockService::written() const { return override_ ? *override_ : suppression_; }

bool SystemDockService::acceptExternalChanges(const SystemDockPreferences& values) {
    // Compared with what was written: a suppression changed since (a Dock moved) is ours.
    if (!respectsExternalPreferences_ || !hasSuppressedAutohide_ || !enabled_ || values.matches(written()))
        return false;
    // Passes on the values just read, so the merge uses the very ones that showed the change. The
    // callback comes after, when enabled_ is already false.
    restore(false, values);
    if (onExternalPreferencesChanged) onExternalPreferencesChanged();
    return true;
}

// Moves the unreadable record aside and leaves one of three outcomes for restore: original_ set to
// removals that still have to be written, phase restoreFailed, or phase off with nothing to undo.
void SystemDockService::recoverFromDamagedRecord(const std::string& reason) {
    const std::string aside = recordPath() + ".damaged-" + files_.newUuidText();
    try {
        files_.moveNoReplace(recordPath(), aside);
    } catch (const std::exception& error) {
        phase_ = Phase::restoreFailed;
        error_ = reason;
        return changed();
    }
    notice_ = L("Dock 恢复记录已损坏，已另存一旁");
    // Left hidden by values nobody can put back, the system Dock would never come back:
    // remove our three keys so it takes its defaults again.
    try {
        // Only if the domain still holds exactly our three values are they removed; anything else
        // may be the user's and stays. Orientation is neither compared nor removed.
        if (backend_.preferences().matches(SystemDockPreferences::suppressed())) {
            original_ = SystemDockPreferences{{{"autohide", DockPreference::absent()},
                                               {"autohide-delay", DockPreference::absent()},
                                               {"autohide-time-modifier", DockPreference::absent()}}};
            notice_ = L("Dock 恢复记录已损坏，已另存一旁，系统 Dock 已恢复默认显示");
            return;
        }
    } catch (const std::exception& error) {
        phase_ = Phase::restoreFailed;
        error_ = messageOf(error);
        return changed();
    }
    phase_ = Phase::off;
    changed();
}

void SystemDockService::restore(bool keepDesired, std::optional<SystemDockPreferences> observed) {
    if (!allowed_) return;
    enabled_ = keepDesired;
    // A restore already under way is not started again; only the wish for afterwards has changed.
    if (phase_ == Phase::restoring && task_.isPending()) return changed();
    invalidate();
    stopTimer();
    error_.clear();
    try {
        bool fromDamagedRecord = false;
        // Values in memory win over the file. After a launch there are none, and the record
        // supplies both them and the override to merge against.
        if (!original_ && recordExists()) {
            try {
                auto record = SystemDockRecoveryRecord::read(files_.read(recordPath()));
                original_ = record.original;
                override_ = record.override;
            } catch (const ConfigError& damaged) {
                recoverFromDamagedRecord(damaged.message());
                if (!original_) {
                    // Nothing of ours was left in the domain, so enabling can start afresh with a
                    // new record.
                    if (enabled_ && !closing_ && phase_ == Phase::off) beginEnable();
                    return;
                }
                fromDamagedRecord = true;
            }
        }
        if (!original_) {
            phase_ = Phase::off;
            return changed();
        }
        // After a damaged record the removals are written as they are, with no merge and no new
        // record.
        if (respectsExternalPreferences_ && !fromDamagedRecord) {
            const SystemDockPreferences values = observed ? *observed : backend_.preferences();
            // Merge against what was written: the record's override, else the current one.
            const SystemDockPreferences merged =
                original_->incorporatingExternalChanges(values, override_ ? *override_ : suppression_);
            if (merged != *original_) {
                original_ = merged;
                // Stays set if writing the record throws. The next attempt then writes it although
                // the merge finds no further difference.
                receiptNeedsUpdate_ = true;
            }
        }
        // The merged values reach the disk before the domain is touched, so a write that fails
        // below loses none of the user's changes.
        if (!fromDamagedRecord && (receiptNeedsUpdate_ || !recordExists())) {
            writeRecord(*original_);
            receiptNeedsUpdate_ = false;
        }
        backend_.write(*original_);
        if (!backend_.preferences().matches(*original_))
            throw ConfigError::invalid(L("系统未接受原 Dock 设置，已保留恢复记录"));
        requestReload(true);
    } catch (const std::exception& error) {
        phase_ = Phase::restoreFailed;
        error_ = messageOf(error);
        changed();
    }
}

void SystemDockService::showSystemDock() {
    if (!allowed_) return;
    setDesired(false);
    // setDesired does nothing when the service is already off, so this line is what retries a
    // restore that failed. If one is still running, restore only reports the state.
    if (!enabled_ && (original_ || recordExists())) restore(false);
}

// Drops the current restart and, by raising the generation, also disarms a result that still
// arrives: complete compares its epoch and returns.
void SystemDockService::invalidate() {
    ++generation_;
    task_ = platform::Cancellable();
}

void SystemDockService::stopTimer() { timer_ = platform::Cancellable(); }

void SystemDockService::stopMonitoring() { stopTimer(); }

void SystemDockService::setEdgeConflict(std::optional<SystemDockConflict> conflict) {
    if (edgeConflict_ == conflict) return;
    edgeConflict_ = std::move(conflict);
    changed();
}

void SystemDockService::startMonitoring() {
    // A pending timer is kept, so repeated calls neither add a second one nor push back the next
    // check.
    if (!allowed_ || !monitoring_ || !enabled_ || closing_ || timer_.isPending() || phase_ == Phase::restoreFailed)
        return;
    if (phase_ == Phase::needsRetry && !(respectsExternalPreferences_ && hasSuppressedAutohide_)) return;
    const double interval = respectsExternalPreferences_ || phase_ == Phase::needsRetry ? throttle : settle;
    timer_ = scheduler_.every(interval, "system Dock monitor", [this] { checkNow(); });
}

// After a failure, watching goes on only while our values may be in place and a change by the user
// would matter; otherwise the timer stops.
void SystemDockService::updateRetryMonitoring() {
    if (phase_ == Phase::needsRetry && respectsExternalPreferences_ && hasSuppressedAutohide_)
        startMonitoring();
    else
        stopTimer();
}

void SystemDockService::beginTermination() {
    // From here on no enabling, edge change or check has any effect, but a restore still works.
    closing_ = true;
    stopTimer();
}

void SystemDockService::restoreForTermination(double timeout, std::function<void()> done) {
    if (!allowed_) {
        if (done) done();
        return;
    }
    terminationAttempted_ = true;
    closing_ = true;
    restore(false);
    // Nothing pending means that the restore has ended already, whether it succeeded, failed or
    // found nothing to do.
    if (!task_.isPending()) {
        if (done) done();
        return;
    }
    // Keeps the wait between 0.02 s and 3 s: a timeout of 0 becomes 0.02 and one of 10 becomes 3.
    const double limit = std::clamp(timeout, 0.02, 3.0);
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    terminationDone_ = finish;
    std::weak_ptr<bool> alive = alive_;
    // The restart reports through `complete`; the limit ends the wait either way.
    terminationLimit_ = scheduler_.after(limit, "system Dock restore limit", [this, alive, finish] {
        if (!alive.lock()) return;
        if (task_.isPending()) {
            invalidate();
            phase_ = Phase::restoreFailed;
            error_ = L("恢复尚未完成，已保留记录供下次启动重试");
            changed();
        }
        // changed() above normally has run the callback by now and emptied it. The shared function
        // makes sure that it runs once, whichever side gets there first.
        if (*finish) std::exchange(*finish, nullptr)();
    });
}

void SystemDockService::shutdown() {
    if (!allowed_) return;
    stopTimer();
    // Skipped if restoreForTermination was called, since that has already tried. Otherwise the
    // values are written without a restart and the record is kept, so the next launch completes
    // the restore.
    if (!terminationAttempted_ && (original_ || recordExists())) {
        enabled_ = false;
        invalidate();
        if (original_) {
            try {
                // Merged like in restore, so a change the user made since the last check is not
                // overwritten on the way out.
                SystemDockPreferences target = *original_;
                if (respectsExternalPreferences_)
                    target = target.incorporatingExternalChanges(backend_.preferences(),
                                                                 override_ ? *override_ : suppression_);
                backend_.write(target);
            } catch (const std::exception&) {
                // The record stays; the next launch restores from it with a restart.
            }
        }
    }
    closing_ = true;
    invalidate();
}

}  // namespace veskadock
