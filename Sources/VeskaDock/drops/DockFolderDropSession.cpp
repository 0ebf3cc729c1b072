/*
 * Carries one drop into a folder as a chain of steps, handing the file work to a queue and coming
 * back between jobs. The plan is prepared once; then each item is checked for a clash, decided and
 * performed, and the delivery of one job starts the next, so a single job is out at a time. A
 * clash parks the chain in a stored reply until an answer or a stop resumes it. Trouble with one
 * item is noted and the chain moves on, while a refused plan or a cancel goes straight to the end,
 * where the journal is recovered and the summary handed back.
 */
#include "VeskaDock/drops/DockFolderDropSession.h"

#include <system_error>
#include <utility>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

using zavorovu::FolderDropChoice;
using zavorovu::FolderDropPlan;

namespace {

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What one piece of file work came back with.
struct Step {
    std::optional<FolderDropPlan> plan;
    // Empty when the check found no clash. The value is carried unchanged from the check to the
    // engine's perform, across any question asked in between.
    std::optional<zavorovu::FileEntrySnapshot> expected;
    std::optional<FolderDropPlan::Result> result;
    // Set together with the error text, so a reader has to test this flag first or a retry would
    // be taken for a plain failure.
    bool destinationChanged = false;
    bool cancelled = false;
    std::optional<std::string> error;
    std::optional<zavorovu::FolderDropReplacement::Recovery> recovery;
};

// Turns what the work throws into fields of the step, so that a failure travels back to the main
// thread as a result. The specific failures are caught ahead of std::exception, which would reduce
// them to a text and lose the cancel and the retry.
template <class Work>
Step guarded(Work work) {
    Step step;
    try {
        work(step);
    } catch (const zavorovu::CancellationError&) {
        step.cancelled = true;
    } catch (const zavorovu::FolderDropFailure& failure) {
        if (failure.kind() == zavorovu::FolderDropFailure::Kind::destinationChanged) step.destinationChanged = true;
        step.error = failure.message();
    } catch (const std::exception& error) {
        step.error = zavorovu::failureText(error);
    }
    return step;
}

}  // namespace

DockFolderDropSession::DockFolderDropSession(std::vector<std::string> paths, std::string folder,
                                             zavorovu::FolderDropOperation operation, Services services, Done done)
    : paths_(std::move(paths)),
      folder_(std::move(folder)),
      operation_(operation),
      services_(std::move(services)),
      done_(std::move(done)) {}

std::shared_ptr<DockFolderDropSession> DockFolderDropSession::start(std::vector<std::string> paths, std::string folder,
                                                                    zavorovu::FolderDropOperation operation,
                                                                    Services services, Done done) {
    // The session must belong to a shared_ptr before it runs, because onQueue takes
    // shared_from_this, which throws on an object that has no owner. Without a queue, the whole
    // chain up to the summary can be over before this function returns.
    auto session = std::make_shared<DockFolderDropSession>(std::move(paths), std::move(folder), operation,
                                                           std::move(services), std::move(done));
    session->run();
    return session;
}

void DockFolderDropSession::run() {
    if (started_) return;
    started_ = true;
    prepare();
}

template <class Work, class Deliver>
void DockFolderDropSession::onQueue(Work work, Deliver deliver) {
    // The run holds itself while its work is out: it ends only through `finish`.
    auto self = shared_from_this();
    // Without a queue the work and its delivery run nested in this call, so the following steps
    // are over, or parked on a question, when it returns.
    if (!services_.queue) {
        Step step = guarded(work);
        deliver(*this, std::move(step));
        return;
    }
    // The work captures copies and never the session, since it runs off the main thread. The
    // delivery holds the session, which therefore outlives the job even when its owner has let go
    // of it.
    services_.queue->async(
        [work = std::move(work)]() mutable { return guarded(work); },
        [self, deliver = std::move(deliver)](Step step) mutable { deliver(*self, std::move(step)); });
}

// A stop, a cancelled control or the caller's own check ends the session; without a check of the
// caller's, the first two decide. It is asked between steps and does not interrupt a job that is
// already out.
bool DockFolderDropSession::valid() const {
    if (stopped_) return false;
    if (services_.control && services_.control->isCancelled()) return false;
    return !services_.valid || services_.valid();
}

void DockFolderDropSession::stop() {
    if (stopped_) return;
    // Set before the reply below is called: the decision it leads to then finds the session
    // invalid and finishes it.
    stopped_ = true;
    if (services_.control && !services_.control->isCancelled()) services_.control->cancel();
    // Whichever comes first, the answer or the stop, resumes the run, and only once.
    if (auto reply = std::exchange(reply_, nullptr)) reply(DockFolderDecision::cancelled());
}

