#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QMetaObject>

#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/store/DockDrops.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"
#include "VeskaDock/windows/WindowOpeningPresentation.h"

namespace veskadock {

class DisplayService;
class DockCoordinator;
class DockStore;

// One of the coordinator's bubbles beside a Dock: for new-window failures, or for the
// notices of failed drops. It shows each message the store publishes beside the visible
// Dock chosen near where the request or drop started, and takes it away when the store
// clears it or a newer one replaces it. The two never show at once. Main thread.
class WindowOpeningBubble final : public DockFeedbackBubble {
public:
    enum class Source { windowOpenings, drops };
    struct Services {
        DockStore& store;
        const DisplayService& displays;
        const WindowCreationDesktop& desktop;
        WindowOpeningPresentation::Services presentation;
        Source source = Source::windowOpenings;
    };

    explicit WindowOpeningBubble(Services services);
    ~WindowOpeningBubble() override;

    // The coordinator whose panels carry the bubble; it outlives this part's use.
    void attach(DockCoordinator& coordinator);

    std::optional<zavorovu::Uuid> dock() const override { return presentation_.dock(); }
    std::optional<std::string> display() const override;
    bool onItsSpace() const override;
    void close() override { presentation_.close(); }

    // Shows a failure beside a visible Dock, or drops it.
    void showFeedback(const WindowOpeningFeedback& feedback);

    const WindowOpeningPresentation& presentation() const { return presentation_; }

private:
    void published(const std::optional<WindowOpeningFeedback>& feedback);
    void dropPublished(const std::optional<DockApplicationDropFeedback>& notice);
    // The coordinator's other bubble, which this one replaces when it shows.
    DockFeedbackBubble* other() const;

    Services services_;
    WindowOpeningPresentation presentation_;
    DockCoordinator* coordinator_ = nullptr;
    QMetaObject::Connection subscription_;
};

}  // namespace veskadock
