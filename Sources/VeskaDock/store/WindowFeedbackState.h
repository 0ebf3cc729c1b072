#pragma once

#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "VeskaDock/store/WindowOpeningFeedback.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// What the window actions and the new-window requests leave for the Docks to show: the
// newest asynchronous window action with its failure, the newest new-window request per
// request key with the last failure, and the failed request to show as a bubble. The
// store owns it and hands it out as `store.windowFeedback()`. Published properties
// announce as the store's do; plain ones announce nothing. Main thread only.
class WindowFeedbackState final : public QObject {
    Q_OBJECT

public:
    using OpeningRequests = std::map<std::string, zavorovu::Uuid>;

    explicit WindowFeedbackState(QObject* parent = nullptr);

    // Published.
    const std::optional<WindowOpeningFeedback>& windowOpeningFeedback() const { return windowOpeningFeedback_; }
    void setWindowOpeningFeedback(std::optional<WindowOpeningFeedback> value);

    // Plain.
    const std::optional<std::string>& windowActionMessage() const { return windowActionMessage_; }
    void setWindowActionMessage(std::optional<std::string> value);
    const std::optional<zavorovu::Uuid>& windowActionRequest() const { return windowActionRequest_; }
    void setWindowActionRequest(std::optional<zavorovu::Uuid> value);
    const OpeningRequests& windowOpeningRequests() const { return windowOpeningRequests_; }
    void setWindowOpeningRequests(OpeningRequests value);
    const std::optional<std::string>& windowOpeningMessage() const { return windowOpeningMessage_; }
    void setWindowOpeningMessage(std::optional<std::string> value);

signals:
    void objectWillChange();
    void windowOpeningFeedbackChanged(const std::optional<WindowOpeningFeedback>& value);

private:
    std::optional<WindowOpeningFeedback> windowOpeningFeedback_;
    std::optional<std::string> windowActionMessage_;
    std::optional<zavorovu::Uuid> windowActionRequest_;
    OpeningRequests windowOpeningRequests_;
    std::optional<std::string> windowOpeningMessage_;
};

}  // namespace veskadock