void DockFolderDropSession::prepare() {
    onQueue(
        [paths = paths_, folder = folder_, operation = operation_, context = services_.context,
         control = services_.control](Step& step) {
            step.plan = FolderDropPlan::prepare(paths, folder, operation, context);
            // Reached only when the plan could be made; a refusal throws on the line before.
            if (control) control->prepare(paths, context.fs());
        },
        [](DockFolderDropSession& session, Step step) {
            if (step.cancelled) {
                session.summary_.cancelled = true;
            } else if (step.error) {
                // The whole drop is refused: its reason alone, without a name.
                session.summary_.problems.push_back(*step.error);
            } else {
                session.plan_ = std::move(step.plan);
                // Returns so that the finish below serves only the cancelled and refused cases. A
                // plan without items still ends properly, because item(0) finds the index out of
                // range.
                return session.item(0);
            }
            session.finish();
        });
}

void DockFolderDropSession::item(std::size_t index) {
    // The regular end: with three items, the call for index 3 finishes and leaves the summary's
    // cancelled flag unset.
    if (!plan_ || index >= plan_->items.size()) return finish();
    if (!valid()) {
        summary_.cancelled = true;
        return finish();
    }
    check(index, 0);
}

// Looks at the target afresh each time. The attempt starts at 0 for each item and grows by one
// whenever the target changed between the check and the work.
void DockFolderDropSession::check(std::size_t index, int attempt) {
    if (!valid()) {
        summary_.cancelled = true;
        return finish();
    }
    onQueue(
        [plan = *plan_, index, context = services_.context](Step& step) {
            step.expected = plan.collision(plan.items[index], context);
        },
        [index, attempt](DockFolderDropSession& session, Step step) {
            if (step.cancelled) {
                session.summary_.cancelled = true;
                return session.finish();
            }
            if (step.error) {
                session.problem(index, *step.error);
                return session.item(index + 1);
            }
            const auto& planned = session.plan_->items[index];
            // Its own place, or a free name: nothing to ask.
            if (planned.source == planned.target || !step.expected)
                return session.decided(index, attempt, step.expected, FolderDropChoice::proceed);
            // An answer given for all clashes is used without a question, but still with the
            // snapshot just taken for this item.
            if (session.remembered_) return session.decided(index, attempt, step.expected, *session.remembered_);
            if (!session.services_.ask) {
                session.summary_.cancelled = true;
                return session.finish();
            }
            if (session.services_.control) session.services_.control->waitingForChoice(nameOf(planned.source));
            const DockFolderConflict conflict{planned.source, planned.target, session.operation_, planned.directory()};
            // Stored before the question is put, since the answer may come while ask is still
            // running. It holds the session weakly: a strong pointer inside the session's own
            // member would keep it alive for good. With a queue, no job holds the session while
            // the question is open, so it lives on its owner's pointer.
            session.reply_ = [self = session.weak_from_this(), index, attempt,
                              expected = step.expected](const DockFolderDecision& decision) {
                const auto alive = self.lock();
                if (!alive) return;
                // Only replace, keep both and skip can stand for later clashes. Any other choice,
                // or an answer for this item alone, clears what was remembered.
                const bool kept = decision.applyToAll && (decision.choice == FolderDropChoice::replace ||
                                                          decision.choice == FolderDropChoice::keepBoth ||
                                                          decision.choice == FolderDropChoice::skip);
                alive->remembered_ = kept ? std::optional(decision.choice) : std::nullopt;
                alive->decided(index, attempt, expected, decision.choice);
            };
            session.services_.ask(conflict, [self = session.weak_from_this()](const DockFolderDecision& decision) {
                const auto alive = self.lock();
                if (!alive) return;
                // Taking the reply out leaves the member empty, so answering twice, or after a
                // stop, does nothing more.
                if (auto reply = std::exchange(alive->reply_, nullptr)) reply(decision);
            });
        });
}

