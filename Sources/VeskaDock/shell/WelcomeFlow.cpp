/*
 * Holds the choices of a two-step first-run setup and turns them into a set of Docks, the texts
 * that describe them and, at the end, one store change. appear() fills the copied items that
 * plan() hands to StartingPlan; before it has run, plans are made without them. The texts and
 * create() work from plan() and displays() as called at that moment, so no plan is cached and a
 * newly connected display is taken in. primaryAction() moves from the first step to the second,
 * and from there runs create(), which deals with the login item before it touches the store.
 */
#include "VeskaDock/shell/WelcomeFlow.h"

#include <algorithm>

#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

WelcomeFlow::WelcomeFlow(Environment environment) : environment_(std::move(environment)) {}

void WelcomeFlow::appear() {
    // The flag is set before the reads and whatever they give, so a source that returned nothing
    // is not asked again when the flow is shown a second time.
    if (copiedRead_) return;
    copiedRead_ = true;
    if (environment_.systemItems) copiedItems_ = environment_.systemItems();
    if (environment_.starterApplications) starterApplications_ = environment_.starterApplications();
}

// Takes the layout as an argument instead of reading the member, so that the view can draw the
// layout that is not chosen as well.
std::vector<zavorovu::DockConfig> WelcomeFlow::plan(StartingLayout chosen) const {
    StartingPlan::Inputs inputs;
    inputs.layout = chosen;
    inputs.displays = displays();
    inputs.distribution = environment_.distribution;
    inputs.systemItems = copiedItems_;
    // Without a system Dock nothing is in the way: the plan of a hidden one.
    inputs.hidesSystemDock =
        !environment_.desktop.systemDock || (environment_.distribution == Distribution::direct && hidesSystemDock);
    inputs.addsDownloads = addsDownloads;
    inputs.homeFolder = environment_.homeFolder;
    inputs.starterApplications = starterApplications_;
    return StartingPlan::docks(inputs, environment_.uuids);
}

std::optional<zavorovu::DockConfig> WelcomeFlow::preview(const std::vector<zavorovu::DockConfig>& plan,
                                                         const std::string& displayID) {
    // For display "A", a Dock with displayIDs {"A"} matches; one with {"A", "B"} or with an empty
    // list is passed over.
    for (const zavorovu::DockConfig& dock : plan)
        if (dock.displayIDs == std::vector<std::string>{displayID}) return dock;
    return std::nullopt;
}

// Both layouts are planned, because either one alone may come to a single Dock while the other has
// more.
bool WelcomeFlow::hasLayoutChoice() const {
    return plan(StartingLayout::sameEverywhere).size() > 1 || plan(StartingLayout::perDisplay).size() > 1;
}

std::string WelcomeFlow::displaysTitle() const {
    return displays().size() < 2 ? L("每块显示器都有一个 Dock") : L("每块显示器都有自己的 Dock");
}

std::string WelcomeFlow::displaysSubtitle() const {
    const std::size_t count = displays().size();
    if (count < 2) return L("只找到一块显示器。接上另一块，它会立刻拥有自己的 Dock。");
    if (environment_.distribution == Distribution::appStore)
        return L("主显示器保留系统 Dock。其他每块显示器都有自己的 Dock，放着在那块屏幕上打开的应用。");
    return LF("找到 %@ 块显示器。每块都会在底边得到一个 Dock，放着你的应用和在那块屏幕上打开的应用。",
              zavorovu::decimal::formatInteger(static_cast<std::int64_t>(count)));
}

std::string WelcomeFlow::layoutTitle() const { return hasLayoutChoice() ? L("每个 Dock 上放什么？") : L("就快好了"); }

std::string WelcomeFlow::layoutSentence() const {
    const std::vector<zavorovu::DockConfig> docks = plan(layout);
    if (docks.empty() || docks.front().displayIDs.size() != 1) return {};
    const std::vector<DisplayInfo> all = displays();
    const auto display = std::find_if(
        all.begin(), all.end(), [&](const DisplayInfo& each) { return each.id == docks.front().displayIDs.front(); });
    // The displays are read again after the plan was made, so the planned one may be gone from
    // this second list; no sentence is given then.
    if (display == all.end()) return {};
    // A connector's name ("HDMI-1", "screen") is no name for a sentence: the display is
    // named by its part, and only one among others by its name.
    const std::string named = all.size() == 1    ? L("你的屏幕")
                              : display->primary ? L("主显示器")
                                                 : LF("显示器“%@”", display->name);
    if (docks.front().placement.edge == zavorovu::Edge::left)
        return LF("新的 Dock 位于%@的左边缘，紧挨着系统 Dock。", named);
    return LF("新的 Dock 沿%@的底边放置。", named);
}

