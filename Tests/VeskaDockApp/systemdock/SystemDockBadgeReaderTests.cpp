/*
 * Tests how SystemDockBadgeReader turns the tiles of a simulated system Dock into badge texts by
 * application path. A read first builds an index of the wanted tiles and then asks each indexed
 * tile for its label. The index is kept between reads until the tiles, the input or an error make
 * it useless. Answers cost virtual time from the same scheduler that serves as the reader's clock,
 * so budgets and time-outs can be checked exactly.
 */
#include "VeskaDock/systemdock/SystemDockBadgeReader.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/systemdock/SystemDockTileList.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using Values = std::map<std::string, std::string>;

// The system Dock of the simulated desktop: a tile list whose reads cost virtual time.
class SystemDockBadgeReaderTest : public ::testing::Test {
protected:
    // Sets up a Dock process with one empty tile list and points the input at it. Tests add their
    // tiles and fill in the wanted paths before the first read.
    SystemDockBadgeReaderTest() {
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundleIdentifier = SystemDockBadgeReader::identifier;
        setup.name = "Dock";
        setup.activationPolicy = platform::ActivationPolicy::prohibited;
        dock = desktop.launch(setup);
        const ax::Element application = desktop.accessibility().applicationElement(dock->pid());
        list = desktop.addElement(application, {.attributes = {{role, std::string(ax::role::list)}}});
        input.pid = dock->pid();
        input.launched = dock->launchDate();
    }

    // A tile counts as an application unless the test names another subrole, because try_emplace
    // leaves a given one alone.
    ax::Element tile(std::map<std::string, ax::Value> attributes) {
        attributes.try_emplace(subrole, std::string(ax::subrole::applicationDockItem));
        return desktop.addElement(list, {.attributes = std::move(attributes)});
    }
    ax::Element app(const std::string& path, const std::string& label) {
        return tile({{url, ax::Url{"file://" + path}}, {status, label}});
    }
    // Counts the logged attribute reads of one name. The space in front keeps a name from matching
    // the tail of a longer one.
    std::size_t calls(const std::string& name) {
        std::size_t count = 0;
        for (const auto& call : desktop.calls().callsTo("Accessibility", "attribute"))
            if (call.argument.ends_with(" " + name)) ++count;
        return count;
    }

    const std::string role{ax::attribute::role};
    const std::string subrole{ax::attribute::subrole};
    const std::string url{ax::attribute::url};
    const std::string title{ax::attribute::title};
    const std::string status{ax::attribute::statusLabel};

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::RunningApplicationPtr dock;
    ax::Element list;
    BadgeReaderInput input;
    // The reader measures its budget on the scheduler's uptime, the clock that simulated answers
    // move forward. It refers to the desktop and the scheduler, so it is declared after both.
    SystemDockBadgeReader reader{desktop.accessibility(), [this] { return scheduler.uptime(); }};
};

TEST_F(SystemDockBadgeReaderTest, TilesAreMatchedByFileURLOrByTitle) {
    app("/apps/mail.desktop", "3");
    tile({{title, std::string("Chat")}, {status, std::string("1")}});
    // A web address names no file, so the title Notes decides which path this tile belongs to.
    tile({{url, ax::Url{"https://example.org/"}}, {title, std::string("Notes")}, {status, std::string("x")}});
    // The trailing slash is dropped before the path is compared with the wanted ones.
    tile({{url, ax::Url{"file:///apps/files.desktop/"}}, {status, std::string("7")}});
    tile({{subrole, std::string("AXFolderDockItem")},
          {url, ax::Url{"file:///apps/stack.desktop"}},
          {status, std::string("9")}});
    // This path is not among the wanted ones. Were its title used instead, the 5 would replace
    // Chat's 1, since later tiles win.
    tile({{url, ax::Url{"file:///apps/unwanted.desktop"}}, {title, std::string("Chat")}, {status, std::string("5")}});
    tile({{url, ax::Url{"file:///apps/quiet.desktop"}}});
    const ax::Element twin = app("/apps/mail.desktop", "4");
    // An unsupported label is an ordinary answer that means no badge: the sample stays complete,
    // and the empty text replaces the 3 of the first mail tile.
    desktop.overrideAttribute(twin, status, ax::Error::attributeUnsupported);
    input.names = {{"Chat", "/apps/chat.desktop"}, {"Notes", "/apps/notes.desktop"}};
    input.paths = {"/apps/mail.desktop",  "/apps/chat.desktop",  "/apps/notes.desktop",
                   "/apps/files.desktop", "/apps/stack.desktop", "/apps/quiet.desktop"};
    const BadgeSnapshot sample = reader.read(input);
    EXPECT_TRUE(sample.complete);
    EXPECT_EQ(sample.values, (Values{{"/apps/chat.desktop", "1"},
                                     {"/apps/files.desktop", "7"},
                                     {"/apps/mail.desktop", ""},
                                     {"/apps/notes.desktop", "x"},
                                     {"/apps/quiet.desktop", ""}}))
        << "a title stands in for a missing or non-file URL; a file URL that is not wanted is not looked up by "
           "title; only application tiles count; a later tile of the same application wins; a tile without a "
           "label reads empty";
}

