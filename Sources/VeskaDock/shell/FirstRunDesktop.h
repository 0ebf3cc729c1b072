#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/shell/CoachMarkPresenter.h"
#include "VeskaDock/shell/ReleaseShell.h"
#include "VeskaDock/shell/XdgAutostart.h"

namespace platform {
class Displays;
}

namespace veskadock {

struct ApplicationEnvironment;

// What the shell window reads of this desktop for the first run, and what it shows
// besides itself: the activation policy, the coach-mark cards, the login item, the
// system Dock's items and the starter applications. In a background test nothing of the
// machine is read or written.
class FirstRunDesktop final {
public:
    // `touchesDesktop`: the starter applications are looked up and the login item is
    // written; without it neither is there. `dataFolderName`: the bundle's name of the
    // data folder, which the login item starts with when it is not the default one.
    FirstRunDesktop(const ApplicationEnvironment& application, platform::Displays& screens, bool backgroundTest,
                    bool touchesDesktop, const std::optional<std::string>& dataFolderName);

    RecordedActivationPolicy policy;
    CoachMarkPresenter coachMarks;
    std::unique_ptr<XdgAutostartLoginItem> loginItem;
    std::string homeFolder;
    // This desktop has no system Dock of its own.
    bool systemDock = false;
    std::function<std::optional<std::vector<zavorovu::DockItem>>()> systemItems;
    std::function<std::vector<zavorovu::DockItem>()> starterApplications;

    // Runs a program, found through `searchPath`, without a shell for at most `timeout`
    // seconds; its standard output when it ended with status 0.
    static std::optional<std::string> runBounded(const std::vector<std::string>& arguments, double timeout,
                                                 const std::vector<std::string>& searchPath);
};

}  // namespace veskadock
