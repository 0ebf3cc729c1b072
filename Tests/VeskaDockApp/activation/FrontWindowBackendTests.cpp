/*
 * Checks the backend that turns an application's accessibility windows into the snapshots a front
 * click works on, and that waits for an application to respond. The fixture launches one
 * application without windows on a simulated desktop; tests open, focus, minimize or close windows
 * there and read the outcome through the backend. Log lines are gathered in a shared list, which
 * shows why a read failed or how a wait ended. The wait is tested on a second backend whose
 * services include a responsiveness probe.
 */
#include "VeskaDock/activation/FrontWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/Task.h"
#include "Platform/sim/Desktop.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;

class FrontWindowBackendTest : public ::testing::Test {
protected:
    FrontWindowBackendTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = "/wharfline-test/applications/Editor.desktop";
        setup.name = "Editor";
        application = desktop.launch(setup);
        // The log callback captures this and appends to lines, so the services must not be used
        // once the fixture is gone. The empty fifth entry is where the last test puts its
        // responsiveness probe.
        services = std::make_shared<const FrontWindowServices>(
            FrontWindowServices{context,
                                desktop.accessibility(),
                                desktop.workspace(),
                                desktop.pointer(),
                                {},
                                [this](const ActivationLogMessage& line) { lines.push_back(line.text()); },
                                {}});
        backend = std::make_unique<NativeFrontWindowBackend>(services, application);
    }

    // Opens a window of the launched application, by default a standard, non-modal one without a
    // document. The number returned is the desktop's handle for closing, focusing or minimizing
    // it; the ids in a snapshot are strings and separate from it.
    std::uint32_t open(std::string subrole = std::string(ax::subrole::standardWindow),
                       std::optional<std::string> document = {}, bool modal = false) {
        platform::sim::Desktop::WindowSetup setup;
        setup.pid = application->pid();
        setup.subrole = std::move(subrole);
        setup.document = std::move(document);
        setup.modal = modal;
        return desktop.openWindow(setup);
    }
    // A failed read gives an empty list, just like a read that found no windows, so callers check
    // ok() or compare with a list known to have entries.
    std::vector<std::string> ids(const FrontWindowRead& read) const {
        std::vector<std::string> found;
        if (read.ok())
            for (const FrontActionWindow& window : read.snapshot().windows) found.push_back(window.id);
        return found;
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    WindowActionsContext context{scheduler, false, {}};
    // Declared before services and backend, so it still exists while those are destroyed.
    std::vector<std::string> lines;
    platform::RunningApplicationPtr application;
    std::shared_ptr<const FrontWindowServices> services;
    std::unique_ptr<NativeFrontWindowBackend> backend;
};

TEST_F(FrontWindowBackendTest, IdsStayWithTheirWindowsAndAFocusedPanelIsNoneOfThem) {
    const std::uint32_t first = open();
    open();
    desktop.activate(application);
    const FrontWindowRead before = backend->snapshot();
    ASSERT_TRUE(before.ok());
    EXPECT_EQ(ids(before).size(), 2u);
    EXPECT_EQ(ids(backend->snapshot()), ids(before)) << "the same windows keep their ids";

    desktop.closeWindow(first);
    open();
    const FrontWindowRead after = backend->snapshot();
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(ids(after).size(), 2u);
    // The window that stayed keeps its id; the new one has one of its own.
    const std::vector<std::string> old = ids(before), now = ids(after);
    const auto known = [&old](const std::string& id) { return std::find(old.begin(), old.end(), id) != old.end(); };
    // One of the two present ids must be from the old list. A count of 2 would mean that the new
    // window took over the closed one's id, 0 that the remaining window lost its own.
    EXPECT_EQ(std::count_if(now.begin(), now.end(), known), 1);

    // A floating panel is left out; focused, it leaves the snapshot without a focused window.
    const std::uint32_t panel = open(std::string(ax::subrole::floatingWindow));
    // The panel takes the focus without being in the list. focusedUnsupported sets this apart from
    // an application in which nothing is focused.
    desktop.focus(panel);
    const FrontWindowRead withPanel = backend->snapshot();
    ASSERT_TRUE(withPanel.ok());
    EXPECT_EQ(withPanel.snapshot().windows.size(), 2u);
    EXPECT_EQ(withPanel.snapshot().focused, std::nullopt);
    EXPECT_TRUE(withPanel.snapshot().focusedUnsupported);
}

TEST_F(FrontWindowBackendTest, MoreThan128WindowsOrARefusedListFailWithTheirLines) {
    // 128 windows are read in full. One more fails the whole read; the list is not cut down to
    // 128.
    for (int n = 0; n < 128; ++n) open();
    const FrontWindowRead full = backend->snapshot();
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.snapshot().windows.size(), 128u);
    open();
    const FrontWindowRead over = backend->snapshot();
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.failure(), FrontWindowReadFailure::unavailable);
    // ax=0 says that the list was read without an error; it is the count of 129 that turns the
    // snapshot down.
    EXPECT_TRUE(logged("snapshot windows-read ax=0 count=129"));

    // The 129 windows are still open, but the windows attribute now answers with an error. There
    // is no list to count, hence count=-1, and the failure is windowsAPIDisabled, not unavailable.
    desktop.overrideAttribute(desktop.accessibility().applicationElement(application->pid()),
                              std::string(ax::attribute::windows), ax::Error::apiDisabled);
    const FrontWindowRead refused = backend->snapshot();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure(), FrontWindowReadFailure::windowsAPIDisabled);
    EXPECT_TRUE(logged("snapshot windows-read ax=-25211 count=-1"));

    // The override is still in place. Without trust the read fails with a line of its own, which
    // also says whether the application has terminated.
    desktop.setTrusted(false);
    EXPECT_FALSE(backend->snapshot().ok());
    EXPECT_TRUE(logged("snapshot unavailable trusted=false terminated=false"));
}

