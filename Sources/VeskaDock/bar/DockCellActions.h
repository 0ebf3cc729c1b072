#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CancellationToken.h"
#include "Platform/Modifiers.h"
#include "VeskaDock/store/NoticePlace.h"
#include "VeskaDock/activation/CellActivation.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/rules/ApplicationClickPolicy.h"

namespace platform {
class Scheduler;
}

// What a click on a Dock cell does: the facts read at the click, the outcome they pick,
// the action that outcome stands for, and the executor that carries actions out on the
// desktop through a `CellActivationService`. The decisions are pure.
namespace veskadock {

// Everything a click decides from, read when it happens.
struct CellClickFacts {
    zavorovu::DockItem item{};
    bool arranging = false;  // the Dock is being arranged: the click only logs
    platform::ModifierFlags modifiers{};
    bool minimizedTile = false;
    // The application the cell stands for (for a Finder item: the file manager).
    bool applicationRunning = false;
    bool applicationActive = false;
    bool hasVisibleWindows = false;
    bool instanceBound = false;
    // The "optionClick" preference as stored; none when absent.
    std::optional<std::string> optionClick{};
    // The item's "frontClick" option, else the Dock's.
    std::string itemFrontClick = "nothing";
    // The Dock's own front-click action (Finder items use it).
    std::string dockFrontClick = "nothing";
    bool bringToClickedDisplay = false;
    // The path a Command click reveals (the running application's location, else the
    // item's target) exists.
    bool revealPathExists = false;
    bool backgroundTest = false;
};

// What a click picked.
struct CellOutcome {
    enum class Kind {
        nothing,                 // arranging, spacers, dividers, group items, headless ended instances
        restoreMinimized,        // a minimized-window tile
        activateHidingOthers,    // Command+Option on a running application or file manager
        reveal,                  // Command on an item whose path exists
        gather,                  // Shift on a running application
        activateHidingPrevious,  // Option on an inactive application, no "optionClick"
        plan,                    // the click plan on a running application or file manager
        openFinderFolder,        // the file manager is not running
        launch,                  // an application that is not running, or whose instance ended
        openLink,
        rejectLink,
        openTrash,
        openStack,
        openPath,
    };
    Kind kind = Kind::nothing;
    bool finder = false;  // the item is the file manager
    zavorovu::ApplicationClickPlan plan{};
    bool launchHidesPrevious = false;
    bool launchHidesOthers = false;
    bool endedInstance = false;

    friend bool operator==(const CellOutcome&, const CellOutcome&) = default;
};

// The decision of a click (first match wins).
CellOutcome decideClick(const CellClickFacts& facts);

// What carrying an outcome out means, before anything runs.
struct CellAction {
    enum class Kind {
        none,
        raise,        // the tile's window
        activation,   // `activation`, then `followUp`
        gather,       // to the clicked display
        frontClick,   // `frontAction`
        openFinder,   // `path`
        launch,       // the item's application, on the clicked display
        reveal,       // `path`
        openPath,     // the item's target
        openURL,      // `path`
        showMessage,  // `path` holds the message
        openTrash,
        openStack,
    };
    enum class FollowUp { none, hideOthers, hidePrevious };

    Kind kind = Kind::none;
    ActivationRequest activation{};
    FollowUp followUp = FollowUp::none;
    std::string frontAction{};
    std::string path{};
    bool launchHidesPrevious = false;
    bool launchHidesOthers = false;

