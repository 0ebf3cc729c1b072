#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/shell/StartingPlan.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockConfig.h"

namespace veskadock {

class DockStore;

// Starting the application with the user's session.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() = 0;
    // Nothing on success, else why it failed, for the user to read.
    virtual std::optional<std::string> enable() = 0;
    // Nothing on success (also when there was nothing to remove), else why it failed.
    virtual std::optional<std::string> disable() { return std::string("This login item cannot be turned off."); }
};

// The two-step first-run setup behind the welcome window: the displays with a preview
// of their Docks, then what goes on them; `create()` applies the choices. Nothing is
// written before `create()`. Qt-free; main thread only.
class WelcomeFlow {
public:
    enum class Step { displays, layout };

    // What this desktop has for the flow to offer.
    struct Desktop {
        // A system Dock of the desktop's own, which the Docks hide or sit beside.
        bool systemDock = true;
        // Whether an application needs the user's leave to act on other windows.
        bool gatesWindowControl = true;
    };

    struct Environment {
        DockStore& store;
        zavorovu::UuidGenerator& uuids;
        // The connected displays, read on every use.
        std::function<std::vector<DisplayInfo>()> displays;
        Distribution distribution = Distribution::direct;
        // The system Dock's pinned items; read once, when the flow first shows.
        std::function<std::optional<std::vector<zavorovu::DockItem>>()> systemItems;
        // This desktop's browser and terminal; read once, when the flow first shows.
        std::function<std::vector<zavorovu::DockItem>()> starterApplications;
        std::string homeFolder;
        // None: the login item is left alone (a background test).
        LoginItem* loginItem = nullptr;
        // The product's display name.
        std::string displayName;
        // Ends the flow.
        std::function<void()> finish;
        Desktop desktop{};
    };

    explicit WelcomeFlow(Environment environment);

    // The flow is shown: the system Dock and the desktop are read, once.
    void appear();

    Step step = Step::displays;
    StartingLayout layout = StartingLayout::sameEverywhere;
    bool hidesSystemDock = true;
    bool addsDownloads = false;
    bool openAtLogin = true;

    std::vector<DisplayInfo> displays() const { return environment_.displays(); }
    Distribution distribution() const { return environment_.distribution; }
    const Desktop& desktop() const { return environment_.desktop; }
    std::vector<zavorovu::DockConfig> plan(StartingLayout layout) const;
    // The planned Dock shown on a display: the first whose only display it is.
    static std::optional<zavorovu::DockConfig> preview(const std::vector<zavorovu::DockConfig>& plan,
                                                       const std::string& displayID);
    // Whether the user chooses between the two layouts.
    bool hasLayoutChoice() const;

    std::string displaysTitle() const;
    std::string displaysSubtitle() const;
    std::string layoutTitle() const;
    // Without a choice: where the one new Dock goes; empty when there is none.
    std::string layoutSentence() const;
    // Whether the user chooses to hide or keep the system Dock: only where there is one
    // and this build may touch it.
    bool offersSystemDockChoice() const;
    // Whether the flow asks for the window-control permission: only where the desktop
    // gates it.
    bool asksForWindowControl() const;
    std::string systemDockSubtitle() const;
    // The row that asks for the window-control permission, with or without it.
    static std::string windowsClearSubtitle(bool permitted);
    std::string primaryButtonTitle() const;
    std::string stepLabel() const;

    // Return or the primary button: the next step, or `create()` on the last one.
    void primaryAction();
    void back();

    // Registers the login item when asked, then writes the plan and the settings in one
    // store change and ends the flow. A failure of either is kept in `problem` and the
    // flow stays open with nothing of the plan written; true when it finished.
    bool create();
    const std::string& problem() const { return problem_; }

private:
    Environment environment_;
    std::optional<std::vector<zavorovu::DockItem>> copiedItems_;
    std::vector<zavorovu::DockItem> starterApplications_;
    bool copiedRead_ = false;
    std::string problem_;
};

}  // namespace veskadock
