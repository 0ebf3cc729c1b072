/*
 * Works out where the application's data and caches lie, tells whether removal is offered, and
 * carries the removal out. All platform work goes through the passed operations. A location that
 * is not set skips its step, and a step that reports failure is logged with its error number while
 * the later ones still run.
 */
#include "VeskaDock/shell/DirectUninstall.h"

#include "VeskaDock/shell/ProductIdentity.h"
#include "ZavoRovu/foundation/DecimalText.h"

namespace veskadock {

namespace {

std::string withCode(const std::string& step, int code) {
    return step + " (" + zavorovu::decimal::formatInteger(code) + ")";
}

}  // namespace

DirectUninstall::Locations DirectUninstall::linuxLocations(const LaunchEnvironment& launch,
                                                           const std::optional<std::string>& folderName) {
    Locations locations;
    locations.dataDirectory = ProductIdentity::dataDirectory(launch, folderName);
    const std::string cacheHome = launch.baseFolder("XDG_CACHE_HOME", ".cache");
    locations.caches = {cacheHome + "/" +
                        ProductIdentity::usableInfo(folderName).value_or(ProductIdentity::defaultDataDirectoryName)};
    return locations;
}

bool DirectUninstall::isAvailable(const std::optional<std::string>& bundleIdentifier, bool dataDirectoryOverridden,
                                  bool backgroundTest) {
    // An absent identifier compares unequal to the string, so it gives false.
    return bundleIdentifier == std::string(directBundleIdentifier) && !dataDirectoryOverridden && !backgroundTest;
}

void DirectUninstall::run(bool recoveryPending, const Locations& locations, const Operations& operations) const {
    const auto log = [&](const std::string& step) {
        if (operations.logFailure) operations.logFailure(step);
    };
    // The run operation must be set when there is a reset tool, and trash when there is something
    // to move; the other two may be empty.
    if (locations.resetTool) {
        if (auto code = operations.run(*locations.resetTool, locations.resetArguments))
            log(withCode("Accessibility reset", *code));
    }
    if (!removeSettings) return;

    if (recoveryPending) {
        log("Application Support kept for pending Dock recovery");
    } else if (!locations.dataDirectory.empty()) {
        const TrashResult result = operations.trash(locations.dataDirectory);
        // A folder that was missing is no failure and is not logged.
        if (result.outcome == TrashOutcome::failed) log(withCode("Application Support", result.code));
    }
    // Cached preferences go out before the file is moved; written afterwards, they could create it
    // again.
    if (operations.synchronizePreferences) operations.synchronizePreferences();
    if (locations.preferencesFile) {
        const TrashResult result = operations.trash(*locations.preferencesFile);
        if (result.outcome == TrashOutcome::failed)
            log(withCode("Preferences", result.code));
        else if (result.outcome == TrashOutcome::moved && operations.synchronizePreferences)
            operations.synchronizePreferences();
    }
    for (const std::string& cache : locations.caches) {
        const TrashResult result = operations.trash(cache);
        if (result.outcome == TrashOutcome::failed) log(withCode(cache, result.code));
    }
}

}  // namespace veskadock
