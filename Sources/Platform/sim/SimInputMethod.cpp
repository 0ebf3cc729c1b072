/*
 * Gathers typed letters per context and turns them into words from a table. Each key is judged at
 * once, but the answer, the preedit and a commit are posted to the scheduler and arrive later. For
 * a committing key they are posted in the order commit, preedit, answer. Posted tasks hold the
 * context's state weakly, so those still queued when a context closes do nothing.
 */
#include "Platform/sim/SimInputMethod.h"

#include <utility>

#include "Platform/Scheduler.h"

namespace platform::sim {

namespace {

constexpr std::int64_t returnKey = 36;
constexpr std::int64_t backspaceKey = 51;
constexpr std::int64_t spaceKey = 49;
constexpr std::int64_t escapeKey = 53;

class SimContext final : public InputMethodContext {
public:
    SimContext(Scheduler& scheduler, const std::map<std::string, std::string>& words, Handlers handlers,
               std::shared_ptr<int> contexts)
        : scheduler_(scheduler), words_(words), contexts_(std::move(contexts)) {
        state_->handlers = std::move(handlers);
        ++*contexts_;
    }
    ~SimContext() override { --*contexts_; }

    void offer(const KeyEvent& event, std::function<void(bool taken)> answered) override {
        const bool taken = take(event);
        std::weak_ptr<State> weak = state_;
        scheduler_.post("input method", [weak, taken, answered = std::move(answered)] {
            if (weak.lock()) answered(taken);
        });
    }

    void reset() override {
        state_->letters.clear();
        show();
    }

private:
    struct State {
        Handlers handlers;
        std::string letters;
    };

    bool take(const KeyEvent& event) {
        std::string& letters = state_->letters;
        // A digit counts as a letter only after something is composed: "ni3" is gathered whole,
        // while a lone "3" is left to the application.
        const bool letter = event.text.size() == 1 && ((event.text[0] >= 'a' && event.text[0] <= 'z') ||
                                                       (!letters.empty() && event.text[0] >= '0' && event.text[0] <= '9'));
        // A release is judged by the letters left after its press. The Space that commits empties
        // them, so its press is taken and its release is not.
        if (!event.pressed) return letter || !letters.empty();
        if (letter) {
            letters += event.text;
        } else if (letters.empty()) {
            return false;
        } else if (event.keyCode == backspaceKey) {
            letters.pop_back();
        } else if (event.keyCode == escapeKey) {
            letters.clear();
        } else if (event.keyCode == spaceKey || event.keyCode == returnKey) {
            // Looked up before the letters are cleared, since `composed` reads them, and copied
            // into the task because later keys may change them.
            const std::string word = composed();
            letters.clear();
            std::weak_ptr<State> weak = state_;
            scheduler_.post("input method commit", [weak, word] {
                // The locked pointer keeps the handlers alive while one runs, even if it closes
                // the context.
                if (auto state = weak.lock(); state && state->handlers.commit) state->handlers.commit(word);
            });
        } else {
            // Other keys are swallowed while composing and leave the preedit as it is.
            return true;
        }
        show();
        return true;
    }

    std::string composed() const {
        const auto found = words_.find(state_->letters);
        return found == words_.end() ? state_->letters : found->second;
    }

    void show() {
        const std::string text = composed();
        std::weak_ptr<State> weak = state_;
        scheduler_.post("input method preedit", [weak, text] {
            if (auto state = weak.lock(); state && state->handlers.preedit) state->handlers.preedit({text, text.size()});
        });
    }

    Scheduler& scheduler_;
    // Refers to the input method's own table, so `setWords` also affects open contexts, and the
    // input method must outlive them.
    const std::map<std::string, std::string>& words_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<int> contexts_;
};

}  // namespace

std::unique_ptr<InputMethodContext> SimInputMethod::open(InputMethodContext::Handlers handlers) {
    if (!running_) return nullptr;
    return std::make_unique<SimContext>(scheduler_, words_, std::move(handlers), contexts_);
}

}  // namespace platform::sim
