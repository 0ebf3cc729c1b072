#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "Platform/BackgroundSnapshot.h"
#include "Platform/Cancellable.h"
#include "VeskaDock/systemdock/SystemDockConflict.h"
#include "VeskaDock/systemdock/SystemDockConflictPanel.h"

namespace platform {
class Accessibility;
class PreferenceDomain;
class Scheduler;
class SerialQueue;
class Workspace;
}  // namespace platform

namespace veskadock {

class DockStore;

// Watches for one of our auto-hiding Docks on the auto-hiding system Dock's edge of the
// same display, reading the system Dock at most once per tick, and offers a warning
// next to the Dock once per display edge for the life of the monitor. Main thread.
class SystemDockConflictMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* queueLabel = "zidiv.edadadova.native-dock-conflict";
    static constexpr double interval = 1.25;

    struct Environment {
        platform::Scheduler& scheduler;
        std::function<std::shared_ptr<platform::SerialQueue>(const std::string& label)> makeQueue;
        // The system Dock's domain and the services that find its tiles; any of them
        // none: there is no system Dock (Linux), and the monitor never watches.
        platform::PreferenceDomain* domain = nullptr;
        platform::Accessibility* accessibility = nullptr;
        platform::Workspace* workspace = nullptr;
        SystemDockConflictPanelFactory makePanel;
        bool backgroundTest = false;
    };

    // What one read looks at: the candidates, and every display's bounds by id in
    // window-server space, where the system Dock's tiles are.
    struct Input {
        std::vector<SystemDockConflict> candidates;
        std::map<std::string, zavorovu::Rect> screens;
        friend bool operator==(const Input&, const Input&) = default;
    };

    explicit SystemDockConflictMonitor(Environment environment, QObject* parent = nullptr);
    ~SystemDockConflictMonitor() override;

    // Called with every read's result, and with none when the watch stops.
    std::function<void(const std::optional<SystemDockConflict>&)> changed;

    // Starts, changes or (with no candidates) stops the watch.
    void update(std::vector<SystemDockConflict> candidates, std::map<std::string, zavorovu::Rect> screens);
    void stop();
    // Shows the warning next to the Dock (`anchor`, its resting frame, and `screen`, the
    // display's visible frame, in screen space) unless that display edge had one.
    void offer(const SystemDockConflict& conflict, DockStore& store, const zavorovu::Rect& anchor,
               const zavorovu::Rect& screen, std::uint32_t collection);
    void dismiss();

    bool isWatching() const { return input_.has_value(); }
    bool isShowingPanel() const { return panel_ != nullptr; }
    // Reads started so far.
    std::int64_t reads() const { return reader_ ? reader_->started() : 0; }

private:
    // The preferences are read on the main thread, the tiles on the reader's queue.
    struct Probe {
        Input input;
        std::optional<zavorovu::Edge> orientation;
        std::optional<std::int32_t> pid;
        friend bool operator==(const Probe&, const Probe&) = default;
    };
    using Key = std::pair<std::string, zavorovu::Edge>;

    bool inert() const;
    Probe probe(const Input& input) const;
    static std::optional<SystemDockConflict> read(platform::Accessibility& accessibility, const Probe& probe);
    platform::BackgroundSnapshot<Probe, std::optional<SystemDockConflict>>& reader();

    Environment environment_;
    std::unique_ptr<platform::BackgroundSnapshot<Probe, std::optional<SystemDockConflict>>> reader_;
    std::optional<Input> input_;
    platform::ScopedCancellable timer_;
    std::set<Key> shown_;
    std::unique_ptr<SystemDockConflictPanel> panel_;
    platform::ScopedCancellable dismissWork_;
};

}  // namespace veskadock
