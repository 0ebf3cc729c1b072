#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/store/DockEditSession.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

class QWidget;

namespace platform {
class Displays;
class Scheduler;
}  // namespace platform

namespace veskadock {

class DockCoordinator;
class DockStore;

// The editing panel of an explicit session and the hint of a locked Dock: a small panel
// beside the Dock with a title, a line and one button. The editing panel takes the
// keyboard: Return, Enter and Escape end the session. Main thread.
class DockEditPresentation {
public:
    static constexpr double width = 300, height = 64;
    // Off the Dock, and held inside the display's visible frame.
    static constexpr double gap = 12, inset = 8;
    static constexpr double hintSeconds = 3.5;

    // What a panel shows and does; its window is made by `Panels`.
    struct Panel {
        std::string title, detail, button;
        // Takes the keyboard and answers Return, Enter and Escape.
        bool editing = false;
        std::function<void()> action;
    };
    // Makes a panel's window at a frame (screen space) and shows it, and moves one made;
    // none: nothing is shown (the background test mode).
    struct Panels {
        std::function<std::unique_ptr<QWidget>(const Panel&, const zavorovu::Rect& frame)> make;
        std::function<void(QWidget&, const zavorovu::Rect& frame)> place;
    };

    DockEditPresentation(DockStore& store, platform::Scheduler& scheduler, Panels panels);
    ~DockEditPresentation();

    // Where a panel goes beside a Dock resting at `anchor` on `edge`, within `bounds`.
    static zavorovu::Rect frame(const zavorovu::Rect& anchor, const zavorovu::Rect& bounds, zavorovu::Edge edge);

    // Shows the editing panel of the session (once per session; later calls only move it),
    // or closes it (none).
    void sync(const std::optional<DockEditSession>& session, const std::string& name, const zavorovu::Rect& anchor,
              const zavorovu::Rect& bounds, zavorovu::Edge edge);
    // Shows the locked-Dock hint for 3.5 s; its button begins editing that Dock.
    void hint(const DockEditHint& hint, const zavorovu::Rect& anchor, const zavorovu::Rect& bounds,
              zavorovu::Edge edge);
    void close();

    QWidget* editPanel() const { return editPanel_.get(); }
    QWidget* hintPanel() const { return hintPanel_.get(); }
    const std::optional<zavorovu::Uuid>& shownSession() const { return shownSession_; }

    // The Qt panel of the application.
    static Panels qtPanels(platform::Displays& displays);

private:
    DockStore& store_;
    platform::Scheduler& scheduler_;
    Panels panels_;
    std::unique_ptr<QWidget> editPanel_;
    std::unique_ptr<QWidget> hintPanel_;
    std::optional<zavorovu::Uuid> shownSession_;
    platform::ScopedCancellable hintWork_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The coordinator's part for editing: after every visibility pass the editing panel goes
// to the edited Dock's visible panel, or the session ends when it has none (Mission
// Control, the Dock gone, hidden or off its display); the store's hints show beside
// their Dock.
class DockEditingPart final : public DockEditingPresentation {
public:
    DockEditingPart(DockStore& store, platform::Scheduler& scheduler, DockEditPresentation::Panels panels);
    ~DockEditingPart() override;

    // The coordinator it serves, once built; it outlives the part's use.
    void attach(DockCoordinator& coordinator);

    void sync(const zavorovu::DesktopPresentation& presentation) override;
    void close() override;
    void closeOn(const DockPanel& panel) override;
    // The store's sweeps of drop work: shutting down ends it all; a change of the running
    // applications ends the drops whose instance went.
    void cancelDrops() override;
    void cancelInvalidDrops() override;

    DockEditPresentation& presentation() { return presentation_; }

private:
    void showHint(const DockEditHint& hint);

    DockStore& store_;
    DockEditPresentation presentation_;
    DockCoordinator* coordinator_ = nullptr;
    std::string shownOn_;
    QMetaObject::Connection hintConnection_;
};

}  // namespace veskadock