void DockFolderDropSession::decided(std::size_t index, int attempt, std::optional<zavorovu::FileEntrySnapshot> expected,
                                    FolderDropChoice choice) {
    // Validity is tested again because a question may have stayed open for a long time since the
    // check.
    if (!valid() || choice == FolderDropChoice::cancel) {
        summary_.cancelled = true;
        return finish();
    }
    onQueue(
        [plan = *plan_, index, choice, expected = std::move(expected), control = services_.control,
         data = services_.dataDirectory, context = services_.context](Step& step) {
            step.result = plan.perform(plan.items[index], choice, expected, *control, data, context);
        },
        [index, attempt](DockFolderDropSession& session, Step step) {
            const auto& planned = session.plan_->items[index];
            if (step.cancelled) {
                session.summary_.cancelled = true;
                return session.finish();
            }
            if (step.destinationChanged) {
                // What the user answered no longer fits: check, and ask, again.
                session.remembered_.reset();
                // With a limit of 7, attempts 0 to 6 lead to another check and attempt 7 gives up.
                // An item is thus performed eight times at most before it is noted as a problem
                // and the next one starts.
                if (attempt < maximumRetries) return session.check(index, attempt + 1);
                session.problem(index, zavorovu::L("目标持续变化，请稍后重新拖入"));
                return session.item(index + 1);
            }
            if (step.error) {
                session.problem(index, *step.error);
                return session.item(index + 1);
            }
            const FolderDropPlan::Result& result = *step.result;
            // Counted by what the engine did and not by the choice, so an item it left alone is
            // skipped whatever was answered.
            if (result.unchanged()) {
                ++session.summary_.skipped;
            } else {
                ++session.summary_.done;
                // Only a move makes the old path stale; copies and aliases leave references to the
                // source valid. The new path is the one the engine reports, not the planned
                // target.
                if (result.moved && session.services_.relocate)
                    session.services_.relocate(
                        zavorovu::FileReferenceRelocation{planned.source, *result.destination, planned.directory()});
            }
            // A warning does not take back the count above: the item appears both in its number
            // and among the problems.
            if (result.commitWarning)
                session.summary_.problems.push_back(nameOf(planned.source) + "：" + *result.commitWarning);
            // Items that fail are completed in problem() instead, so an item is reported once,
            // when it is settled, and not on each retry.
            if (session.services_.control) session.services_.control->completeItem();
            session.item(index + 1);
        });
}

// Notes the failure and completes the item, leaving the caller only to move on. It reads the name
// from the plan, which is why a refused plan is recorded directly in prepare().
void DockFolderDropSession::problem(std::size_t index, const std::string& text) {
    summary_.problems.push_back(nameOf(plan_->items[index].source) + "：" + text);
    if (services_.control) services_.control->completeItem();
}

void DockFolderDropSession::finish() {
    if (finished_) return;
    finished_ = true;
    // Drops a question still open, so a late answer finds no reply to call.
    reply_ = nullptr;
    if (services_.control) services_.control->finishing();
    // The journal is recovered after every run, also a cancelled or failed one.
    onQueue([data = services_.dataDirectory, context = services_.context](
                Step& step) { step.recovery = zavorovu::FolderDropReplacement::recover(data, context); },
            [](DockFolderDropSession& session, Step step) {
                // The recovery is handed over before the summary. When recovering failed there is
                // nothing to hand over, yet the summary still goes out.
                if (step.recovery && session.services_.recovered) session.services_.recovered(*step.recovery);
                // Emptied before the call, so the callback cannot run twice and what it captured
                // is released afterwards.
                if (Done done = std::exchange(session.done_, nullptr)) done(session.summary_);
            });
}

std::string DockFolderDropSession::text(zavorovu::FolderDropOperation operation, const Summary& summary,
                                        const std::string& saveError) {
    using zavorovu::decimal::formatInteger;
    std::string text;
    if (summary.cancelled) text += zavorovu::L("已取消剩余项目。");
    const char* done = operation == zavorovu::FolderDropOperation::move   ? "已移动 %@ 个项目。"
                       : operation == zavorovu::FolderDropOperation::copy ? "已复制 %@ 个项目。"
                                                                          : "已创建 %@ 个替身。";
    // The done count is given even when it is 0, the skipped count only above 0. A cancelled move
    // with 2 done and 1 skipped reads "已取消剩余项目。已移动 2 个项目。跳过 1 个项目。", followed by the problems,
    // separated by "；".
    text += zavorovu::LF(done, formatInteger(summary.done));
    if (summary.skipped > 0) text += zavorovu::LF("跳过 %@ 个项目。", formatInteger(summary.skipped));
    for (std::size_t index = 0; index < summary.problems.size(); ++index)
        text += (index ? "；" : "") + summary.problems[index];
    if (!saveError.empty()) text += zavorovu::L("引用已更新，但配置尚未保存。") + saveError;
    return text;
}

}  // namespace veskadock
