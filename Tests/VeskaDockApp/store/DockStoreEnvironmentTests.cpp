/*
 * Builds a store on a generator that records the ids it hands out, then checks after adding,
 * duplicating, requesting a reveal and finishing an edit that the ids now found in the store are
 * in that record. StorageFiles gets the same generator, so ids handed out there are recorded too.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/store/DockEditState.h"

#include <set>

namespace veskadock::test {
namespace {

using zavorovu::Uuid;

// Random ids, each remembered as it is handed out.
class RecordingUuids final : public zavorovu::UuidGenerator {
public:
    // insert returns an iterator to the element in the set, so the id given out is the very one
    // recorded.
    Uuid next() override { return *handedOut.insert(Uuid::random()).first; }
    std::set<Uuid> handedOut;
};

using DockStoreEnvironmentTest = DockStoreTest;

// Every id the store makes comes from the generator of its environment.
TEST_F(DockStoreEnvironmentTest, NewIdsComeFromTheEnvironmentsGenerator) {
    writeSettled(settledConfig(1));
    RecordingUuids uuids;
    DockStore store(
        DockStoreEnvironment{scheduler, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids), volumes, false},
        directory);
    const auto handedOut = [&](const Uuid& id) { return uuids.handedOut.contains(id); };

    EXPECT_TRUE(handedOut(store.editing().dockEditRevision()));

    store.addDock();
    const zavorovu::DockConfig added = store.config().docks.back();
    EXPECT_TRUE(handedOut(added.id));
    for (const zavorovu::DockItem& item : added.items) EXPECT_TRUE(handedOut(item.id));

    store.setSelectedID(added.id);
    store.duplicate();
    const zavorovu::DockConfig copy = store.config().docks.back();
    // Without this, the checks below could pass on the dock added above if duplicate had appended
    // nothing.
    ASSERT_NE(copy.id, added.id);
    EXPECT_TRUE(handedOut(copy.id));
    for (const zavorovu::DockItem& item : copy.items) EXPECT_TRUE(handedOut(item.id));

    store.requestOverlapReveal({added.id});
    EXPECT_TRUE(handedOut(store.overlapRevealRequests().at(added.id).id));

    const DockEditSession session{added.id, "display", false, {}};
    store.editing().setDockEditSession(session);
    store.finishDockEditing(session);
    EXPECT_TRUE(handedOut(store.editing().dockEditRevision()));
}

}  // namespace
}  // namespace veskadock::test
