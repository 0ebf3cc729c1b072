#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DockStoreTestSupport.h"
#include "TestImages.h"
#include "VeskaDock/store/ScriptedHttpClient.h"
#include "VeskaDock/store/SiteIconRefresh.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using Client = ScriptedHttpClient;

const std::string fetchedFor(zavorovu::ItemOptionKeys::faviconTarget);

std::string site(int index) { return "https://site" + std::to_string(index) + ".example/page?q=1#top"; }
std::string favicon(int index) { return "https://site" + std::to_string(index) + ".example/favicon.ico"; }

template <class... Steps>
std::vector<Client::Step> script(Steps... steps) {
    std::vector<Client::Step> result;
    (result.emplace_back(std::move(steps)), ...);
    return result;
}

// The icon after `seconds`, with status 200.
std::vector<Client::Step> slowly(double seconds, const std::string& url, const std::string& body) {
    std::vector<Client::Step> steps = script(Client::Wait{seconds});
    for (Client::Step& step : Client::ok(url, body)) steps.push_back(std::move(step));
    return steps;
}

class SiteIconRefreshTest : public DockStoreTest {
protected:
    void SetUp() override {
        AppConfig config = settledConfig(2);
        writeSettled(config);
        store = makeStore();
    }

    // Link items appended to the first Dock (`first` of them) and the second (the rest).
    std::vector<zavorovu::Uuid> addLinks(int count, int first) {
        std::vector<zavorovu::Uuid> ids;
        store->mutate([&](AppConfig& config) {
            for (int index = 1; index <= count; ++index) {
                DockItem item(ItemKind::link, "Site", site(index), config.itemsMode, uuids);
                ids.push_back(item.id);
                config.docks[index <= first ? 0 : 1].items.push_back(item);
            }
        });
        return ids;
    }

    void startService() {
        service = std::make_shared<SiteIconRefresh>(
            *store, scheduler, [this] { return clock.date; },
            [this](std::string url) { return DockStore::downloadImage(scheduler, client, std::move(url)); });
        store->setFaviconRefresh(service);
        service->reconcile(store->config());
    }

    const DockItem& item(const zavorovu::Uuid& id) const {
        for (const auto& dock : store->config().docks)
            for (const auto& entry : dock.items)
                if (entry.id == id) return entry;
        throw std::runtime_error("no such item");
    }

    std::vector<std::string> requested() const {
        std::vector<std::string> urls;
        for (const auto& record : client.requests()) urls.push_back(record->url);
        return urls;
    }

    void changeTarget(const zavorovu::Uuid& id, const std::string& target) {
        store->mutate([&](AppConfig& config) {
            for (auto& dock : config.docks)
                for (auto& entry : dock.items)
                    if (entry.id == id) entry.target = target;
        });
    }

    const std::string png = encodedImage(16, 16);
    std::unique_ptr<DockStore> store;
    Client client{scheduler};
    std::shared_ptr<SiteIconRefresh> service;
};

TEST(SiteIconAddress, IsHttpsOnTheLinksHostAndPort) {
    zavorovu::SequentialUuidGenerator uuids;
    const struct {
        ItemKind kind;
        std::string target;
        std::optional<std::string> address;
    } cases[] = {
        {ItemKind::link, "http://example.com:8080/path?query#fragment", "https://example.com:8080/favicon.ico"},
        {ItemKind::link, "HTTPS://Example.com/deep/page", "https://example.com/favicon.ico"},
        {ItemKind::link, "https://example.com", "https://example.com/favicon.ico"},
        {ItemKind::link, "ftp://example.com/file", std::nullopt},
        {ItemKind::link, "example.com/page", std::nullopt},
        {ItemKind::link, "https://", std::nullopt},
        {ItemKind::link, "https://user:secret@example.com/", std::nullopt},
        {ItemKind::link, "https://user@example.com/", std::nullopt},
        {ItemKind::file, "https://example.com/", std::nullopt},
    };
    for (const auto& entry : cases) {
        DockItem item(entry.kind, "Item", entry.target, zavorovu::ItemsMode::separate, uuids);
        EXPECT_EQ(SiteIconRefresh::source(item), entry.address) << entry.target;
    }
}

// Three at a time in configuration order; each icon is written at once under the
// extension of its own format, and the history gets no step for it.
TEST_F(SiteIconRefreshTest, FiveLinksDownloadThreeAtATimeAndEachIconIsSavedAtOnce) {
    const std::vector<zavorovu::Uuid> ids = addLinks(5, 2);
    const std::size_t undoSteps = store->undoStack().size();
    store->flush();
    for (int index = 1; index <= 5; ++index) client.respond(favicon(index), slowly(5, favicon(index), png));
    startService();
    scheduler.advance(1);
    EXPECT_EQ(requested(), (std::vector<std::string>{favicon(1), favicon(2), favicon(3)}));

    scheduler.advance(5);
    EXPECT_EQ(requested().size(), 5u) << "the fourth and fifth start as the first three end";
    EXPECT_EQ(client.requests()[3]->url, favicon(4));
    scheduler.advance(10);

    const AppConfig saved = decoded(read("config.json"));
    for (int index = 0; index < 5; ++index) {
        const DockItem& link = item(ids[static_cast<std::size_t>(index)]);
        EXPECT_TRUE(link.icon.ends_with(".png")) << link.icon;
        EXPECT_EQ(read(link.icon.substr(directory.size() + 1)), png);
        EXPECT_EQ(link.options.at(fetchedFor), link.target);
    }
    EXPECT_EQ(saved, store->config()) << "written at once";
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(store->undoStack().size(), undoSteps);
    EXPECT_EQ(names("Icons").size(), 5u);

    // Up to date: a later change fetches nothing again.
    store->mutate([](AppConfig& config) { config.docks.front().name = "Renamed"; });
    scheduler.advance(30);
    EXPECT_EQ(requested().size(), 5u);
}

