#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include "Platform/Cancellable.h"
#include "VeskaDock/view/AccessibleSources.h"
#include "VeskaDock/strip/DockCellControls.h"
#include "VeskaDock/strip/StripModel.h"
#include "VeskaDock/strip/StripVisuals.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;
class IconCache;
class MinimizedWindowPictures;
class RuntimeService;
class StripVisualPass;

// The icon strip of one Dock bar: hosts the strip model, feeds it the store's and the
// runtime model's redraw requests, and runs its pose pass as the view's layout. It sits
// in the bar's strip slot. With an icon cache it renders each cell's face once and
// paints the face images where the pose puts them; without one it draws nothing. Main thread.
class DockStripView final : public QWidget, public AccessibleSource {
    Q_OBJECT

public:
    // `hooks` are the model's; the view supplies the queue and the layout request.
    DockStripView(platform::Scheduler& scheduler, StripHooks hooks = {}, QWidget* parent = nullptr);
    ~DockStripView() override;

    // Whose changes ask for redraws; none for either is allowed.
    void setSources(RuntimeService* runtime, DockStore* store);
    // Where the faces' pictures come from; none: the cells stay blank.
    void setArtwork(IconCache* cache);
    // Where minimized windows' tiles find their pictures; none: their tiles show outlines.
    void setMinimizedPictures(MinimizedWindowPictures* pictures);
    // Which cells show their running dot; none: no dots.
    void setIndicators(std::function<bool(const StripCell&)> shown);
    // What a screen reader reads of each cell, as one button each; none, or an empty
    // label: the cell is not told.
    void setAccessibleLabels(std::function<std::string(const StripCell&)> label);
    std::vector<AccessibleElement> accessibleElements() const override;
    std::string accessibleName() const override;
    // The face image of a cell and the rectangle it is painted in (strip coordinates);
    // none when the cell shows nothing.
    static std::optional<QRectF> faceRect(const StripCell& cell);

    void update(const DockStripContentsPtr& contents, const zavorovu::MagnifiedStrip& pose);
    // Repaints only the cells whose face or dot moved, changed or went since the last
    // repaint request (the old and the new place of each); everything after a change of
    // cells.
    void repaintChanged();
    // Everything.
    void repaintAll();
    // What the strip asked to repaint and was not painted yet, in its own coordinates.
    const QRegion& pendingRepaint() const { return pending_; }
    // The cells' interactive pieces, as children of the strip's parent (the strip itself
    // lets the pointer through); placed with every layout pass. None until asked for.
    DockCellControls& enableCellControls(DockCellControls::Hooks hooks);
    DockCellControls* cellControls() const { return controls_.get(); }
    StripModel& model() { return *model_; }
    const StripModel& model() const { return *model_; }
    bool layoutPending() const { return layoutPending_; }
    int subscriptionCount() const { return static_cast<int>(connections_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void requestLayout();
    void runLayout();
    void syncControls();
    void runVisuals(bool clockOnly);

    platform::Scheduler& scheduler_;
    std::unique_ptr<StripModel> model_;
    QPointer<RuntimeService> runtime_;
    QPointer<DockStore> store_;
    std::vector<QMetaObject::Connection> connections_;
    bool layoutPending_ = false;
    std::unique_ptr<StripVisualPass> visualPass_;
    // A picture that arrives from the cache's reading thread is drawn at once.
    platform::ScopedCancellable artworkObserver_;
    IconCache* cache_ = nullptr;
    MinimizedWindowPictures* minimizedPictures_ = nullptr;
    platform::ScopedCancellable picturesObserver_;
    std::unique_ptr<DockCellControls> controls_;
    std::function<bool(const StripCell&)> indicators_;
    std::function<std::string(const StripCell&)> accessibleLabels_;

    // What a cell showed at the last repaint request.
    struct Shown {
        const StripCell* cell = nullptr;
        const void* image = nullptr;
        QRectF face;
        double opacity = 0;
        bool dimmed = false;
        std::optional<QPointF> dot;
        double dotOpacity = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown(const StripCell& cell) const;
    // Whether what is shown differs from what was drawn by more than any pixel shows: an
    // easing's tail moves far icons by ever smaller fractions of a point.
    static bool visiblyDiffers(const Shown& now, const Shown& drawn);
    // The face rectangle to draw for cell `i`: the one drawn last while it is still close.
    QRectF drawnFace(std::size_t i, const StripCell& cell, const QRectF& exact) const;
    QRect paintedBounds(const Shown& shown) const;
    void request(const QRegion& region);
    std::vector<Shown> shown_;
    QRegion pending_;

    // A face as drawn at one size and sub-pixel phase, so that a face that stays where it
    // is blits instead of resampling its large image; one per cell.
    struct DrawnFace {
        std::shared_ptr<const void> source;  // keeps the identity of the image it came from
        QRect content;                       // the source's non-transparent pixels, with a clear border
        QSizeF size;                         // device pixels, of `image`
        QPointF phase;
        QSizeF drawnSize;  // where it was drawn last
        QPointF drawnPhase;
        QPoint offset;  // of the image from the whole device pixel at the face's corner
        QImage image;   // device pixels, placed at the whole device pixel below the face's corner
    };
    void drawFace(QPainter& painter, std::size_t index, const StripCell& cell, const StripVisuals::FaceImage& source,
                  const QRectF& rect, double scale);
    std::vector<DrawnFace> faces_;
};

}  // namespace veskadock
