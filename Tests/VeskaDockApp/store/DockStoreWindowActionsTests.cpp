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

}  // namespace
}  // namespace veskadock::test
