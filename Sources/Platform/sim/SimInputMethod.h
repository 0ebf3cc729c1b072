#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/InputMethod.h"

namespace platform {
class Scheduler;
}

namespace platform::sim {

// An input method the test turns on, composing as a Chinese one does: letters and a
// tone's digit gather in the preedit, shown as the word the table gives them; Space or
// Return commits it (the letters themselves without a word), Escape drops it, Backspace
// takes a letter back. With nothing composed it takes letters only. Its answers, commits
// and preedits come on the scheduler, as a daemon's do.
class SimInputMethod final : public InputMethod {
public:
    explicit SimInputMethod(Scheduler& scheduler) : scheduler_(scheduler) {}

    std::unique_ptr<InputMethodContext> open(InputMethodContext::Handlers handlers) override;

    void setRunning(bool running) { running_ = running; }
    void setWords(std::map<std::string, std::string> words) { words_ = std::move(words); }
    // The contexts open now.
    int contexts() const { return *contexts_; }

private:
    Scheduler& scheduler_;
    bool running_ = false;
    std::map<std::string, std::string> words_;
    std::shared_ptr<int> contexts_ = std::make_shared<int>(0);
};

}  // namespace platform::sim
