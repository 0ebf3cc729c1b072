#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/PointerInput.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// The pointer of a simulated desktop. The test moves it, walks it along paths in virtual
// time, presses buttons and holds modifier keys; each step sends the event the desktop
// would send. An event goes to this application when it happens over one of its windows
// (as the test decides with `setOwnWindowTest`), else to the other applications; a drag
// and the release that ends it go where the press went.
class SimPointer final : public PointerInput {
public:
    SimPointer(ManualScheduler& scheduler, CallLog& log);
    ~SimPointer() override;

    // The interface; each call is recorded.
    zavorovu::Point location() const override;
    MouseButtonMask pressedButtons() const override;
    ModifierFlags modifiers() const override;
    void queryLocation() override;
    Cancellable watchArrivals(std::vector<zavorovu::Rect> areas) override;
    Cancellable addGlobalMonitor(PointerEventMask mask, GlobalHandler handler) override;
    Cancellable addLocalMonitor(PointerEventMask mask, LocalHandler handler) override;

    // Scripting.
    void setOwnWindowTest(std::function<bool(zavorovu::Point)> isOverOwnWindow);
    // Moves the pointer: mouse moved, or dragged while a button is held.
    void moveTo(zavorovu::Point location);
    // Moves the pointer as an absolute move of a synthetic device or another client's warp
    // does: the window under it hears the motion when it is one of this application's, an
    // area watched for arrivals hears it too, no one else does, and the known place stays
    // where it was until a query reads it.
    void warpTo(zavorovu::Point location);
    // Moves the pointer to points[i] at (i + 1) × `interval` seconds from now.
    void followPath(const std::vector<zavorovu::Point>& points, double interval);
    void press(int button, int clickCount = 1);
    void release(int button);
    void click(int button, int clickCount = 1);
    void scroll(double deltaX, double deltaY);
    // Sends flags changed when the held modifiers change.
    void setModifiers(ModifierFlags modifiers);

    // Events that went to this application and a local monitor consumed.
    int consumedEvents() const { return consumed_; }
    // Queries of the pointer's place so far.
    int queries() const { return queries_; }
    std::size_t monitorCount() const { return globalMonitors_.count() + localMonitors_.count(); }
    // The areas watched for the pointer's arrival now.
    std::vector<zavorovu::Rect> watchedAreas() const;

private:
    struct Global {
        PointerEventMask mask;
        GlobalHandler handler;
    };
    struct Local {
        PointerEventMask mask;
        LocalHandler handler;
    };

    bool isOverOwnWindow(zavorovu::Point location) const;
    void send(PointerEvent event, bool toOwnWindow);
    PointerEvent event(PointerEventType type) const;
    void record(std::string name, std::string argument = {}) const;

    ManualScheduler& scheduler_;
    CallLog& log_;
    // The known place, and where the pointer is: apart after a warp until a query.
    zavorovu::Point location_;
    zavorovu::Point actual_;
    MouseButtonMask buttons_ = 0;
    ModifierFlags modifiers_;
    std::function<bool(zavorovu::Point)> isOverOwnWindow_;
    bool dragToOwnWindow_ = false;
    int consumed_ = 0;
    int queries_ = 0;
    Subscribers<Global> globalMonitors_;
    Subscribers<Local> localMonitors_;
    Subscribers<std::vector<zavorovu::Rect>> arrivalWatches_;
    std::vector<ScopedCancellable> pathSteps_;
};

}  // namespace platform::sim
