#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/CancellationToken.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The window titles the window list does not give, read through Accessibility and
// kept by window number across switcher sessions, and the minimized windows found on
// the way. Reads run on the queue; the cache and the completions live on the main
// thread.
class SwitcherTitleReader final {
public:
    struct Minimized {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        // Possibly empty.
        std::string title{};
        // Window-server space.
        zavorovu::Rect bounds{};

        friend bool operator==(const Minimized&, const Minimized&) = default;
    };
    using Titles = std::map<std::uint32_t, std::string>;
    struct Read {
        Titles titles{};
        // In the order of the processes, and of each one's windows.
        std::vector<Minimized> minimized{};

        friend bool operator==(const Read&, const Read&) = default;
    };
    using Completion = std::function<void(const Titles& titles, const std::vector<Minimized>& minimized)>;
    using BackgroundCompletion = std::function<void(const std::vector<Minimized>& minimized)>;

    static constexpr double applicationTimeout = 0.08;
    static constexpr double windowTimeout = 0.04;
    static constexpr std::size_t windowsPerApplication = 64;
    // A foreground read that leaves more titles keeps only its own.
    static constexpr std::size_t cacheLimit = 400;
    static constexpr double minimumWidth = 60;
    static constexpr double minimumHeight = 40;

    // `foreground` reads while the switcher is open, `background` between sessions.
    SwitcherTitleReader(platform::Accessibility& accessibility, platform::SerialQueue& foreground,
                        platform::SerialQueue& background);
    ~SwitcherTitleReader();
    SwitcherTitleReader(const SwitcherTitleReader&) = delete;
    SwitcherTitleReader& operator=(const SwitcherTitleReader&) = delete;

    const Titles& titles() const { return titles_; }

    // Supersedes the previous foreground read, which then delivers nothing; without
    // trust or processes nothing is read and `completion` is never called.
    void refresh(const std::vector<std::int32_t>& pids, Completion completion);
    // One process between sessions; dropped while another background read runs.
    void refreshInBackground(std::int32_t pid, BackgroundCompletion completion);
    // The switcher closed: the foreground read stops before its next process.
    void cancel();
    bool backgroundReading() const { return backgroundRunning_; }

    // The reading itself, on any thread; nothing once `cancelled` says so before a
    // process.
    static std::optional<Read> read(platform::Accessibility& accessibility, const std::vector<std::int32_t>& pids,
                                    const std::function<bool()>& cancelled);

private:
    struct Life {};

    platform::Accessibility& accessibility_;
    platform::SerialQueue& foreground_;
    platform::SerialQueue& background_;
    Titles titles_;
    std::optional<platform::CancellationToken> task_;
    bool backgroundRunning_ = false;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
};

}  // namespace veskadock
