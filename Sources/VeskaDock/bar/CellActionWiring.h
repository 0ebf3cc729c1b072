#pragma once

#include <functional>
#include <string>

#include "VeskaDock/bar/DockCellActions.h"
#include "VeskaDock/strip/DockCell.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

class DockStore;
class RuntimeService;

// How a Dock's cells reach the application around them when clicked: messages go to
// the store, launch bounces to the runtime model, log lines to `log`. A bounce whose
// launch failed lands with the hop in progress. Both objects are held weakly.
DockCellActions::Hooks cellActionHooks(RuntimeService& runtime, DockStore& store,
                                       std::function<void(const ActivationLogMessage&)> log,
                                       DockCellActions::Hooks::OpenStack openStack = {});

// The running application a cell stands for: its bound instance while that lives, none
// for an instance-bound entry without one, else the instance its path shows.
platform::RunningApplicationPtr cellApplication(const DockCell& cell, const RuntimeService& runtime);

// The facts and target of a click on `cell` now.
struct CellClick {
    CellClickFacts facts;
    CellTarget target;
};
CellClick cellClick(const DockCell& cell, const RuntimeService& runtime, const zavorovu::AppConfig& config,
                    platform::ModifierFlags modifiers, bool arranging, bool backgroundTest);

}  // namespace veskadock
