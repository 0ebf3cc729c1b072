#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/WindowFeedbackState.h"

namespace veskadock::test {
namespace {

using Report = DockStore::WindowActionReport;

class DockStoreWindowActionsTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig());
        store = makeStore();
    }

    std::unique_ptr<DockStore> store;
};

TEST_F(DockStoreWindowActionsTest, OnlyTheNewestActionReportsAndASuccessTakesAwayOnlyItsOwnFailure) {
    // A starts, B starts, A fails: nothing shows; B's failure does.
    const auto a = store->startWindowAction();
    const auto b = store->startWindowAction();
    store->reportWindowAction(Report::failed, "A failed", a);
    EXPECT_EQ(store->message(), "");
    store->reportWindowAction(Report::failed, "B failed", b);
    EXPECT_EQ(store->message(), "B failed");
    EXPECT_EQ(store->windowFeedback().windowActionRequest(), std::nullopt);
    // Reported once: the same request again changes nothing.
    store->reportWindowAction(Report::performed, "", b);
    EXPECT_EQ(store->message(), "B failed");

    // A later success clears the failure it finds still shown.
    const auto c = store->startWindowAction();
    store->reportWindowAction(Report::performed, "", c);
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(store->windowFeedback().windowActionMessage(), std::nullopt);

    // Another notice in between stays; a suppressed action shows nothing and clears the request.
    const auto d = store->startWindowAction();
    store->reportWindowAction(Report::failed, "D failed", d);
    store->setMessage("another notice");
    const auto e = store->startWindowAction();
    store->reportWindowAction(Report::performed, "", e);
    EXPECT_EQ(store->message(), "another notice");
    const auto f = store->startWindowAction();
    store->reportWindowAction(Report::suppressed, "", f);
    EXPECT_EQ(store->message(), "another notice");
    EXPECT_EQ(store->windowFeedback().windowActionRequest(), std::nullopt);
}

// An action asked from a Dock tells its failure in the notice beside that Dock and leaves
// the settings window away; one asked from nowhere in particular stays a plain message.
TEST_F(DockStoreWindowActionsTest, AFailureOfAnActionAskedFromADockIsToldBesideIt) {
    const auto dock = store->config().docks.front().id;
    const NoticePlace place{dock, "D1"};
    const auto asked = store->startWindowAction(place);
    store->reportWindowAction(Report::failed, "Could not raise", asked);
    EXPECT_EQ(store->message(), "Could not raise");
    EXPECT_TRUE(store->messageBesideDock());
    const auto& shown = store->windowFeedback().windowOpeningFeedback();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->dock, dock);
    EXPECT_EQ(shown->message, "Could not raise");
    ASSERT_TRUE(shown->origin);
    EXPECT_EQ(shown->origin->display, "D1");

    // A success afterwards takes the sentence back.
    store->reportWindowAction(Report::performed, "", store->startWindowAction(place));
    EXPECT_EQ(store->message(), "");

    const auto plain = store->startWindowAction();
    store->reportWindowAction(Report::failed, "Could not gather", plain);
    EXPECT_EQ(store->message(), "Could not gather");
    EXPECT_FALSE(store->messageBesideDock());

    // A row of an item menu that fails on its own says so beside its Dock too.
    store->tellBesideDock("The application did not start.", NoticePlace{dock, std::nullopt});
    EXPECT_TRUE(store->messageBesideDock());
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback()->message, "The application did not start.");
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback()->dock, dock);
}

using End = DockStore::WindowOpeningEnd;

// A new-window request counts only while it is its key's newest; a cancelled one says
// nothing; a success takes back its own key's failure and leaves another's alone.
TEST_F(DockStoreWindowActionsTest, NewWindowRequestsReportOnlyTheNewestOfTheirKey) {
    const std::optional<WindowOpeningOrigin> origin = WindowOpeningOrigin{"D1", WindowCreationContext{"D1", 1}, true};
    const auto dock = store->config().docks.front().id;
    const auto first = store->startWindowOpening("A");
    const auto second = store->startWindowOpening("A");
    // The first one was superseded: even its failure is ignored.
    store->finishWindowOpening(End{End::Kind::failed, "first failed"}, "A", first, dock, origin);
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback(), std::nullopt);
    store->finishWindowOpening(End{End::Kind::failed, "second failed"}, "A", second, dock, origin);
    EXPECT_EQ(store->message(), "second failed");
    const auto shown = store->windowFeedback().windowOpeningFeedback();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, "second failed");
    EXPECT_EQ(shown->requestKey, "A");
    EXPECT_EQ(shown->dock, dock);
    EXPECT_EQ(shown->origin, origin);
    EXPECT_TRUE(store->windowFeedback().windowOpeningRequests().empty());
    // Finished already: nothing more.
    store->finishWindowOpening(End{}, "A", second, dock, origin);
    EXPECT_TRUE(store->windowFeedback().windowOpeningFeedback());

    // Another key's success and a cancelled request leave the failure shown.
    const auto other = store->startWindowOpening("B");
    store->finishWindowOpening(End{}, "B", other, dock, origin);
    const auto cancelled = store->startWindowOpening("A");
    store->finishWindowOpening(End{End::Kind::cancelled, {}}, "A", cancelled, dock, origin);
    EXPECT_EQ(store->message(), "second failed");
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback(), shown);

    // A success of its key takes the failure away, and its sentence while still shown.
    const auto again = store->startWindowOpening("A");
    store->finishWindowOpening(End{}, "A", again, dock, origin);
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback(), std::nullopt);
    EXPECT_EQ(store->windowFeedback().windowOpeningMessage(), std::nullopt);

    // A notice that came in between stays.
    const auto failing = store->startWindowOpening("A");
    store->finishWindowOpening(End{End::Kind::failed, "failed"}, "A", failing, std::nullopt, std::nullopt);
    store->setMessage("something else");
    const auto succeeding = store->startWindowOpening("A");
    store->finishWindowOpening(End{}, "A", succeeding, std::nullopt, std::nullopt);
    EXPECT_EQ(store->message(), "something else");
    EXPECT_EQ(store->windowFeedback().windowOpeningFeedback(), std::nullopt);
}

// Each failure is a showing of its own, even with the same text.
TEST_F(DockStoreWindowActionsTest, EveryNewWindowFailureIsANewShowing) {
    const auto a = store->startWindowOpening("A");
    store->finishWindowOpening(End{End::Kind::failed, "failed"}, "A", a, std::nullopt, std::nullopt);
    const auto firstID = store->windowFeedback().windowOpeningFeedback()->id;
    const auto b = store->startWindowOpening("A");
    store->finishWindowOpening(End{End::Kind::failed, "failed"}, "A", b, std::nullopt, std::nullopt);
    EXPECT_NE(store->windowFeedback().windowOpeningFeedback()->id, firstID);
}

}  // namespace
}  // namespace veskadock::test
