#include "ZavoRovu/rules/WindowTargetMatcher.h"

#include <cmath>

namespace zavorovu::WindowTargetMatcher {

namespace {

constexpr double frameTolerance = 3;

bool usable(const Rect& frame) {
    return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.w) && std::isfinite(frame.h) &&
           frame.w > 0 && frame.h > 0;
}

bool near(double a, double b) { return std::fabs(a - b) < frameTolerance; }

bool framesMatch(const Rect& a, const Rect& b) {
    return near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);
}

}  // namespace

std::optional<std::size_t> index(std::uint32_t id, std::int32_t pid, const std::optional<WindowActionTarget>& current,
                                 const std::vector<WindowActionCandidate>& candidates,
                                 bool allowMinimizedTitleFallback) {
    if (!current || current->id != id || current->pid != pid || !usable(current->frame)) return std::nullopt;
    if (candidates.empty() || candidates.size() > maximumCandidates) return std::nullopt;
    const WindowActionTarget& target = *current;

    std::optional<std::size_t> match;
    std::size_t matches = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const WindowActionCandidate& candidate = candidates[i];
        if (!candidate.frame || !usable(*candidate.frame) || !framesMatch(*candidate.frame, target.frame)) continue;
        if (!target.title.empty() && candidate.title != target.title) continue;
        match = i;
        ++matches;
    }
    if (matches == 1) return match;
    if (matches > 1) return std::nullopt;

    if (!allowMinimizedTitleFallback || target.onScreen || target.title.empty()) return std::nullopt;
    std::optional<std::size_t> titled;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].title != target.title) continue;
        if (titled) return std::nullopt;
        titled = i;
    }
    if (titled && candidates[*titled].minimized) return titled;
    return std::nullopt;
}

}  // namespace zavorovu::WindowTargetMatcher
