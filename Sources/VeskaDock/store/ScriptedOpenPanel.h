#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/OpenPanel.h"

namespace veskadock {

// An open panel that answers from a script and records what it was asked; for tests
// and headless runs. Without a scripted answer it cancels.
class ScriptedOpenPanel final : public OpenPanel {
public:
    // Queues the next answer: chosen paths, or none for a cancel.
    void answer(std::optional<std::vector<std::string>> paths) { answers_.push_back(std::move(paths)); }

    std::optional<std::vector<std::string>> run(const OpenPanelRequest& request) override {
        requests_.push_back(request);
        if (answers_.empty()) return std::nullopt;
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }

    const std::vector<OpenPanelRequest>& requests() const { return requests_; }

private:
    std::deque<std::optional<std::vector<std::string>>> answers_;
    std::vector<OpenPanelRequest> requests_;
};

}  // namespace veskadock