TEST_F(SystemDockBadgeReaderTest, TheIndexIsReusedWhileTheTilesAndTheInputStay) {
    app("/apps/mail.desktop", "3");
    input.paths = {"/apps/mail.desktop", "/apps/chat.desktop"};
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/mail.desktop", "3"}}));
    // Both counts are taken after the index exists, so any growth in subrole reads from here on
    // means indexing.
    const std::size_t subroles = calls(subrole);
    const std::size_t labels = calls(status);
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/mail.desktop", "3"}}));
    EXPECT_EQ(calls(subrole), subroles) << "steady state: no tile is indexed again";
    EXPECT_EQ(calls(status), labels + 1) << "one label read per tracked tile";

    app("/apps/chat.desktop", "2");
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/chat.desktop", "2"}, {"/apps/mail.desktop", "3"}}))
        << "a tile added to the list is indexed";
    EXPECT_GT(calls(subrole), subroles);

    // The tiles are the same as before. Only the wanted paths differ, and an old index would still
    // report mail.
    input.paths = {"/apps/chat.desktop"};
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/chat.desktop", "2"}})) << "a new input, a new index";
}

TEST_F(SystemDockBadgeReaderTest, AnIndexThatNoLongerAnswersIsRebuilt) {
    const ax::Element mail = app("/apps/mail.desktop", "3");
    input.paths = {"/apps/mail.desktop"};
    ASSERT_TRUE(reader.read(input).complete);
    // Unlike an unsupported attribute, this error makes the whole sample incomplete and drops the
    // index. The next read builds a new one and succeeds, so the scripted failure applies once.
    desktop.scriptFailure({.element = mail, .call = "attribute", .name = status, .error = ax::Error::cannotComplete});
    const BadgeSnapshot failed = reader.read(input);
    EXPECT_FALSE(failed.complete);
    EXPECT_FALSE(reader.hasIndex()) << "an unexpected label error forgets the index";
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/mail.desktop", "3"}}));

    // The list has one tile before and after, so a check of the length alone would miss the
    // exchange.
    desktop.removeElement(mail);
    app("/apps/mail.desktop", "8");
    EXPECT_EQ(reader.read(input).values, (Values{{"/apps/mail.desktop", "8"}}))
        << "a tile list whose tiles were replaced is indexed again";
}

TEST_F(SystemDockBadgeReaderTest, MissingOrOversizedListsGiveEmptyIncompleteSamples) {
    input.paths = {"/apps/mail.desktop"};
    // The limit is 300 tiles, and 301 is the first count that is refused. The answer equals a
    // default snapshot, which is empty and incomplete.
    for (int i = 0; i < 301; ++i) tile({{title, std::string("Tile")}});
    EXPECT_EQ(reader.read(input), BadgeSnapshot{}) << "more than 300 tiles are not read";
    EXPECT_FALSE(reader.hasIndex());

    desktop.quit(dock);
    input.pid = dock->pid();
    EXPECT_EQ(reader.read(input), BadgeSnapshot{}) << "no tile list";
}

TEST_F(SystemDockBadgeReaderTest, OneReadSpendsAboutAQuarterSecond) {
    std::vector<ax::Element> tiles;
    for (int i = 0; i < 40; ++i) {
        const std::string path = "/apps/app" + std::to_string(i) + ".desktop";
        tiles.push_back(app(path, std::to_string(i)));
        input.paths.insert(path);
    }
    // Builds the index while answers are free, so that the slow reads below spend their budget on
    // labels alone.
    ASSERT_TRUE(reader.read(input).complete) << "answers that take no time";

    desktop.setResponseTime(dock->pid(), status, 0.01);
    const double began = scheduler.uptime();
    const BadgeSnapshot partial = reader.read(input);
    EXPECT_FALSE(partial.complete);
    // At 0.01 s a label, 25 labels use up the 0.25 s budget, and the other 15 tiles are left out
    // of this sample.
    EXPECT_EQ(partial.values.size(), 25u) << "the budget is checked before every label";
    EXPECT_NEAR(scheduler.uptime() - began, SystemDockBadgeReader::readBudget, 1e-9);
    EXPECT_TRUE(reader.hasIndex()) << "a label read cut short keeps the index";

    desktop.setResponseTime(dock->pid(), status, 0.5);
    const double slow = scheduler.uptime();
    EXPECT_FALSE(reader.read(input).complete);
    // The budget is checked before a label and not during it, so the last tile may start just
    // inside the budget and run over by one time-out.
    EXPECT_LE(scheduler.uptime() - slow, SystemDockBadgeReader::readBudget + SystemDockTileList::tileTimeout)
        << "a Dock that does not answer costs every tile its own time-out, within the budget";
}