TEST_F(SiteIconRefreshTest, AFailedAddressIsHeldOffForTenMinutes) {
    const std::vector<zavorovu::Uuid> ids = addLinks(1, 1);
    client.respond(favicon(1), script(Client::Head{{404, favicon(1), std::nullopt}}, Client::Finish{}));
    startService();
    scheduler.advance(1);
    ASSERT_EQ(requested().size(), 1u);
    EXPECT_TRUE(item(ids[0]).icon.empty());
    EXPECT_EQ(service->failedCount(), 1u);

    client.respond(favicon(1), Client::ok(favicon(1), png));
    clock.date += 599;
    store->mutate([](AppConfig& config) { config.docks.front().name = "Soon"; });
    scheduler.advance(1);
    EXPECT_EQ(requested().size(), 1u) << "599 s after the failure";

    clock.date += 1;
    store->mutate([](AppConfig& config) { config.docks.front().name = "Later"; });
    scheduler.advance(1);
    EXPECT_EQ(requested().size(), 2u) << "600 s after the failure";
    EXPECT_FALSE(item(ids[0]).icon.empty());
    EXPECT_EQ(service->failedCount(), 0u);
}

TEST_F(SiteIconRefreshTest, OnlyPicturesWithinTheLimitsBecomeIcons) {
    const struct {
        const char* name;
        std::string body;
        bool kept;
    } cases[] = {
        {"4000 by 4000", encodedImage(4000, 4000), true},
        {"4001 by 4000", encodedImage(4001, 4000), false},
        {"no picture", "<html>not found</html>", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        clock.date += 1000;
        const zavorovu::Uuid id = addLinks(1, 1).front();
        client.respond(favicon(1), Client::ok(favicon(1), entry.body));
        startService();
        scheduler.advance(1);
        EXPECT_EQ(item(id).icon.empty(), !entry.kept);
        EXPECT_EQ(service->failedCount(), entry.kept ? 0u : 1u);
        store->mutate(
            [&](AppConfig& config) { std::erase_if(config.docks[0].items, [&](auto& i) { return i.id == id; }); });
    }
    EXPECT_EQ(names("Icons").size(), 1u) << "a refused picture writes no file";
}

// The cancelled download keeps its slot and its late bytes are never applied; the new
// address is fetched once it has ended, and the icon it replaces goes.
TEST_F(SiteIconRefreshTest, ANewAddressSupersedesTheRunningDownloadAndItsIcon) {
    const zavorovu::Uuid id = addLinks(1, 1).front();
    client.respond(favicon(1), Client::ok(favicon(1), png));
    startService();
    scheduler.advance(1);
    const std::string first = item(id).icon;
    ASSERT_FALSE(first.empty());

    const std::string other = encodedImage(24, 24);
    client.respond(favicon(2), slowly(5, favicon(2), other));
    client.respond(favicon(3), Client::ok(favicon(3), encodedImage(32, 32, "bmp")));
    changeTarget(id, site(2));
    scheduler.advance(1);
    ASSERT_EQ(requested().size(), 2u);
    changeTarget(id, site(3));
    EXPECT_EQ(service->runningCount(), 1u) << "the cancelled task still holds the key";
    scheduler.advance(10);

    EXPECT_EQ(requested(), (std::vector<std::string>{favicon(1), favicon(2), favicon(3)}));
    EXPECT_TRUE(client.requests()[1]->stopped);
    const DockItem& link = item(id);
    EXPECT_EQ(link.options.at(fetchedFor), site(3));
    EXPECT_TRUE(link.icon.ends_with(".bmp")) << link.icon;
    EXPECT_TRUE(exists(first.substr(directory.size() + 1))) << "undo still shows the first icon";

    store->flush();
    store = makeStore();
    store->sweepIcons();
    EXPECT_EQ(names("Icons").size(), 1u) << "with the history gone, so is the superseded icon";
    EXPECT_FALSE(exists(first.substr(directory.size() + 1)));
}

// An icon fetched for an address the item no longer has, and that no history shows,
// goes as soon as the icon of the new address is in.
TEST_F(SiteIconRefreshTest, AStaleFetchedIconGoesWhenItsSuccessorIsIn) {
    const std::string stale = path("Icons/00000000-0000-4000-8000-0000000000B1.png");
    write("Icons/00000000-0000-4000-8000-0000000000B1.png", png);
    AppConfig config = settledConfig(1);
    DockItem link(ItemKind::link, "Site", site(1), config.itemsMode, uuids);
    link.icon = stale;
    link.options[fetchedFor] = site(7);
    config.docks[0].items.push_back(link);
    writeSettled(config.validated());
    store = makeStore();
    client.respond(favicon(1), Client::ok(favicon(1), png));
    startService();
    scheduler.advance(1);
    EXPECT_NE(item(link.id).icon, stale);
    EXPECT_EQ(names("Icons").size(), 1u);
    EXPECT_FALSE(exists("Icons/00000000-0000-4000-8000-0000000000B1.png"));
}

// The fetched icon is no step of its own: undo goes back before it, keeping the file
// that the redo step still shows, and the item is fetched for again.
TEST_F(SiteIconRefreshTest, UndoingAnEarlierEditLeavesTheFetchedIconOut) {
    const zavorovu::Uuid id = addLinks(1, 1).front();
    client.respond(favicon(1), slowly(2, favicon(1), png));
    startService();
    store->mutate([](AppConfig& config) { config.docks.front().name = "Edited"; });
    scheduler.advance(5);
    const std::string fetched = item(id).icon;
    ASSERT_FALSE(fetched.empty());

    store->undo();
    EXPECT_EQ(store->config().docks.front().name, "Dock 1");
    scheduler.advance(5);
    EXPECT_EQ(requested().size(), 2u) << "the undone configuration lacks the icon again";
    EXPECT_FALSE(item(id).icon.empty());
    EXPECT_TRUE(exists(fetched.substr(directory.size() + 1))) << "the redo step shows it";
}

TEST_F(SiteIconRefreshTest, AFailedWriteOfTheConfigurationTakesTheNewIconAway) {
    const zavorovu::Uuid id = addLinks(1, 1).front();
    store->flush();
    const std::string before = read("config.json");
    client.respond(favicon(1), Client::ok(favicon(1), png));
    startService();
    failNext(zavorovu::FileSystemCall::renameReplacing);
    scheduler.advance(1);
    EXPECT_TRUE(item(id).icon.empty());
    EXPECT_EQ(read("config.json"), before);
    EXPECT_TRUE(names("Icons").empty());
    EXPECT_EQ(service->failedCount(), 1u);
}

TEST_F(SiteIconRefreshTest, AfterShutdownACompletingDownloadChangesNothing) {
    const zavorovu::Uuid id = addLinks(1, 1).front();
    client.respond(favicon(1), slowly(2, favicon(1), png));
    startService();
    scheduler.advance(1);
    service->shutdown();
    scheduler.advance(5);
    EXPECT_TRUE(item(id).icon.empty());
    EXPECT_TRUE(client.requests()[0]->stopped);
    EXPECT_EQ(service->runningCount(), 0u);
}

TEST_F(SiteIconRefreshTest, AFetchedIconWhoseFileIsGoneIsFetchedAgain) {
    const zavorovu::Uuid id = addLinks(1, 1).front();
    client.respond(favicon(1), Client::ok(favicon(1), png));
    startService();
    scheduler.advance(1);
    const std::string first = item(id).icon;
    std::filesystem::remove(first);
    store->mutate([](AppConfig& config) { config.docks.front().name = "Renamed"; });
    scheduler.advance(1);
    EXPECT_EQ(requested().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(item(id).icon));
}

// At launch "Icons" keeps what the configuration shows, a custom icon a backup shows
// and what the application did not name itself; the rest goes.
TEST_F(SiteIconRefreshTest, TheLaunchSweepKeepsOnlyWhatIsShown) {
    const std::string shown = path("Icons/00000000-0000-4000-8000-0000000000A1.png");
    const std::string backedUp = path("Icons/00000000-0000-4000-8000-0000000000A2.png");
    for (const std::string name :
         {"00000000-0000-4000-8000-0000000000A1.png", "00000000-0000-4000-8000-0000000000A2.png",
          "00000000-0000-4000-8000-0000000000A3.ico",
          ".00000000-0000-4000-8000-0000000000A4.png.00000000-0000-4000-8000-0000000000A5.tmp", "mine.png"})
        write("Icons/" + name, png);
    const zavorovu::Uuid id = addLinks(1, 1).front();
    store->editItem(store->config().docks[0].id, id, [&](DockItem& link) { link.icon = backedUp; });
    clock.date += oneDay;
    store->editItem(store->config().docks[0].id, id, [&](DockItem& link) { link.icon = shown; });
    store->flush();
    ASSERT_FALSE(store->file().backups().records(clock.calendar()).empty());

    store = makeStore();
    store->sweepIcons();
    EXPECT_EQ(names("Icons"), (std::vector<std::string>{"00000000-0000-4000-8000-0000000000A1.png",
                                                        "00000000-0000-4000-8000-0000000000A2.png", "mine.png"}));
    EXPECT_EQ(store->icons().size(), 3u);
}

}  // namespace
}  // namespace veskadock::test
