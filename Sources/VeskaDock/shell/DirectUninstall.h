#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/shell/LaunchEnvironment.h"

namespace veskadock {

// The directly distributed build removing itself at the very end of termination: its
// grant reset and its data, preferences and caches moved to the Trash. Nothing is
// deleted outright. The platform work comes in as operations, so the steps run without
// touching the system.
struct DirectUninstall {
    // The bundle identifier of the directly distributed build.
    static constexpr const char* directBundleIdentifier = "app.wharfline.Wharfline";

    // Also move the data folder, the preferences and the caches to the Trash.
    bool removeSettings = false;

    // What one Trash move did.
    enum class TrashOutcome { moved, missing, failed };
    struct TrashResult {
        TrashOutcome outcome = TrashOutcome::moved;
        int code = 0;  // failed: the error's number
    };

    struct Operations {
        // Runs a tool with arguments; the error's number, or none on success.
        std::function<std::optional<int>(const std::string& tool, const std::vector<std::string>& arguments)> run;
        std::function<TrashResult(const std::string& path)> trash;
        // Writes the application's cached preferences out, so none comes back later.
        std::function<void()> synchronizePreferences;
        std::function<void(const std::string& step)> logFailure;
    };

    struct Locations {
        // The tool and arguments that reset the permission grant; none where the
        // desktop keeps no grant.
        std::optional<std::string> resetTool;
        std::vector<std::string> resetArguments;
        // The data directory the running application uses (ProductIdentity's).
        std::string dataDirectory;
        std::optional<std::string> preferencesFile;
        std::vector<std::string> caches;
    };

    // This desktop's: no grant to reset; the data directory the launch chose (with the
    // bundle's folder name, as the running application uses it), whose preferences live
    // inside it; the cache folder of the same name.
    static Locations linuxLocations(const LaunchEnvironment& launch, const std::optional<std::string>& folderName);

    // Offered only for the direct build, with its own data directory, outside tests.
    static bool isAvailable(const std::optional<std::string>& bundleIdentifier, bool dataDirectoryOverridden,
                            bool backgroundTest);

    // Each step on its own: a failure is logged and the next step runs. With
    // `recoveryPending` the data folder stays, as the system Dock's recovery record in
    // it is needed by a later launch.
    void run(bool recoveryPending, const Locations& locations, const Operations& operations) const;
};

}  // namespace veskadock