bool WelcomeFlow::offersSystemDockChoice() const {
    return environment_.desktop.systemDock && environment_.distribution == Distribution::direct;
}

bool WelcomeFlow::asksForWindowControl() const {
    return environment_.desktop.gatesWindowControl && environment_.distribution == Distribution::direct;
}

std::string WelcomeFlow::systemDockSubtitle() const {
    // Tested before hidesSystemDock, which starts out true and has no effect on the plan in this
    // distribution.
    if (environment_.distribution == Distribution::appStore) return LF("%@ 从不改动它。", environment_.displayName);
    if (hidesSystemDock) return LF("仅在 %@ 打开时隐藏。", environment_.displayName);
    if (displays().size() < 2) return LF("留在底部。%@ 会在左边添加一个 Dock。", environment_.displayName);
    return LF("留在主显示器上，不再跳到其他显示器。其他显示器交给 %@。", environment_.displayName);
}

std::string WelcomeFlow::windowsClearSubtitle(bool permitted) {
    std::string text = LF("最大化的窗口停在 Dock 之上，应用会在你点按的显示器上打开，和系统 Dock 一样。%@。",
                          LF("需要%@", PermissionNames::windowControl()));
    if (!permitted) text += " " + L("没有它也可以继续。");
    return text;
}

std::string WelcomeFlow::primaryButtonTitle() const {
    if (step == Step::displays) return L("设置我的 Dock");
    return plan(layout).size() < 2 ? L("创建 Dock") : L("创建这些 Dock");
}

std::string WelcomeFlow::stepLabel() const {
    return LF("第 %@ 步，共 %@ 步", zavorovu::decimal::formatInteger(step == Step::displays ? 1 : 2),
              zavorovu::decimal::formatInteger(2));
}

void WelcomeFlow::primaryAction() {
    if (step == Step::displays) {
        step = Step::layout;
        return;
    }
    create();
}

void WelcomeFlow::back() { step = Step::displays; }

bool WelcomeFlow::create() {
    // A second try after a failure must not show the reason of the first.
    problem_.clear();
    DockStore& store = environment_.store;
    const bool direct = environment_.distribution == Distribution::direct;
    const bool systemDock = environment_.desktop.systemDock;
    // Before anything is written: a refusal leaves the user the choice to go on without.
    if (openAtLogin && environment_.loginItem && !environment_.loginItem->isEnabled()) {
        if (auto failure = environment_.loginItem->enable()) {
            problem_ = LF("无法设置为登录时打开：%@", *failure);
            return false;
        }
    }

    const std::vector<DisplayInfo> all = displays();
    // Stays empty when the system Dock is hidden or the desktop has none. With direct distribution
    // and hidesSystemDock false it is the primary display's id, or the first display's when none
    // is marked primary.
    std::optional<std::string> systemDockDisplay;
    if (systemDock && !(direct && hidesSystemDock) && !all.empty()) {
        const auto primary =
            std::find_if(all.begin(), all.end(), [](const DisplayInfo& display) { return display.primary; });
        systemDockDisplay = (primary != all.end() ? *primary : all.front()).id;
    }
    DockStore::StartingSetup setup;
    setup.replaceDocks = store.setupPending();
    setup.itemsMode =
        layout == StartingLayout::sameEverywhere ? zavorovu::ItemsMode::shared : zavorovu::ItemsMode::separate;
    setup.docks = plan(layout);
    setup.systemDockDisplay = systemDockDisplay;
    // With one display there is nowhere for the system Dock to move to, so the lock is asked for
    // from two on, whether the Dock is hidden or kept.
    setup.locksSystemDock = systemDock && all.size() >= 2;
    // Where the user was offered no choice, the member's starting value of true must not pass for
    // one; the field is left as the setup initialises it.
    if (offersSystemDockChoice()) setup.hidesSystemDock = hidesSystemDock;
    // The store may still hold a text from something earlier. Only a text that differs after the
    // call is taken as the reason for this failure, with the save error before the message; if
    // neither changed, the general sentence below is used.
    const std::string saveErrorBefore = store.saveError();
    const std::string messageBefore = store.message();
    if (!store.completeStartingSetup(setup)) {
        if (store.saveError() != saveErrorBefore)
            problem_ = store.saveError();
        else if (store.message() != messageBefore)
            problem_ = store.message();
        if (problem_.empty()) problem_ = L("无法创建 Dock。");
        return false;
    }
    // Comes last, once the store has accepted the setup; no member is touched after it here.
    if (environment_.finish) environment_.finish();
    return true;
}

}  // namespace veskadock
