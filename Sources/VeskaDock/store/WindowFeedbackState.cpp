/*
 * Holds the feedback values behind their setters, of which the bubble's alone goes through
 * `publish` with a change signal. The others assign their field and emit nothing, so whoever shows
 * them has to read them again.
 */
#include "VeskaDock/store/WindowFeedbackState.h"

#include "VeskaDock/store/Published.h"

namespace veskadock {

WindowFeedbackState::WindowFeedbackState(QObject* parent) : QObject(parent) {}

void WindowFeedbackState::setWindowOpeningFeedback(std::optional<WindowOpeningFeedback> value) {
    publish(*this, windowOpeningFeedback_, std::move(value), &WindowFeedbackState::windowOpeningFeedbackChanged);
}

// An empty optional clears the message. No signal follows.
void WindowFeedbackState::setWindowActionMessage(std::optional<std::string> value) {
    windowActionMessage_ = std::move(value);
}

void WindowFeedbackState::setWindowActionRequest(std::optional<zavorovu::Uuid> value) { windowActionRequest_ = value; }

void WindowFeedbackState::setWindowOpeningRequests(OpeningRequests value) { windowOpeningRequests_ = std::move(value); }

void WindowFeedbackState::setWindowOpeningMessage(std::optional<std::string> value) {
    windowOpeningMessage_ = std::move(value);
}

}  // namespace veskadock
