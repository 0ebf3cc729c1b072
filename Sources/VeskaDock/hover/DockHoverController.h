#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "VeskaDock/strip/DockStripInput.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock {

class DockAnimationClock;

// The view that draws a Dock's poses itself: it takes a pose, draws it once the panel
// took its frame for it, and re-aligns the name labels of the items it shows.
class DockHoverPresentation {
public:
    virtual ~DockHoverPresentation() = default;
    virtual void prepareHoverPose(const zavorovu::MagnifiedStrip& pose) = 0;
    virtual void presentHoverPose() = 0;
    virtual void refreshHoverNames() = 0;
    virtual nlohmann::json presentationDiagnostics() const = 0;
};

// The magnification of one Dock: from the pointer's offset along the strip it lays out
// the pose to reach and eases the presented pose there on the panel's frame clock, two
// first-order lags in series (critically damped). Context menus and text selections hold
// the Dock still. Main thread.
class DockHoverController {
public:
    // Time constant of each lag, and how near both stages must come to end the easing.
    static constexpr double timeConstant = 0.03;
    static constexpr double finishDistance = 0.04;

    // `now` is the time source while the clock gives no presentation time. The clock must
    // outlive the controller; the controller takes its frame callback and diagnostic context.
    DockHoverController(std::function<double()> now, DockAnimationClock& clock);
    ~DockHoverController();
    DockHoverController(const DockHoverController&) = delete;
    DockHoverController& operator=(const DockHoverController&) = delete;

    const zavorovu::MagnifiedStrip& pose() const { return pose_; }
    const std::optional<zavorovu::MagnifiedStrip>& target() const { return target_; }
    std::optional<double> pointer() const { return pointer_; }
    double restingLength() const { return restingLength_; }
    double iconSize() const { return inputs_.iconSize; }
    double maximumScale() const { return inputs_.maximumScale; }
    bool reduceMotion() const { return reduceMotion_; }
    bool holds() const { return !textSelections_.empty() || !contextMenus_.empty(); }
    bool easing() const;

    // The view that draws the poses; commits go to it. Detaching clears it only when it
    // is still the attached one.
    void attach(DockHoverPresentation* presentation);
    void detach(DockHoverPresentation* presentation);
    DockHoverPresentation* presentation() const { return presentation_; }

    // The strip's configuration: the only writer of the magnification inputs.
    void configure(const MagnificationInputs& inputs, bool reduceMotion);
    // The next layout change commits the pose for the current pointer at once.
    bool settlesNextConfiguration = false;

    // The pointer's offset along the strip; none when it left. A value that is not a
    // finite number counts as none.
    void move(std::optional<double> pointer);
    // Straight to the pose for the current pointer.
    void settle();
    // Back to the resting pose; the text-selection holds end, context menus keep theirs.
    void reset();
    void beginContextMenu(const zavorovu::Uuid& owner);
    void endContextMenu(const zavorovu::Uuid& owner, bool resume);
    void setTextSelecting(const zavorovu::Uuid& owner, bool active);

    // Whether the panel keeps its enlarged canvas for the poses.
    bool keepsNativeCanvas() const;

    // Shift and Control held over the Dock: magnification turned the other way. The
    // owner configures the strip again when it changes.
    bool invertMagnification() const { return invertMagnification_; }
    void setInvertMagnification(bool inverted);
    std::function<void(bool)> invertMagnificationChanged;

    // After every commit (the coordinator takes the panel's frame for the pose).
    std::function<void()> geometryChanged;
    // Without a presentation: each commit is published here.
    std::function<void()> posePublished;
    // The name labels close (holds, resets); the window previews close with a context menu.
    std::function<void()> dismissNames;
    std::function<void()> closePreviews;

    std::int64_t posePublications() const { return posePublications_; }
    std::int64_t layoutEvaluations() const { return layoutEvaluations_; }
    std::int64_t geometryPreparations() const { return geometryPreparations_; }
    std::int64_t commits() const { return commits_; }

    // One frame of the clock.
    void tick();

private:
    zavorovu::MagnifiedStrip layout(std::optional<double> pointer);
    void commit(const zavorovu::MagnifiedStrip& pose);
    void finish();
    void dropEasing();
    void dismiss();
    double frameTime() const;

    std::function<double()> now_;
    DockAnimationClock& clock_;
    zavorovu::MagnifiedStrip pose_;
    DockHoverPresentation* presentation_ = nullptr;
    std::optional<zavorovu::MagnifiedStrip> target_;
    std::optional<zavorovu::MagnifiedStrip> filteredTarget_;
    MagnificationInputs inputs_;
    MagnificationState magnification_;
    bool reduceMotion_ = false;
    std::optional<double> pointer_;
    std::optional<double> lastTick_;
    bool pendingTarget_ = false;
    zavorovu::PreparedDockMagnification geometry_;
    double restingLength_ = 0;
    std::set<zavorovu::Uuid> textSelections_;
    std::set<zavorovu::Uuid> contextMenus_;
    bool invertMagnification_ = false;
    std::int64_t posePublications_ = 0;
    std::int64_t layoutEvaluations_ = 0;
    std::int64_t geometryPreparations_ = 0;
    std::int64_t commits_ = 0;
};

}  // namespace veskadock
