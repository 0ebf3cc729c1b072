/*
 * Checks how wharfline URLs are parsed, queued, picked out of launch arguments and carried out on
 * a store with three Docks. The grammar, queue and argument tests need no store. The fixture tests
 * write a configuration first, make a store after it and send URLs through open(), then read the
 * store's visibility state along with the counters and log lines filled by the callbacks. The two
 * larger tests run from tables, and the one on the store puts back the shared state before each
 * row.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/shell/AutomationBridge.h"
#include "VeskaDock/shell/URLCommands.h"

namespace veskadock::test {
namespace {

using zavorovu::Uuid;
using Refusal = URLGrammar::Refusal;

// Changes the bytes A to Z alone, whatever the locale, so UTF-8 text passes through intact. The
// Dock table uses it to spell a UUID in the wrong case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(URLGrammar, SplitsHostAndTheFirstDockItem) {
    // Each row fills exactly one of command and refusal. Both are compared, so a parse that set
    // the two at once would fail.
    struct Case {
        std::string url;
        std::optional<URLCommand> command;
        std::optional<Refusal> refusal;
    };
    const std::string longValue(URLGrammar::maximumLength, 'x');
    // The host keeps its spelling while the scheme matches in either case. The first item named
    // exactly "dock" decides, even without a value: "dock&dock=B" gives no Dock rather than B. An
    // empty value stays distinct from a missing one. Percent escapes are decoded and the fragment
    // is dropped, so "%E5%B7%A5%E4%BD%9C%20A#top" gives "工作 A", but a plus sign stays a plus sign.
    // Raw spaces, control characters and bytes outside ASCII are malformed.
    const Case cases[] = {
        {"wharfline://show", URLCommand{"show", std::nullopt}, std::nullopt},
        {"wharfline://show/", URLCommand{"show", std::nullopt}, std::nullopt},
        {"wharfline://SHOW", URLCommand{"SHOW", std::nullopt}, std::nullopt},
        {"WharfLine://hide", URLCommand{"hide", std::nullopt}, std::nullopt},
        {"wharfline://hide?dock=Work", URLCommand{"hide", "Work"}, std::nullopt},
        {"wharfline://hide?dock=", URLCommand{"hide", ""}, std::nullopt},
        {"wharfline://hide?dock", URLCommand{"hide", std::nullopt}, std::nullopt},
        {"wharfline://hide?Dock=Work", URLCommand{"hide", std::nullopt}, std::nullopt},
        {"wharfline://hide?x=1&dock=A&dock=B", URLCommand{"hide", "A"}, std::nullopt},
        {"wharfline://hide?dock&dock=B", URLCommand{"hide", std::nullopt}, std::nullopt},
        {"wharfline://toggle?dock=%E5%B7%A5%E4%BD%9C%20A#top", URLCommand{"toggle", "工作 A"}, std::nullopt},
        {"wharfline://hide?dock=a+b", URLCommand{"hide", "a+b"}, std::nullopt},
        {"wharfline://", URLCommand{"", std::nullopt}, std::nullopt},
        {"wharfline:?dock=A", std::nullopt, Refusal::malformed},
        {"wharfline:show", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=%ZZ", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=%4", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=a b", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=\n", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=\xe5\xb7\xa5", std::nullopt, Refusal::malformed},
        {"wharfline://hide?dock=" + longValue, std::nullopt, Refusal::tooLong},
        {"wharflin://show", std::nullopt, Refusal::otherScheme},
        {"wharfline-x://show", std::nullopt, Refusal::otherScheme},
        {"other://show", std::nullopt, Refusal::otherScheme},
        {"", std::nullopt, Refusal::otherScheme},
    };
    for (const Case& c : cases) {
        // Cut short because the row with the long value would otherwise flood the failure message.
        SCOPED_TRACE(c.url.substr(0, 60));
        const URLGrammar::Parsed parsed = URLGrammar::parse(c.url, "wharfline");
        EXPECT_EQ(parsed.command, c.command);
        EXPECT_EQ(parsed.refusal, c.refusal);
    }
    // The longest URL that is still read.
    const std::string longest = "wharfline://hide?dock=";
    // The limit is inclusive and counts the whole URL: the prefix takes 22 bytes and the x's fill
    // the rest up to maximumLength.
    EXPECT_TRUE(
        URLGrammar::parse(longest + std::string(URLGrammar::maximumLength - longest.size(), 'x'), "wharfline").command);
}

TEST(URLGrammar, TheSchemeComparesWithoutCase) {
    EXPECT_TRUE(URLGrammar::hasScheme("Wharfline://show", "wharfline"));
    EXPECT_TRUE(URLGrammar::hasScheme("wharfline://show", "WharfLine"));
    // A bare scheme name is not enough without its colon, a longer name that merely begins with
    // the scheme does not match, and an empty scheme matches nothing, even a URL that starts with
    // "://".
    EXPECT_FALSE(URLGrammar::hasScheme("wharfline", "wharfline"));
    EXPECT_FALSE(URLGrammar::hasScheme("wharflinex://show", "wharfline"));
    EXPECT_FALSE(URLGrammar::hasScheme("://show", ""));
}

TEST(URLQueue, KeepsTheFirstFour) {
    URLQueue queue;
    // Offers 0 to 3 return true; 4 and 5 are turned away and do not push out older ones. Taking
    // empties the queue, which makes room for the offer at the end.
    for (int index = 0; index < 6; ++index) EXPECT_EQ(queue.offer("wharfline://" + std::to_string(index)), index < 4);
    EXPECT_EQ(queue.take(),
              (std::vector<std::string>{"wharfline://0", "wharfline://1", "wharfline://2", "wharfline://3"}));
    EXPECT_TRUE(queue.waiting().empty());
    EXPECT_TRUE(queue.offer("wharfline://4"));
}

TEST(URLCommands, LaunchArgumentsHandOverURLsNeverOptions) {
    // The first element is skipped although it looks like a URL. What remains is kept by scheme
    // alone, in order and with its own spelling, so "/tmp/d" after an option drops out too.
    EXPECT_EQ(URLCommands::arguments({"wharfline://show", "--background-launch", "Wharfline://hide", "-x", "--data-dir",
                                      "/tmp/d", "other://x", "wharfline://toggle?dock=A"},
                                     "wharfline"),
              (std::vector<std::string>{"Wharfline://hide", "wharfline://toggle?dock=A"}))
        << "the program name is no argument";
}

class URLCommandsTest : public DockStoreTest {
protected:
    void SetUp() override {
        auto config = settledConfig(3);
        config.docks[0].name = "Work";
        // The id contains letters on purpose: lower() must yield a different text for the lower
        // case row to prove anything.
        config.docks[0].id = *Uuid::parse("0E7A4B12-3C5D-4E6F-8A9B-0C1D2E3F4A5B");
        // A Dock named like another Dock's UUID: the first in order wins.
        config.docks[1].name = config.docks[2].id.text();
        writeSettled(config);
        store = makeStore();
        // The ids are read back from the store, so the expectations name the Docks it really
        // holds.
        work = store->config().docks[0].id;
        second = store->config().docks[1].id;
        third = store->config().docks[2].id;
        bridge.connect(store.get(), {[this] { ++reconciles; }, [this] { ++automationPasses; }});
    }

    void open(const std::vector<std::string>& urls) {
        // The callbacks only count or record. Passes asked for by the URL commands land in passes,
        // apart from those of the bridge, which go to automationPasses.
        URLCommands::open(urls, "wharfline",
                          URLCommands::Targets{*store, bridge, [this] { ++passes; }, [this] { ++managers; },
                                               [this](const std::string& line) { logged.push_back(line); }});
    }

    std::unique_ptr<DockStore> store;
    zavorovu::SequentialUuidGenerator revisions{500};
    // Members are built in this order and destroyed in reverse: revisions exists before the bridge
    // is given it, and the bridge goes before the store it was connected to.
    AutomationBridge bridge{revisions};
    Uuid work, second, third;
    int reconciles = 0;
    int automationPasses = 0;
    int passes = 0;
    int managers = 0;
    std::vector<std::string> logged;
};

TEST_F(URLCommandsTest, TheTableOfHostsAndDocks) {
    struct Case {
        std::string name;
        std::vector<std::string> urls;
        bool globallyHidden;
        std::optional<DockVisibilitySource> globalSource;
        std::set<Uuid> hidden;
        int passes;
        int managers;
    };
    const Case cases[] = {
        {"hide all", {"wharfline://hide"}, true, DockVisibilitySource::url, {}, 0, 0},
        {"hide, then show all", {"wharfline://hide", "wharfline://show"}, false, std::nullopt, {}, 0, 0},
        {"toggle all hides and passes", {"wharfline://toggle"}, true, DockVisibilitySource::url, {}, 1, 0},
        {"toggle twice shows again", {"wharfline://toggle", "wharfline://toggle"}, false, std::nullopt, {}, 2, 0},
        {"hosts compare exactly", {"wharfline://SHOW", "wharfline://Hide"}, false, std::nullopt, {}, 0, 0},
        {"a Dock by name", {"wharfline://hide?dock=Work"}, false, std::nullopt, {work}, 1, 0},
        {"a name that is another Dock's UUID: the earlier Dock",
         {"wharfline://hide?dock=" + third.text()},
         false,
         std::nullopt,
         {second},
         1,
         0},
        {"a UUID in lower case is no id",
         {"wharfline://hide?dock=" + lower(work.text())},
         false,
         std::nullopt,
         {},
         0,
         0},
        {"a Dock by UUID", {"wharfline://toggle?dock=" + work.text()}, false, std::nullopt, {work}, 1, 0},
        {"an empty value names no Dock and is no fallback", {"wharfline://hide?dock="}, false, std::nullopt, {}, 0, 0},
        {"a missing value means all Docks", {"wharfline://hide?dock"}, true, DockVisibilitySource::url, {}, 0, 0},
        {"an unknown Dock does nothing", {"wharfline://hide?dock=Gone"}, false, std::nullopt, {}, 0, 0},
        {"manager opens the settings", {"wharfline://manager"}, false, std::nullopt, {}, 0, 1},
        {"manager with a Dock only passes", {"wharfline://manager?dock=Work"}, false, std::nullopt, {}, 1, 0},
        {"another host with a Dock only passes", {"wharfline://open?dock=Work"}, false, std::nullopt, {}, 1, 0},
        {"another host without one does nothing", {"wharfline://open", "wharfline://"}, false, std::nullopt, {}, 0, 0},
        {"a malformed Dock value is no fallback to all", {"wharfline://hide?dock=%ZZ"}, false, std::nullopt, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one store, so a Dock or global hide left by the row before would leak into
        // this one. Within a row the URLs do build on each other: two toggles end up shown with
        // two passes.
        store->showAllDocks();
        store->setHiddenDocks({});
        passes = 0;
        managers = 0;
        open(c.urls);
        EXPECT_EQ(store->globallyHidden(), c.globallyHidden);
        EXPECT_EQ(store->globalHiddenSource(), c.globalSource);
        EXPECT_EQ(store->hiddenDocks(), c.hidden);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(managers, c.managers);
    }
}

TEST_F(URLCommandsTest, ToggleShowsAllWhileADockIsHiddenByAnOverlappingWindow) {
    // Nothing is hidden globally here, yet one Dock is out of sight, so toggle reveals instead of
    // hiding.
    store->setWindowOverlapHiddenDocks({work});
    open({"wharfline://toggle"});
    EXPECT_FALSE(store->globallyHidden());
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(store->overlapRevealRequests().size(), 3u) << "every enabled Dock is asked to show over windows";
}

TEST_F(URLCommandsTest, RefusalsAreLoggedAndChangeNothing) {
    open({"wharfline://hide?dock=%ZZ", "wharfline://hide?dock=" + std::string(URLGrammar::maximumLength, 'x'),
          "other://hide"});
    EXPECT_FALSE(store->globallyHidden());
    // Two lines for three URLs: one of another scheme is passed over without a log entry.
    EXPECT_EQ(logged,
              (std::vector<std::string>{"URL refused: not a well-formed URL", "URL refused: longer than 2048 bytes"}));
}

}  // namespace
}  // namespace veskadock::test
