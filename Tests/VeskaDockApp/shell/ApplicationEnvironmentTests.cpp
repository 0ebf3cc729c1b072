/*
 * Builds a DockStore from what an ApplicationEnvironment hands out and checks that the store works
 * through the very objects the fixture supplied. Each case pairs its launch arguments with its own
 * data directory, then lets virtual time pass until the first save lands there.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include "VeskaDock/shell/ApplicationEnvironment.h"

namespace veskadock::test {
namespace {

class NoVolumes final : public zavorovu::VolumeIdentifier {
public:
    std::optional<std::string> volumeID(const std::string&) override { return std::nullopt; }
};

class ApplicationEnvironmentTest : public DockStoreTest {
protected:
    ApplicationEnvironment environment(const LaunchEnvironment& launch) {
        return ApplicationEnvironment{launch, fileSystem, ids, volumes, scheduler, clock};
    }

    zavorovu::SequentialUuidGenerator ids{300};
    NoVolumes volumes;
};

// A store has no data directory of its own to fall back on.
static_assert(!std::is_constructible_v<DockStore, DockStoreEnvironment>);

TEST_F(ApplicationEnvironmentTest, AStoreRunsOnTheSeamsModeAndDirectoryItIsHanded) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool setupPending;
    };
    const Case cases[] = {
        {"first launch", {"app"}, true},
        {"background test", {"app", "--background-test"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileSystem.reset();
        const LaunchEnvironment launch{c.arguments, {{"VESKADOCK_DATA_DIR", path(c.name)}}};
        const ApplicationEnvironment application = environment(launch);
        // The environment variable decides the directory: the name passed here and the nullopt
        // passed below give the same path.
        EXPECT_EQ(application.dataDirectory("Harbour"), path(c.name));
        DockStore store(application.storeEnvironment(), application.dataDirectory(std::nullopt));
        EXPECT_EQ(store.directory(), path(c.name));
        EXPECT_EQ(store.setupPending(), c.setupPending);
        const zavorovu::StorageFiles& files = store.file().backups().files();
        // Addresses are compared, not contents, so an equal copy of the file system or of the
        // generator would fail here.
        EXPECT_EQ(&files.fileSystem(), &fileSystem);
        EXPECT_EQ(&files.uuids(), &ids);
        EXPECT_FALSE(fileSystem.log().empty());
        // The save is delayed, so config.json is looked for only after the scheduler has been
        // moved past that delay.
        scheduler.advance(DockStore::saveDelay);
        EXPECT_TRUE(exists(std::string(c.name) + "/config.json"));
    }
}

}  // namespace
}  // namespace veskadock::test
