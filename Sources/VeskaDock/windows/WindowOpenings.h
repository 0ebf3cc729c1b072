#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/windows/ChromiumProfileDirectory.h"
#include "VeskaDock/windows/NativeWindowCreationBackend.h"
#include "VeskaDock/windows/WindowCreationQueue.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

// How a request's task ended, as the store takes it: a creation failure's own text, any
// other error's text after "无法新建窗口：", a cancellation as silence.
DockStore::WindowOpeningEnd windowOpeningEnd(std::exception_ptr error);

// A launch that was not handed over.
class WindowLaunchError final : public std::exception {
public:
    const char* what() const noexcept override { return "the application did not start"; }
};

// Starts new-window requests from the Docks: each captures where it started, becomes
// the newest of its key in the store, runs on the one creation queue of the process
// behind the other requests of its application, and ends in the store's feedback.
// Main thread.
class WindowOpenings final {
public:
    struct Services {
        platform::Scheduler& scheduler;
        DockStore& store;
        NativeWindowCreationServices native;
        // Where browsers keep their profiles, and the queue their files are read on; none:
        // browser windows are not opened.
        std::optional<ChromiumProfileDirectory> profiles{};
        std::shared_ptr<platform::SerialQueue> reads{};
    };

    explicit WindowOpenings(Services services);
    ~WindowOpenings();
    WindowOpenings(const WindowOpenings&) = delete;
    WindowOpenings& operator=(const WindowOpenings&) = delete;

    // A new window of the application at `application` (its desktop entry): the New
    // Window of the menus a running instance exports, else the entry's new-window action,
    // else another instance started with no arguments; shown on the display and Space the
    // request came from. Nothing while quitting or headless.
    void openApplicationWindow(const std::string& application, const std::optional<zavorovu::Uuid>& dock,
                               const std::optional<std::string>& display);

    // A new window of the Chromium-family browser at `application`, in `profile` (none: the
    // one it used last), private or not: the browser started again with the arguments that
    // ask for it, once they were checked again behind the requests before it. Nothing while
    // quitting or headless.
    void openBrowserWindow(const std::string& application, const ChromiumBrowser& browser,
                           const std::optional<ChromiumProfile>& profile, bool privateWindow,
                           const std::optional<zavorovu::Uuid>& dock, const std::optional<std::string>& display);

    WindowCreationQueue& queue() { return *queue_; }

    // One request as the queue runs it; `perform` asks for the window. Throws
    // `originUnavailable` for an origin without Space before anything is queued.
    static platform::Task<void> open(std::shared_ptr<const NativeWindowCreationServices> services,
                                     WindowCreationQueue& queue, std::string application, WindowOpeningOrigin origin,
                                     std::function<platform::Task<void>()> perform);

    // One browser request: its arguments built off the main thread, then queued, checked
    // again, launched and the new window watched.
    struct BrowserRequest {
        std::string application;
        ChromiumBrowser browser;
        std::optional<ChromiumProfile> profile;
        bool privateWindow = false;
    };
    static platform::Task<void> openBrowser(std::shared_ptr<const NativeWindowCreationServices> services,
                                            WindowCreationQueue& queue, platform::SerialQueue& reads,
                                            ChromiumProfileDirectory directory, BrowserRequest request,
                                            WindowOpeningOrigin origin);

private:
    Services services_;
    std::shared_ptr<const NativeWindowCreationServices> native_;
    std::shared_ptr<WindowCreationQueue> queue_;
    std::shared_ptr<bool> alive_;
};

}  // namespace veskadock
