/*
 * Builds a store over a simulated desktop and wires the drop handling to it, so a test can play a
 * drop and look at the state between its steps. Zones and tickets both lead into the same drops
 * object, which posts work to the scheduler and the file queue. Neither runs by itself: a test
 * advances the scheduler and drains the queue, by hand or through settle(). The zones and the
 * admissions share one catalog, and the fixture's modifiers and Trash refusals are read when a
 * drop asks for them.
 */
#pragma once

// The drops of a Dock's bar on the simulated desktop, with their file queue and catalog.

#include "VeskaDock/bar/StoreDockDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimApplicationBus.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/bar/BarDropWiring.h"
#include "VeskaDock/bar/DockBarRules.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/bar/DockDropReads.h"
#include "VeskaDock/drops/DockFolderDrop.h"
#include "VeskaDock/drops/DockFolderDropSession.h"
#include "VeskaDock/shell/ApplicationExitGate.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/windows/WindowCreationDesktop.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/bar/FakeDropCatalog.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {

using platform::Modifier;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::ItemsMode;

// Drops on the Docks of a started store over the simulated desktop: "Dock 1" holds an
// installed application and a spacer, "Dock 2" nothing.
class StoreDockDropsTest : public DockStoreTest {
protected:
    void SetUp() override {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
        application = path("viewer.desktop");
        program("viewer");
        // Exec names the program made just above; %F is the desktop-entry field for a list of
        // files.
        write("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + path("viewer") + " %F\n");
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundlePath = application;
        setup.name = "Viewer";
        desktop.install(setup);
        zavorovu::AppConfig config = settledConfig();
        config.docks[0].items = {DockItem(ItemKind::app, "Viewer", application, ItemsMode::separate, uuids),
                                 DockItem(ItemKind::spacer, std::nullopt, "", ItemsMode::separate, uuids)};
        // Written before makeStore(), so that the store starts from these Docks.
        writeSettled(config.validated());
        store = makeStore();
        windows = test::windowActions(scheduler, desktop, fileSystem, directory);
        activation = std::make_unique<NativeCellActivation>(scheduler, desktop.workspace(), desktop.windowServer(),
                                                            fileSystem, directory, *windows);
        drops = std::make_unique<StoreDockDrops>(
            *store, *activation, fileSystem,
            StoreDockDrops::FileWork{scheduler,
                                     &fileQueue,
                                     [this](const std::string& path) {
                                         // Recorded before the refusal is looked up, so a refused
                                         // path is listed too: with b.txt refused, dropping a.txt
                                         // and b.txt leaves both in trashed.
                                         trashed.push_back(path);
                                         const auto refused = refusedByTrash.find(path);
                                         return refused == refusedByTrash.end() ? std::optional<int>()
                                                                                : refused->second;
                                     },
                                     {},
                                     &desktop.applicationBus()});
        // The lambda reads the modifiers member at each call, so a test can change the keys
        // between the hover and the drop.
        environment = std::make_shared<DockDropEnvironment>(
            DockDropEnvironment{*drops, scheduler, false, [this] { return modifiers; }, nullptr, {}, {}, {}});
        environment->catalog = catalog;
        catalog->fileSystem = &fileSystem;
    }

    // An executable file of that name.
    void program(const std::string& name) const {
        write(name, "#!/bin/true\n");
        std::filesystem::permissions(path(name), std::filesystem::perms::owner_all);
    }

    // Looked up on each call, so it follows the last mutate; an index past the last Dock throws.
    const zavorovu::DockConfig& dock(std::size_t index) const { return store->config().docks.at(index); }
    // Without `before` the zone is the bar's background; with it, the item at that index, whose id
    // is taken now. A zone made before secondDock() therefore still names the old item.
    ItemDrop zone(std::size_t dockIndex, std::optional<std::size_t> before = std::nullopt) const {
        ItemDrop drop(environment, dock(dockIndex).id);
        if (before) drop.before = dock(dockIndex).items.at(*before).id;
        return drop;
    }
    static DockDropInfo files(std::vector<std::string> paths) {
        DockDropInfo info;
        info.hasFiles = true;
        // Counted before the move below empties the vector.
        info.fileCount = paths.size();
        info.files = std::move(paths);
        return info;
    }

    // A drop on the entry of a running instance, shown by a group of running applications
    // in Dock 2.
    DockDropTicket instanceTicket(platform::RunningApplicationPtr instance) {
        // Has to come first: the group's id, read below and again in admitted(), exists only once
        // Dock 2 holds it. The instance must not be null.
        secondDock({DockItem(ItemKind::runningApps, "Running", "", ItemsMode::separate, uuids)});
        const DockItem receiver(ItemKind::app, instance->localizedName(), instance->bundlePath().value_or(""),
                                ItemsMode::separate, uuids);
        catalog->shown.push_back({dock(1).items.at(0).id, receiver, instance, true});
        return admitted(receiver, std::move(instance));
    }
    // The ticket the store admits for a drop on the entry of `receiver` in Dock 2's group.
    DockDropTicket admitted(const DockItem& receiver, platform::RunningApplicationPtr instance) {
        DockDropAdmission admission;
        admission.dock = dock(1).id;
        // The receiver is an entry the group shows, not an item of the configuration; the group
        // itself goes into dynamicSource.
        admission.before = receiver.id;
        admission.dynamicSource = dock(1).items.at(0).id;
        admission.dynamicReceiver = receiver;
        // Tested before the pointer is moved away on the next line; afterwards it would be null
        // for any instance.
        admission.dynamicInstanceBound = instance != nullptr;
        admission.dynamicApplication = std::move(instance);
        admission.catalog = catalog;
        const auto ticket = drops->admitDockDrop(admission);
        EXPECT_TRUE(ticket);
        // EXPECT_TRUE does not end the test, so a refused admission yields an empty ticket instead
        // of reading an empty optional.
        return ticket.value_or(DockDropTicket{});
    }

    // Runs the file queue and the main thread until the work they pass between them is
    // done: a drop into a folder takes several turns of each.
    void settle() {
        // Two rounds always run, since a drop may still be waiting on the scheduler while the
        // queue is empty: round 0 drains nothing and advance(0) queues the work, round 1 drains
        // it. The cap of 32 ends work that keeps queueing more.
        for (int round = 0; round < 32 && (fileQueue.queuedCount() > 0 || round < 2); ++round) {
            fileQueue.drain();
            scheduler.advance(0);
        }
    }

    // Puts the given items into Dock 2.
    void secondDock(std::vector<DockItem> items) {
        zavorovu::AppConfig config = store->config();
        // Replaces whatever Dock 2 held; nothing is appended.
        config.docks[1].items = std::move(items);
        store->mutate([&](zavorovu::AppConfig& edited) { edited = config; });
    }

    platform::sim::Desktop desktop{scheduler};
    // Work stays queued until drain(), which lets a test check that nothing has happened yet.
    platform::InlineSerialQueue fileQueue{scheduler, "files", platform::InlineSerialQueue::Mode::onDrain};
    std::vector<std::string> trashed;
    std::map<std::string, int> refusedByTrash;  // path → why it stays
    std::string application;
    // The order from here to drops matters: each object is built on references to earlier ones,
    // and members are destroyed in reverse.
    std::unique_ptr<DockStore> store;
    std::unique_ptr<WindowActions> windows;
    std::unique_ptr<NativeCellActivation> activation;
    std::unique_ptr<StoreDockDrops> drops;
    std::shared_ptr<veskadock::testing::FakeDropCatalog> catalog =
        std::make_shared<veskadock::testing::FakeDropCatalog>();
    std::shared_ptr<DockDropEnvironment> environment;
    platform::ModifierFlags modifiers{};
};

}  // namespace veskadock::test
