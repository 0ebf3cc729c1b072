#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/model/DockConfig.h"

namespace veskadock::DisplayDockBackendChecks {

using Results = std::map<std::string, bool>;

struct Environment {
    // The stores of the checks run on these, in a folder of their own.
    DockStoreEnvironment store;
    std::string dataDirectory;
};

// The store and display checks and the legacy running-apps scope checks, run on real
// stores in "DisplayDockBackendChecks-<UUID>" inside the data directory, which is gone
// afterwards. Never throws: a check that cannot run has failed.
Results run(const Environment& environment);

// The legacy scope group alone, in `checkDirectory`.
Results legacyScopeChecks(const Environment& environment, const std::string& checkDirectory);

// Every name a run reports, whether its group got to it or not.
const std::vector<std::string>& expectedNames();

// The "displayOnly" option of the Dock's first running-apps item.
std::optional<std::string> displayScope(const zavorovu::DockConfig& dock);

// The checks of both groups as the mode prints them: a name found in both, or expected
// and found in neither, has failed, whatever either said.
Results merged(const Results& first, const Results& second, const std::vector<std::string>& expected);

}  // namespace veskadock::DisplayDockBackendChecks
