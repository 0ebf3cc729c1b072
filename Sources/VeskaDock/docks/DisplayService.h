#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Displays.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/SystemDockReservation.h"
#include "VeskaDock/store/DisplayInfo.h"

namespace platform {
class SleepWake;
class Workspace;
}  // namespace platform

namespace veskadock {

class NativeWindowScreens;
class SpaceBridge;

// What the display service reads the displays through. All of it outlives the service.
struct DisplayServiceEnvironment {
    platform::Scheduler& scheduler;
    platform::Displays& displays;
    // Told when the active Space changed.
    platform::Workspace& workspace;
    // Told when the screens woke.
    platform::SleepWake& sleepWake;
    const SpaceBridge& spaces;
    NativeWindowScreens& identities;
    // Re-reads where the system Dock sits; called once per refresh.
    std::function<SystemDockReservation::State()> readSystemDock;
    // The local time of day, in the user's style, for the last refresh's stamp.
    std::function<std::string()> timeOfDay;
    // Then no reconfiguration callback is registered.
    bool backgroundTest;
};

// The published list of the displays on which Docks may appear, with their collision-
// free identities and mirrored displays folded, and the list of desktop Spaces. It
// re-reads the displays at once when the screens' parameters change, and 0.25 s after
// the last callback of a reconfiguration and after the screens woke. Main thread only.
//
// Published properties (`displays`, `spaces`, `lastEvent`): every assignment emits
// `objectWillChange()` and then the property's signal with the new value, both before
// the member holds it. The display list is assigned only when it changed, or once
// after a reconfiguration began; the Spaces and the stamp at every refresh that reads
// the screens.
class DisplayService final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::vector<DisplayInfo>()>;
    using DisplayNumber = platform::DisplayNumber;

    struct SpaceName {
        std::uint64_t id = 0;
        std::string name;
        friend bool operator==(const SpaceName&, const SpaceName&) = default;
    };

    // After the last callback of a reconfiguration, before the displays are read again.
    static constexpr double refreshDelay = 0.25;
    // A reconfiguration that began and was never reported over is ended this long after
    // its beginning, so the passes that wait for its end do not wait for ever.
    static constexpr double reconfigurationFallbackDelay = 3.0;

    // Reads the platform's screens; the first refresh runs at once.
    explicit DisplayService(DisplayServiceEnvironment environment, QObject* parent = nullptr);
    // Reads its displays from `readDisplays` instead and follows nothing; no Spaces, no
    // stamp. The first refresh runs at once.
    DisplayService(Reader readDisplays, platform::Scheduler& scheduler, QObject* parent = nullptr);
    ~DisplayService() override;

    const std::vector<DisplayInfo>& displays() const { return displays_; }
    const std::vector<SpaceName>& spaces() const { return spaces_; }
    const std::string& lastEvent() const { return lastEvent_; }
    // From the beginning of a reconfiguration until the publication after it.
    bool isReconfiguring() const { return isReconfiguring_; }
    bool reconfigurationCallbackRegistered() const { return reconfigurationCallbackRegistered_; }
    // A delayed refresh is waiting.
    bool hasPendingRefresh() const { return work_.isPending(); }

    // Called with the number of the display each reconfiguration callback names, after
    // the service handled it.
    void setOnDisplayConfigurationEvent(std::function<void(DisplayNumber)> hook) {
        onDisplayConfigurationEvent_ = std::move(hook);
    }
    // Called with the new list just before it is assigned.
    void setOnDisplaysChanging(std::function<void(const std::vector<DisplayInfo>&)> hook) {
        onDisplaysChanging_ = std::move(hook);
    }

    // Reads the displays now.
    void refresh();
    // Reads the Spaces now.
    void refreshSpaces();
    // One refresh `refreshDelay` from now, in place of any pending one.
    void schedule();

    // Whether a panel can be shown on that display now: it is online and mirrors no
    // other display, and with `checkScreens` it is among the screens as well. With a
    // reader: whether the reader lists it.
    bool canPresent(DisplayNumber display, bool checkScreens) const;
    // The one screen with that identity, when the published list has it.
    std::optional<platform::Screen> screen(const std::string& id) const;

    // One reconfiguration callback, on the main thread.
    void handleReconfiguration(DisplayNumber display, platform::DisplayChanges changes);

signals:
    void objectWillChange();
    void displaysChanged(const std::vector<DisplayInfo>& value);
    void spacesChanged(const std::vector<veskadock::DisplayService::SpaceName>& value);
    void lastEventChanged(const std::string& value);

private:
    void start();
    void publish(std::vector<DisplayInfo> displays);
    std::vector<DisplayInfo> readScreens();

    platform::Scheduler& scheduler_;
    std::optional<DisplayServiceEnvironment> environment_;
    Reader readDisplays_;

    std::vector<DisplayInfo> displays_;
    std::vector<SpaceName> spaces_;
    std::string lastEvent_;
    platform::ScopedCancellable work_;
    bool reconfigurationCallbackRegistered_ = false;
    bool isReconfiguring_ = false;
    std::function<void(DisplayNumber)> onDisplayConfigurationEvent_;
    std::function<void(const std::vector<DisplayInfo>&)> onDisplaysChanging_;

    // What the platform calls back holds this weakly; it is dropped, after every
    // registration is cancelled, before anything else of the service goes.
    std::shared_ptr<DisplayService*> self_ = std::make_shared<DisplayService*>(this);
    std::thread::id mainThread_ = std::this_thread::get_id();
    platform::ScopedCancellable reconfigurationCallback_;
    std::vector<platform::ScopedCancellable> observers_;
};

}  // namespace veskadock
