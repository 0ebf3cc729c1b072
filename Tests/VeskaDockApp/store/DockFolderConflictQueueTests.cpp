#include "VeskaDock/store/DockFolderConflictQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"

namespace veskadock {
namespace {

using zavorovu::FolderDropChoice;
using zavorovu::Uuid;

// A queue whose prompts are recorded: which drop's question is on screen, and whether
// the queue took it down.
struct Prompts {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    DockFolderConflictQueue queue;
    struct Shown {
        Uuid id;
        std::string destination;
        std::function<void(const DockFolderDecision&)> answer;
        std::shared_ptr<bool> closed = std::make_shared<bool>(false);
    };
    std::vector<Shown> shown;
    // Every reply, as "<name>:<choice>[ all]".
    std::vector<std::string> replies;

    struct Prompt final : DockFolderConflictQueue::Prompt {
        std::shared_ptr<bool> closed;
        explicit Prompt(std::shared_ptr<bool> flag) : closed(std::move(flag)) {}
        ~Prompt() override { *closed = true; }
    };

    explicit Prompts(bool presenter = true) {
        if (!presenter) return;
        queue.setPresenter(scheduler, [this](const Uuid& id, const DockFolderConflict& conflict,
                                             const std::optional<WindowOpeningOrigin>&,
                                             std::function<void(const DockFolderDecision&)> answer) {
            shown.push_back(Shown{id, conflict.destination, std::move(answer)});
            return std::make_unique<Prompt>(shown.back().closed);
        });
    }

    void ask(
        const Uuid& id, const std::string& name, std::function<bool()> valid = [] { return true; }) {
        queue.choose(id, DockFolderConflict{"/from/" + name, "/to/" + name, zavorovu::FolderDropOperation::copy, false},
                     std::nullopt, std::move(valid), [this, name](const DockFolderDecision& decision) {
                         replies.push_back(name + ":" + std::string(zavorovu::rawValue(decision.choice)) +
                                           (decision.applyToAll ? " all" : ""));
                     });
    }
};

// Questions of two drops are shown one at a time, in the order asked; each answer goes
// to the drop that asked, with its box, and the next comes only after the answer unwound.
TEST(DockFolderConflictQueue, ShowsOneQuestionAtATimeInTheOrderAsked) {
    Prompts p;
    const Uuid first = Uuid::random(), second = Uuid::random();
    p.ask(first, "a");
    p.ask(second, "b");
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].destination, "/to/a");
    EXPECT_EQ(p.queue.waiting(), 1u);

    p.shown[0].answer({FolderDropChoice::replace, true});
    EXPECT_EQ(p.replies, (std::vector<std::string>{"a:replace all"}));
    EXPECT_TRUE(*p.shown[0].closed);
    EXPECT_EQ(p.shown.size(), 1u) << "the next prompt waits for the answer's call to unwind";
    p.scheduler.runPending();
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[1].id, second);

    // A second answer of the prompt already ended does nothing.
    p.shown[0].answer({FolderDropChoice::skip, false});
    p.shown[1].answer({FolderDropChoice::keepBoth, false});
    EXPECT_EQ(p.replies, (std::vector<std::string>{"a:replace all", "b:keepBoth"}));
    EXPECT_EQ(p.queue.windowsCreated(), 2);
}

// Cancelling a drop answers all of its questions with cancel, the shown one closed at
// once; the other drop's questions keep their order and come next.
TEST(DockFolderConflictQueue, CancellingADropAnswersItsQuestionsAndShowsTheNextDrops) {
    Prompts p;
    const Uuid first = Uuid::random(), second = Uuid::random();
    p.ask(first, "a");
    p.ask(second, "b");
    p.ask(first, "c");
    p.ask(second, "d");
    p.queue.cancel(first);
    EXPECT_EQ(p.replies, (std::vector<std::string>{"c:cancel", "a:cancel"}));
    EXPECT_TRUE(*p.shown[0].closed);
    p.scheduler.runPending();
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[1].destination, "/to/b");
    p.shown[1].answer({FolderDropChoice::skip, false});
    p.scheduler.runPending();
    ASSERT_EQ(p.shown.size(), 3u);
    EXPECT_EQ(p.shown[2].destination, "/to/d");
}

// A question of a drop that no longer holds is answered with cancel, never shown; an
// answer given after its drop stopped holding becomes cancel without the box; without
// a presenter (headless) every question is cancel.
TEST(DockFolderConflictQueue, QuestionsOfDropsThatNoLongerHoldAreCancelled) {
    Prompts p;
    bool holds = false;
    p.ask(Uuid::random(), "stale", [&] { return holds; });
    EXPECT_TRUE(p.shown.empty());
    holds = true;
    p.ask(Uuid::random(), "late", [&] { return holds; });
    ASSERT_EQ(p.shown.size(), 1u);
    holds = false;
    p.shown[0].answer({FolderDropChoice::replace, true});
    EXPECT_EQ(p.replies, (std::vector<std::string>{"stale:cancel", "late:cancel"}));

    Prompts headless(false);
    headless.ask(Uuid::random(), "a");
    EXPECT_EQ(headless.replies, (std::vector<std::string>{"a:cancel"}));
    EXPECT_EQ(headless.queue.windowsCreated(), 0);
}

}  // namespace
}  // namespace veskadock
