/*
 * Tracks two kinds of window request and turns their outcomes into notices: actions, of which one
 * id is current at a time, and openings, with one current id for each key. A start method stores a
 * fresh id and returns it; the caller hands it back with the outcome, and an id that is no longer
 * current is dropped. Both kinds remember the text of their last failure, so that a later success
 * can take that notice away without touching a newer one.
 */
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/WindowFeedbackState.h"

namespace veskadock {

// A second start replaces both the id and the place, so a report that carries the first id is
// ignored from then on.
zavorovu::Uuid DockStore::startWindowAction(std::optional<NoticePlace> place) {
    const zavorovu::Uuid id = uuids_.next();
    windowActionPlace_ = std::move(place);
    windowFeedback().setWindowActionRequest(id);
    return id;
}

void DockStore::reportWindowAction(WindowActionReport outcome, const std::string& failure,
                                   const std::optional<zavorovu::Uuid>& request) {
    WindowFeedbackState& feedback = windowFeedback();
    // A report without an id skips this check and is accepted. One with an id must match the
    // current request, so a second report for the same id fails here, the id having been cleared
    // below.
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
            if (windowActionPlace_)
                tellBesideDock(failure, *windowActionPlace_);
            else
                setMessage(failure);
            return;
    }
}

}  // namespace veskadock

namespace veskadock {

void DockStore::tellBesideDock(std::string text, const NoticePlace& place) {
    // The request key is left empty, so no success in finishWindowOpening matches this feedback
    // and clears it. The text is copied here because the next statement moves it away.
    windowFeedback().setWindowOpeningFeedback(
        WindowOpeningFeedback{uuids_.next(), place.dock, text, std::nullopt, WindowOpeningOrigin{place.display, {}, false}});
    setMessageBesideDock(std::move(text));
}

zavorovu::Uuid DockStore::startWindowOpening(const std::string& key) {
    const zavorovu::Uuid id = uuids_.next();
    // The map is edited as a copy and set back whole. If A and then B start under one key,
    // finishing A changes nothing and finishing B settles the key.
    WindowFeedbackState::OpeningRequests requests = windowFeedback().windowOpeningRequests();
    requests[key] = id;
    windowFeedback().setWindowOpeningRequests(std::move(requests));
    return id;
}

void DockStore::finishWindowOpening(const WindowOpeningEnd& end, const std::string& key, const zavorovu::Uuid& request,
                                    const std::optional<zavorovu::Uuid>& dock,
                                    const std::optional<WindowOpeningOrigin>& origin) {
    WindowFeedbackState& feedback = windowFeedback();
    WindowFeedbackState::OpeningRequests requests = feedback.windowOpeningRequests();
    const auto found = requests.find(key);
    // A superseded or already finished request says nothing.
    if (found == requests.end() || found->second != request) return;
    requests.erase(found);
    feedback.setWindowOpeningRequests(std::move(requests));
    switch (end.kind) {
        case WindowOpeningEnd::Kind::success: {
            const auto& shown = feedback.windowOpeningFeedback();
            // A success clears just the feedback that a failure under the same key left; feedback
            // for another key stays, along with its message.
            if (!shown || shown->requestKey != key) return;
            // Only the text this request's failure left; any later notice stays.
            if (feedback.windowOpeningMessage() && message() == *feedback.windowOpeningMessage()) setMessage({});
            feedback.setWindowOpeningMessage(std::nullopt);
            feedback.setWindowOpeningFeedback(std::nullopt);
            return;
        }
        // The request is already removed, but a notice from an earlier failure under this key
        // remains.
        case WindowOpeningEnd::Kind::cancelled: return;
        case WindowOpeningEnd::Kind::failed:
            setMessageBesideDock(end.text);
            feedback.setWindowOpeningMessage(end.text);
            feedback.setWindowOpeningFeedback(WindowOpeningFeedback{uuids_.next(), dock, end.text, key, origin});
            return;
    }
}

}  // namespace veskadock
