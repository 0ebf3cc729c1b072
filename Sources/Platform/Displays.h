#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Coordinates.h"
#include "Platform/Flags.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// The number the system gives a connected display; stable while it stays connected.
using DisplayNumber = std::uint32_t;

// One screen as the desktop presents it. Frames are in screen space.
struct Screen {
    DisplayNumber number = 0;
    // The display's own UUID; identical monitors may report the same one, and a display
    // may report none.
    std::optional<zavorovu::Uuid> uuid = {};
    // The display's unit number, which tells apart identical monitors of one UUID.
    std::uint32_t unit = 0;
    // The user-visible name.
    std::string name = {};
    zavorovu::Rect frame = {};
    // The frame less what the desktop keeps for itself (menu bar, system panels).
    zavorovu::Rect visibleFrame = {};
    // Device pixels per point.
    double backingScale = 1;
    int maximumFramesPerSecond = 60;
    // The part of the top edge hidden by a camera housing; 0 for none.
    double topSafeAreaInset = 0;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// What a display reconfiguration callback says happened to one display. The
// begin-configuration flag comes alone, before the change; the others come after it.
enum class DisplayChange : std::uint32_t {
    beginConfiguration = 1u << 0,
    moved = 1u << 1,
    setMain = 1u << 2,
    setMode = 1u << 3,
    added = 1u << 4,
    removed = 1u << 5,
    mirror = 1u << 6,
    unmirror = 1u << 7,
    desktopShapeChanged = 1u << 8,
};

using DisplayChanges = Flags<DisplayChange>;
constexpr DisplayChanges operator|(DisplayChange a, DisplayChange b) { return DisplayChanges(a) | b; }

// "moved|setMode", for logs and test messages; "none" for the empty set.
std::string describe(DisplayChanges changes);

// The connected displays and their changes. The queries may be made from any thread.
class Displays {
public:
    // Called once per display per reconfiguration step. It may arrive on any thread,
    // the platform's own included: it must not block and must not touch main-thread
    // state there, only forward what it got (Scheduler::post).
    using ReconfigurationCallback = std::function<void(DisplayNumber, DisplayChanges)>;

    virtual ~Displays() = default;

    // The screens in the desktop's order; the first is the primary display, the one whose
    // bottom-left corner is the origin of screen space. Mirrored displays each appear,
    // with the frame of the display they mirror.
    virtual std::vector<Screen> screens() const = 0;

    // Every display that is connected and switched on, mirrored ones included. A display
    // can still be among the screens for a moment after it went offline.
    virtual std::vector<DisplayNumber> onlineDisplays() const = 0;
    virtual bool isOnline(DisplayNumber display) const = 0;
    // Whether the display shows the same picture as another one, either way round.
    virtual bool isInMirrorSet(DisplayNumber display) const = 0;
    // The display that `display` mirrors; nothing when it mirrors none.
    virtual std::optional<DisplayNumber> mirrorsDisplay(DisplayNumber display) const = 0;
    // The display whose picture the mirror set of `display` shows; the display itself
    // when it is in no mirror set.
    virtual DisplayNumber primaryDisplayInMirrorSet(DisplayNumber display) const = 0;

    // Registers a reconfiguration callback, until the handle is cancelled (main thread).
    // Once the cancellation returns the callback is not called again; a call running on
    // another thread finishes first. A handle that is not pending says the registration
    // failed.
    virtual Cancellable addReconfigurationCallback(ReconfigurationCallback callback) = 0;

    // Runs `observer` on the main thread whenever the screens changed in a way they show
    // (frames, visible frames, names, scales, refresh rates, the set of screens, their
    // place in Qt's global coordinates), some time after the reconfiguration callbacks of
    // that change. Until the handle is cancelled.
    virtual Cancellable addScreenParametersObserver(std::function<void()> observer) = 0;

    // The first screen, nothing when no display is connected.
    std::optional<Screen> primaryScreen() const;
    // The conversion between screen space and window-server space for the current
    // primary display; nothing when no display is connected.
    std::optional<CoordinateFlip> coordinateFlip() const;
    // The conversion between screen space and Qt's global coordinates, where windows of
    // Qt are placed and its pointer positions are given; nothing when no display is
    // connected. Unless a platform says otherwise the primary display's top-left corner
    // is their origin.
    virtual std::optional<GlobalCoordinates> globalCoordinates() const;
};

}  // namespace platform