    friend bool operator==(const CellAction&, const CellAction&) = default;
};

// The folder a file-manager click opens: the item's folder, else the home folder.
std::string finderLocation(const zavorovu::DockItem& item, const std::string& homeFolder);

// `revealPath`: the running application's location, else the item's target.
CellAction actionFor(const CellOutcome& outcome, const CellClickFacts& facts,
                     const std::optional<std::string>& displayID, const std::string& homeFolder,
                     const std::string& revealPath);

// The click's log line: kind, whether the Dock is arranged, the modifiers as the
// platform's flag word (Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000).
ActivationLogMessage clickLogLine(zavorovu::ItemKind kind, bool arranging, platform::ModifierFlags modifiers);
std::uint32_t modifierWord(platform::ModifierFlags modifiers);

// The Open command of an entry's context menu.
struct ContextOpenFacts {
    zavorovu::ItemKind kind = zavorovu::ItemKind::app;
    bool fileOperationsClosing = false;
    bool instanceBound = false;
    bool applicationResolved = false;
    bool backgroundTest = false;
};
enum class ContextOpen {
    nothing,
    probe,     // headless: the store's probe sees the item
    click,     // on the next turn, as a plain click
    activate,  // the running application, on the clicked display when asked
    launch,
};
ContextOpen contextOpen(const ContextOpenFacts& facts);

// One click's target as captured when it happens; actions read nothing else later.
struct CellTarget {
    zavorovu::DockItem item{};
    // The Dock clicked, whose notice tells a failure; none: the failure is a message.
    std::optional<zavorovu::Uuid> dock{};
    platform::RunningApplicationPtr application{};
    std::optional<WindowInfo> window{};
    std::optional<std::string> displayID{};
    bool bringToClickedDisplay = false;
};

// Carries cell actions out. Each action on another application runs as a task and is
// the newest window-action request until the next one starts; only the newest one's
// failure is shown. Launches bounce the item's icon while they start. Main thread.
struct CellActionTasks;

class DockCellActions {
public:
    struct Hooks {
        std::function<void(const ActivationLogMessage&)> log;  // the activation log
        std::function<void(const std::string&)> message;       // the store's message
        std::function<void(const std::string& path)> beginBounce;
        std::function<void(const std::string& path)> endBounce;
        // Opens the folder or stack item's browser; its failure is shown as any window
        // action's is.
        using OpenStack = std::function<platform::Task<WindowActionResult>(const zavorovu::DockItem& item)>;
        OpenStack openStack;
        // The store's runner: an action's id when it starts, and its result when it ends.
        // Without them the newest action's failure goes to `message`.
        std::function<std::optional<zavorovu::Uuid>(const std::optional<NoticePlace>&)> startWindowAction;
        std::function<void(const WindowActionResult&, const zavorovu::Uuid&)> reportWindowAction;
    };

    static constexpr double windowWaitStep = 0.1;
    static constexpr int windowWaitSteps = 80;
    static constexpr double settleDelay = 0.25;

    DockCellActions(platform::Scheduler& scheduler, CellActivationService& service, Hooks hooks, bool backgroundTest);
    ~DockCellActions();
    DockCellActions(const DockCellActions&) = delete;
    DockCellActions& operator=(const DockCellActions&) = delete;

    // A click: logs it, decides it, and carries the action out.
    void click(CellClickFacts facts, const CellTarget& target);
    void perform(const CellAction& action, const CellTarget& target);
    void launchOnClickedDisplay(const CellTarget& target, platform::RunningApplicationPtr hiding, bool hideOthers);
    void openPath(const CellTarget& target);
    // The context menu's Open command: `click` runs a plain click on the next turn;
    // `probe` sees the item in the headless test mode.
    void openFromContextMenu(ContextOpen decision, const CellTarget& target, std::function<void()> click,
                             std::function<void(const zavorovu::DockItem&)> probe = {});
    // Starts `action` as the newest window-action request.
    // `place`: the Dock it was asked from, beside which a failure is told.
    void performWindowAction(platform::Task<WindowActionResult> action,
                             std::optional<NoticePlace> place = std::nullopt);

    // The activation call of a click: activates and logs "completed".
    platform::Task<WindowActionResult> activation(platform::RunningApplicationPtr application,
                                                  ActivationRequest request);

    int windowActionRequests() const;
    const Hooks& hooks() const;

private:
    // The process of a clicked application item that runs without a window, or null.
    platform::RunningApplicationPtr withoutWindows(const CellTarget& target) const;

    friend struct CellActionTasks;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace veskadock
