/*
 * Runs an operation on a simulated disk and checks that recovery copes with a power cut after each
 * change. explorePowerLoss installs a hook on the disk; at each change the hook builds crash
 * images and hands the new ones to checkCrashImage, which starts a fresh disk from the image,
 * recovers, checks and recovers again. With RecoveryCuts that recovery is itself cut in the same
 * way, one level deep. Losses are gathered in the report instead of being thrown, and one seeded
 * generator drives all sampling, so a run can be repeated.
 */
#include "ZavoRovu/fileops/PowerLossDriver.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <unordered_set>

namespace zavorovu {

namespace {

std::string decimal(std::size_t value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

std::string failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

// The variable counts only when the whole text is a number: "12" gives 12 samples and "0" none,
// while "", "12x" and "-3" leave the argument in force.
PowerLossBudget PowerLossBudget::fromEnvironment(std::size_t randomPerCall) {
    PowerLossBudget budget;
    budget.randomPerCall = randomPerCall;
    if (const char* text = std::getenv("WHARFLINE_POWERLOSS_SAMPLES")) {
        std::size_t value = 0;
        const std::string_view view(text);
        const auto parsed = std::from_chars(view.data(), view.data() + view.size(), value);
        if (parsed.ec == std::errc() && parsed.ptr == view.data() + view.size()) budget.randomPerCall = value;
    }
    return budget;
}

std::string PowerLossReport::summary() const {
    std::string text = decimal(images) + " crash images (" + decimal(distinct) + " distinct) after " + decimal(calls) +
                       " changes, " + decimal(lossCount) + " losses";
    for (const auto& loss : losses)
        text += "\n--- after change " + decimal(loss.call) + ", " + loss.kind + ": " + loss.problem +
                "\ncrash image:\n" + loss.image + "after recovery:\n" + loss.recovered;
    return text;
}

std::optional<std::string> checkCrashImage(const PowerLossScenario& scenario, const SimulatedImage& image,
                                           std::int64_t clock, std::string* recovered, const RecoveryCuts* cuts) {
    PowerLossFileSystem disk(image, clock);
    std::optional<std::string> problem;
    std::unordered_set<std::size_t> seen;
    // A power cut while recovery runs: the next start recovers what that left.
    const auto cutRecovery = [&](const SimulatedImage& cut, const char* kind) {
        // Each image is counted, but once a problem is known or the image was seen before it is
        // not recovered again.
        ++*cuts->recoveryImages;
        if (problem || !seen.insert(std::hash<std::string>{}(cut.fingerprint())).second) return;
        // No cuts are passed on, so the recovery of a cut recovery runs through and the recursion
        // ends here.
        if (auto found = checkCrashImage(scenario, cut, disk.clock() + 1'000'000))
            problem = std::string("after a power cut during recovery (") + kind + "): " + *found +
                      "\nthe image recovery was cut in:\n" + cut.describe();
    };
    if (cuts != nullptr) {
        // As for the operation: a prefix is new only when it is longer or a sync made
        // more durable.
        std::size_t previousCount = 0;
        std::size_t previousPending = 0;
        disk.afterChange = [&, previousCount, previousPending]() mutable {
            const std::size_t count = disk.operationCount();
            const std::size_t pending = disk.pendingCount();
            // Without a sync, pending grows by as much as the log: from 3 of 3 to 4 of 4. After a
            // sync of those 3 it is 0 rather than 3, so the shorter prefixes hold more than before
            // and are taken again.
            const bool synced = pending != previousPending + (count - previousCount);
            for (std::size_t k = synced ? 0 : previousCount; k <= count; ++k)
                cutRecovery(disk.prefixCrashImage(k), "prefix");
            for (std::size_t i = 0; i < cuts->randomPerCall; ++i)
                cutRecovery(disk.randomCrashImage(*cuts->random), "random");
            previousCount = count;
            previousPending = pending;
        };
    }
    try {
        scenario.recover(disk);
        // Neither the check nor the second recovery is to be cut. The description is then taken
        // before the check, so the report has it even when the check fails.
        disk.afterChange = nullptr;
        if (recovered != nullptr) *recovered = disk.live().describe();
        if (!problem) problem = scenario.check(disk);
        if (!problem) {
            // Taken after the check, so changes the check makes are not blamed on the second
            // recovery. describe leaves out times and owners, so rewriting the same contents
            // passes.
            SimulatedImage once = disk.live();
            once.collect();
            scenario.recover(disk);
            SimulatedImage twice = disk.live();
            twice.collect();
            if (once.describe() != twice.describe())
                problem = "a second recovery changed the disk:\n" + twice.describe();
        }
    } catch (...) {
        problem = "recovery failed: " + failureOf(std::current_exception());
    }
    return problem;
}

PowerLossReport explorePowerLoss(const PowerLossScenario& scenario, const PowerLossBudget& budget) {
    PowerLossReport report;
    PowerLossFileSystem disk;
    scenario.setUp(disk);
    // Empties the log, so the counts below start at 0 and no image can lose part of the set-up.
    disk.settle();

    std::mt19937_64 random(budget.seed);
    std::unordered_set<std::size_t> seen;
    const auto examine = [&](const SimulatedImage& image, const std::string& kind) {
        ++report.images;
        if (!seen.insert(std::hash<std::string>{}(image.fingerprint())).second) return;
        ++report.distinct;
        std::string recovered;
        // Later recoveries start after every time stamp the operation wrote.
        const bool cut =
            budget.recoveryCutEvery != 0 && report.distinct % budget.recoveryCutEvery == 1 % budget.recoveryCutEvery;
        // With recoveryCutEvery 3 the distinct images 1, 4, 7 and so on are cut; with 1 both
        // remainders are 0, so each one is.
        const RecoveryCuts cuts{std::min<std::size_t>(budget.randomPerCall, 4), &random, &report.recoveryImages};
        const auto problem =
            checkCrashImage(scenario, image, disk.clock() + 1'000'000, &recovered, cut ? &cuts : nullptr);
        if (!problem) return;
        ++report.lossCount;
        if (report.losses.size() < budget.keptLosses)
            report.losses.push_back(PowerLossLoss{report.calls, kind, *problem, image.describe(), recovered});
    };
    // A prefix changes only when it is new or a sync made more of the log durable; the
    // others are the images already taken.
    std::size_t previousCount = 0;
    std::size_t previousPending = 0;
    const auto takeImages = [&] {
        ++report.calls;
        const std::size_t count = disk.operationCount();
        const std::size_t pending = disk.pendingCount();
        const bool synced = pending != previousPending + (count - previousCount);
        examine(disk.prefixCrashImage(0), "none");
        examine(disk.prefixCrashImage(count), "all");
        // Prefix 0 and the full log were just examined. Without a sync, going from 3 to 5
        // operations leaves prefixes 3 and 4, of which 3 was the full log last time.
        for (std::size_t k = synced ? 1 : std::max<std::size_t>(previousCount, 1); k < count; ++k)
            examine(disk.prefixCrashImage(k), "prefix " + decimal(k));
        previousCount = count;
        previousPending = pending;
        // With one pending operation the only subsets are none and all, both taken above.
        if (disk.pendingCount() > 1)
            for (std::size_t i = 0; i < budget.randomPerCall; ++i) examine(disk.randomCrashImage(random), "random");
    };
    disk.afterChange = takeImages;
    try {
        scenario.operation(disk);
    } catch (...) {
        // Recorded even beyond keptLosses, so a failed operation leaves losses non-empty and the
        // completed checks below are skipped.
        ++report.lossCount;
        report.losses.push_back(PowerLossLoss{report.calls,
                                              "operation",
                                              "the operation failed: " + failureOf(std::current_exception()),
                                              disk.live().describe(),
                                              {}});
    }
    disk.afterChange = nullptr;
    if (scenario.checkCompleted && report.losses.empty()) {
        // What the operation reported done holds in every image a power cut may leave
        // from then on: what is still pending may persist in any part.
        PowerLossScenario completed = scenario;
        completed.check = [&](PowerLossFileSystem& recovered) {
            if (auto problem = scenario.check(recovered)) return problem;
            return scenario.checkCompleted(recovered);
        };
        // A set of its own: images seen during the operation passed only the weaker check and must
        // be examined again.
        std::unordered_set<std::size_t> done;
        const auto examineCompleted = [&](const SimulatedImage& image, const std::string& kind) {
            ++report.images;
            if (!done.insert(std::hash<std::string>{}(image.fingerprint())).second) return;
            std::string recovered;
            const auto problem = checkCrashImage(completed, image, disk.clock() + 1'000'000, &recovered);
            if (!problem) return;
            ++report.lossCount;
            if (report.losses.size() < budget.keptLosses)
                report.losses.push_back(PowerLossLoss{report.calls, "completed, " + kind,
                                                      "after the operation returned: " + *problem, image.describe(),
                                                      recovered});
        };
        examineCompleted(disk.prefixCrashImage(0), "durable only");
        // With nothing pending, every other image is that one.
        const std::size_t count = disk.pendingCount() == 0 ? 0 : disk.operationCount();
        for (std::size_t k = 1; k <= count; ++k) examineCompleted(disk.prefixCrashImage(k), "prefix " + decimal(k));
        if (disk.pendingCount() > 1)
            for (std::size_t i = 0; i < budget.randomPerCall; ++i)
                examineCompleted(disk.randomCrashImage(random), "random");
    }
    return report;
}

}  // namespace zavorovu