// A minimized document dialog counts as a window the user may bring back.
TEST_F(FrontWindowBackendTest, AMinimizedDocumentDialogIsAdmittedWithinItsLimits) {
    struct Case {
        const char* what;
        std::optional<std::string> document;
        bool modal;
        bool admitted;
    };
    // The limit is in bytes and includes 8192 itself. A document of nothing but whitespace counts
    // as none, and a modal dialog stays out even with a valid document.
    const std::vector<Case> cases{
        {"a document of 8192 bytes", std::string(8192, 'd'), false, true},
        {"one byte longer", std::string(8193, 'd'), false, false},
        {"only blanks", std::string("  \n\t "), false, false},
        {"modal", std::string("/home/user/a.txt"), true, false},
        {"no document", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        // Each case has one dialog, closed again at the end, so a window count of 1 or 0 shows
        // whether it was admitted. Leaving a dialog out is not a failure: the read is still ok().
        const std::uint32_t dialog = open(std::string(ax::subrole::dialog), c.document, c.modal);
        desktop.minimize(dialog);
        const FrontWindowRead read = backend->snapshot();
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read.snapshot().windows.size(), c.admitted ? 1u : 0u) << c.what;
        desktop.closeWindow(dialog);
    }
}

TEST_F(FrontWindowBackendTest, TheInstanceKeyNamesTheProcessAndItsLaunch) {
    const std::string key = applicationInstanceKey(*application);
    EXPECT_TRUE(key.starts_with(std::to_string(application->pid()) + "/")) << key;
    // A launch on a whole second is still written with its ".0", so the text after the slash keeps
    // a fraction.
    EXPECT_EQ(key, std::to_string(application->pid()) + "/1767225600.0") << "the shortest text of the date";
    // Time has to move on before the relaunch. The pid stays the same, so only a different launch
    // date can make the two keys differ.
    scheduler.advance(2.5);
    const auto relaunched = desktop.relaunch(application);
    EXPECT_NE(applicationInstanceKey(*relaunched), key) << "a relaunch under the same pid is another instance";
}

// out stays empty until the wait ends, which lets a test tell "no answer yet" from an answer of
// false.
platform::Task<void> collectAnswer(platform::Task<bool> task, std::optional<bool>& out) {
    out = co_await std::move(task);
}

// The wait asks the window system and reports what it heard and when: an answer as soon
// as it comes, silence or a late answer at the 1.5 s time-out.
TEST_F(FrontWindowBackendTest, WaitingForTheApplicationEndsAtItsAnswerOrTheTimeOut) {
    // delay is the scripted time to the answer in seconds, empty for no answer at all. 2.0 lies
    // beyond the limit of 1.5, so that case ends like silence, with false after 1500 ms.
    const struct {
        const char* name;
        std::optional<double> delay;
        bool answered;
        const char* line;
    } cases[] = {
        {"after 0.4 s", 0.4, true, "waited for app answered=true ms=400"},
        {"at once", 0.0, true, "waited for app answered=true ms=0"},
        {"silent", std::nullopt, false, "waited for app answered=false ms=1500"},
        {"too late", 2.0, false, "waited for app answered=false ms=1500"},
    };
    auto probing = std::make_shared<const FrontWindowServices>(
        FrontWindowServices{context,
                            desktop.accessibility(),
                            desktop.workspace(),
                            desktop.pointer(),
                            responsivenessProbe(desktop.responsiveness()),
                            [this](const ActivationLogMessage& line) { lines.push_back(line.text()); },
                            {}});
    NativeFrontWindowBackend waiting(probing, application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the exact comparison below proves that one wait writes one
        // line.
        lines.clear();
        desktop.responsiveness().script(application->pid(), c.delay);
        std::optional<bool> answer;
        platform::start(scheduler, collectAnswer(waiting.waitUntilResponsive(), answer));
        // Runs what is due without moving the clock. Only the case with delay 0.0 can be answered
        // by now, which is why it is left out of the next check.
        scheduler.runPending();
        if (c.delay != 0.0) {
            EXPECT_FALSE(answer.has_value()) << "nothing is answered inside the call";
        }
        // Advancing by the whole time-out ends each of the cases. The line for 0.4 s still says
        // 400, since the wait reports when the answer came and not how far the clock went.
        scheduler.advance(NativeFrontWindowBackend::probeTimeout);
        EXPECT_EQ(answer, c.answered);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
    // Remembers how often the application has been probed, so that the untrusted wait can be shown
    // to add nothing.
    const int asked = desktop.responsiveness().probes();
    // Without trust nothing is asked: the application is taken as not answering.
    desktop.setTrusted(false);
    std::optional<bool> untrusted;
    platform::start(scheduler, collectAnswer(waiting.waitUntilResponsive(), untrusted));
    scheduler.advance(NativeFrontWindowBackend::probeTimeout);
    EXPECT_EQ(untrusted, false);
    EXPECT_EQ(desktop.responsiveness().probes(), asked);
}

}  // namespace
}  // namespace veskadock