TEST_F(SystemDockBadgeReaderTest, ALongTileListIsIndexedOverSeveralReads) {
    for (int i = 0; i < 60; ++i) {
        const std::string path = "/apps/app" + std::to_string(i) + ".desktop";
        app(path, "1");
        input.paths.insert(path);
    }
    // Two reads per tile while indexing: 60 tiles take 0.6 s, more than one read's budget.
    desktop.setResponseTime(dock->pid(), subrole, 0.005);
    desktop.setResponseTime(dock->pid(), url, 0.005);
    const double began = scheduler.uptime();
    EXPECT_EQ(reader.read(input), BadgeSnapshot{}) << "indexing cut short: no values yet";
    // The overrun is at most one answer of 0.005 s. The tiny addition absorbs rounding in the
    // summed times.
    EXPECT_LE(scheduler.uptime() - began, SystemDockBadgeReader::readBudget + 0.005 + 1e-9);
    EXPECT_GT(reader.pendingIndexPosition(), 0u);
    BadgeSnapshot sample;
    // Indexing needs 0.6 s in all and a read covers about 0.25 s, so roughly three reads finish
    // it. The bound of four more ends the loop if no progress is made.
    for (int read = 0; read < 4 && !sample.complete; ++read) sample = reader.read(input);
    EXPECT_TRUE(sample.complete) << "each read goes on where the last one stopped";
    EXPECT_EQ(sample.values.size(), 60u);
}

TEST_F(SystemDockBadgeReaderTest, ShortTimeOutsPerElement) {
    app("/apps/mail.desktop", "3");
    input.paths = {"/apps/mail.desktop"};
    // At 0.015 s an answer comes within the 0.02 s allowed for finding the list, but too late for
    // the 0.01 s allowed to a tile. The tile is then passed over without making the sample
    // incomplete.
    desktop.setResponseTime(dock->pid(), 0.015);
    const BadgeSnapshot sample = reader.read(input);
    EXPECT_TRUE(sample.complete) << "the list is found within 0.02 s";
    EXPECT_TRUE(sample.values.empty()) << "but a tile gives up after 0.01 s, and a tile that does not tell its "
                                          "kind is no application";
    ASSERT_TRUE(SystemDockTileList::list(desktop.accessibility(), dock->pid()));
    // The children still arrive within their 0.04 s, but the role of each child is now too late,
    // so no list is recognised.
    desktop.setResponseTime(dock->pid(), 0.03);
    EXPECT_FALSE(SystemDockTileList::list(desktop.accessibility(), dock->pid()))
        << "the Dock's children within 0.04 s, each child's role within 0.02 s";
}

TEST_F(SystemDockBadgeReaderTest, TheFirstTileFrame) {
    using SystemDockTileList::firstAppFrame;
    EXPECT_EQ(firstAppFrame(desktop.accessibility(), dock->pid()), std::nullopt) << "no tile";
    const ax::Element first = tile({{std::string(ax::attribute::position), ax::Point{900, 1030}},
                                    {std::string(ax::attribute::size), ax::Size{0, 48}}});
    // This second tile has a usable frame, yet it must not stand in for the first one.
    tile({{std::string(ax::attribute::position), ax::Point{960, 1030}},
          {std::string(ax::attribute::size), ax::Size{48, 48}}});
    EXPECT_EQ(firstAppFrame(desktop.accessibility(), dock->pid()), std::nullopt) << "a first tile of no width";
    desktop.overrideAttribute(first, std::string(ax::attribute::size), ax::Value{ax::Size{50, 48}});
    EXPECT_EQ(firstAppFrame(desktop.accessibility(), dock->pid()), (zavorovu::Rect{900, 1030, 50, 48}));

    // The list must be among the first twelve children of the Dock.
    platform::sim::Desktop other(scheduler);
    const auto process = other.launch({});
    const ax::Element application = other.accessibility().applicationElement(process->pid());
    // Twelve groups come first, which makes the list the thirteenth child, just past the search
    // limit.
    for (int i = 0; i < 12; ++i) other.addElement(application, {.attributes = {{role, std::string("AXGroup")}}});
    other.addElement(application, {.attributes = {{role, std::string(ax::role::list)}}});
    EXPECT_EQ(SystemDockTileList::list(other.accessibility(), process->pid()), std::nullopt);
}

}  // namespace
}  // namespace veskadock
