#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/WindowFeedbackState.h"

namespace veskadock {

zavorovu::Uuid DockStore::startWindowAction() {
    const zavorovu::Uuid id = uuids_.next();
    windowFeedback().setWindowActionRequest(id);
    return id;
}

void DockStore::reportWindowAction(WindowActionReport outcome, const std::string& failure,
                                   const std::optional<zavorovu::Uuid>& request) {
    WindowFeedbackState& feedback = windowFeedback();
    if (request && feedback.windowActionRequest() != request) return;
    feedback.setWindowActionRequest(std::nullopt);
    switch (outcome) {
        case WindowActionReport::performed:
            // Only the sentence an earlier failure left; any other notice stays.
            if (feedback.windowActionMessage() && message() == *feedback.windowActionMessage()) {
                setMessage({});
                feedback.setWindowActionMessage(std::nullopt);
            }
            return;
        case WindowActionReport::suppressed: return;
        case WindowActionReport::failed:
            feedback.setWindowActionMessage(failure);
            setMessage(failure);
            return;
    }
}

}  // namespace veskadock
