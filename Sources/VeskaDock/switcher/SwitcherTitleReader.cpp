/*
 * Asks applications for their windows' titles and collects the minimized windows on a queue, then
 * merges the titles into a cache in the completion. read() uses no members, so either queue can
 * run it. A token stops the foreground read early, while a background read runs to its end. A weak
 * pointer to life_ keeps both completions from touching a destroyed reader; it does not cover the
 * reading itself, so the accessibility object must outlive the queued reads.
 */
#include "VeskaDock/switcher/SwitcherTitleReader.h"

#include <cmath>

namespace veskadock {

namespace ax = platform::ax;

namespace {

std::optional<zavorovu::Rect> frameOf(platform::Accessibility& accessibility, const ax::Element& window) {
    const auto position = accessibility.attribute(window, ax::attribute::position, SwitcherTitleReader::windowTimeout);
    const auto size = accessibility.attribute(window, ax::attribute::size, SwitcherTitleReader::windowTimeout);
    if (!position.ok() || !size.ok()) return std::nullopt;
    const auto* origin = ax::as<ax::Point>(position.value());
    const auto* extent = ax::as<ax::Size>(size.value());
    if (!origin || !extent) return std::nullopt;
    const zavorovu::Rect frame{origin->x, origin->y, extent->width, extent->height};
    // NaN compares false with the minimums below and infinity exceeds them, so without this test
    // both would pass as a usable size.
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.w) || !std::isfinite(frame.h)) {
        return std::nullopt;
    }
    if (frame.w < SwitcherTitleReader::minimumWidth || frame.h < SwitcherTitleReader::minimumHeight)
        return std::nullopt;
    return frame;
}

}  // namespace

SwitcherTitleReader::SwitcherTitleReader(platform::Accessibility& accessibility, platform::SerialQueue& foreground,
                                         platform::SerialQueue& background)
    : accessibility_(accessibility), foreground_(foreground), background_(background) {}

// Destroying life_ with the object silences a completion still to come, including that of a
// background read, which has no token.
SwitcherTitleReader::~SwitcherTitleReader() {
    if (task_) task_->cancel();
}

std::optional<SwitcherTitleReader::Read> SwitcherTitleReader::read(platform::Accessibility& accessibility,
                                                                   const std::vector<std::int32_t>& pids,
                                                                   const std::function<bool()>& cancelled) {
    Read result;
    for (const std::int32_t pid : pids) {
        // Tested between processes, so a cancelled read still finishes the windows of the process
        // it is in.
        if (cancelled && cancelled()) return std::nullopt;
        const auto application = accessibility.applicationElement(pid);
        const auto windows = accessibility.attribute(application, ax::attribute::windows, applicationTimeout);
        // An application that does not answer costs its own windows; the remaining processes are
        // still read.
        if (!windows.ok()) continue;
        const auto* elements = ax::as<std::vector<ax::Element>>(windows.value());
        if (!elements) continue;
        // Of 70 windows the last six are left unread, titles and minimized state alike.
        const std::size_t count = std::min(elements->size(), windowsPerApplication);
        for (std::size_t index = 0; index < count; ++index) {
            const auto& window = (*elements)[index];
            const auto number = accessibility.windowNumber(window, windowTimeout);
            if (!number.ok() || number.value() == 0) continue;
            std::string title;
            if (const auto value = accessibility.attribute(window, ax::attribute::title, windowTimeout); value.ok()) {
                if (const auto* text = ax::as<std::string>(value.value())) title = *text;
            }
            // An empty title is left out so that merging cannot overwrite one cached earlier. A
            // minimized record below still carries it empty.
            if (!title.empty()) result.titles[number.value()] = title;
            const auto minimized = accessibility.attribute(window, ax::attribute::minimized, windowTimeout);
            const auto* flag = minimized.ok() ? ax::as<bool>(minimized.value()) : nullptr;
            // An unreadable flag counts as not minimized.
            if (!flag || !*flag) continue;
            if (const auto frame = frameOf(accessibility, window)) {
                result.minimized.push_back({number.value(), pid, std::move(title), *frame});
            }
        }
    }
    return result;
}

void SwitcherTitleReader::refresh(const std::vector<std::int32_t>& pids, Completion completion) {
    // Comes before the checks below, so a refresh without processes or trust still ends the read
    // that was running.
    cancel();
    if (pids.empty() || !accessibility_.isProcessTrusted()) return;
    platform::CancellationToken token;
    task_ = token;
    std::weak_ptr<Life> life = life_;
    auto* accessibility = &accessibility_;
    foreground_.async(
        [accessibility, pids, token] { return read(*accessibility, pids, [token] { return token.isCancelled(); }); },
        [this, life, token, completion = std::move(completion)](std::optional<Read> result) {
            // The token may have been cancelled after the read last tested it, so it is asked
            // again here. Members may be used only once life has been found alive.
            if (life.expired() || !result || token.isCancelled()) return;
            for (auto& [id, title] : result->titles) titles_[id] = title;
            // With 390 titles cached, a read that brings 20 new ones makes 410, and those 20 alone
            // stay.
            if (titles_.size() > cacheLimit) titles_ = result->titles;
            if (completion) completion(result->titles, result->minimized);
        });
}

void SwitcherTitleReader::refreshInBackground(std::int32_t pid, BackgroundCompletion completion) {
    if (backgroundRunning_ || !accessibility_.isProcessTrusted()) return;
    backgroundRunning_ = true;
    std::weak_ptr<Life> life = life_;
    auto* accessibility = &accessibility_;
    background_.async([accessibility, pid] { return read(*accessibility, {pid}, {}); },
                      [this, life, completion = std::move(completion)](std::optional<Read> result) {
                          if (life.expired()) return;
                          // Cleared before the result is examined, because a flag left set would
                          // turn away later background reads.
                          backgroundRunning_ = false;
                          if (!result) return;
                          for (auto& [id, title] : result->titles) titles_[id] = title;
                          if (completion) completion(result->minimized);
                      });
}

void SwitcherTitleReader::cancel() {
    if (!task_) return;
    task_->cancel();
    task_.reset();
}

}  // namespace veskadock
