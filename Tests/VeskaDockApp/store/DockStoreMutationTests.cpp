/*
 * Follows a change through the store: a daily backup of the configuration from before it,
 * publication, an undo entry, and a save to config.json once saveDelay has passed. Durable commits
 * and relocations write at once instead. Refused changes and injected file system failures are
 * checked against the configuration, the history, the files and the published list, to show what
 * must stay untouched. The scheduler drives the delayed saves, while the clock gives the dates
 * that backups are named after, so a test moves the one or the other depending on what it needs to
 * happen.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <fstream>
#include <limits>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/ConfigBackupArchive.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using zavorovu::DockConfig;

// A started store on a saved configuration that needs no change, with what it
// announces recorded.
class DockStoreMutationTest : public DockStoreTest {
protected:
    void SetUp() override {
        writeSettled(settledConfig());
        // Read before the store starts, so a start that rewrote the file would show up in the
        // later comparisons as well.
        savedBytes = read("config.json");
        store = makeStore();
        // Connected after the start, so the list holds only what is announced from here on.
        QObject::connect(store.get(), &DockStore::configChanged,
                         [this](const AppConfig& config) { published.push_back(config); });
    }

    // Changes the first dock, so the configuration must have one. Giving it the name it already
    // has would be no change at all.
    void rename(const std::string& name) {
        store->mutate([&](AppConfig& config) { config.docks.front().name = name; });
    }

    // Reads the file and not the store, so it tells what a restart would find.
    std::string savedName() const { return decoded(read("config.json")).docks.front().name; }

    std::string savedBytes;
    std::unique_ptr<DockStore> store;
    std::vector<AppConfig> published;
};

TEST_F(DockStoreMutationTest, ChangeIsPublishedBackedUpRecordedAndSavedLater) {
    const AppConfig before = store->config();
    rename("Work");

    EXPECT_EQ(store->config().docks.front().name, "Work");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front(), store->config());
    // The history holds whole configurations from before each change, here the one copied at the
    // top.
    EXPECT_EQ(store->undoStack(), std::vector<AppConfig>{before});
    // The day's backup holds the configuration from before the change.
    EXPECT_EQ(names("Backups/Daily"), std::vector<std::string>{"2026-12-26.json"});
    EXPECT_EQ(read("config.json"), savedBytes);

    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(savedName(), "Work");
    EXPECT_EQ(revisionCount(), 1u);
}

TEST_F(DockStoreMutationTest, ChangeThatChangesNothingDoesNothing) {
    store->mutate([](AppConfig&) {});
    // No dock has this random id, so the edit has nothing to apply to and must not count as a
    // change.
    store->edit(zavorovu::Uuid::random(), [](DockConfig& dock) { dock.name = "Gone"; });
    store->setHidesMacOSDock(false);

    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_FALSE(exists("Backups/Daily"));
}

TEST_F(DockStoreMutationTest, HidingTheSystemDockIsOneUndoStep) {
    store->setHidesMacOSDock(true);
    // The second call finds the setting already on, so the history still has one step and not two.
    store->setHidesMacOSDock(true);
    EXPECT_EQ(store->config().preferences.at("deepHideNativeDock"), "true");
    EXPECT_EQ(store->undoStack().size(), 1u);

    store->setHidesMacOSDock(false);
    // Off is kept as a missing key and not as "false". That makes switching off what was never on
    // an equal configuration, and so no change.
    EXPECT_FALSE(store->config().preferences.contains("deepHideNativeDock"));
    EXPECT_EQ(store->undoStack().size(), 2u);
}

TEST_F(DockStoreMutationTest, RefusedChangeLeavesEverythingAndShowsTheReason) {
    // A first accepted and saved change gives the refusal something to disturb: a daily backup, a
    // saved file and one undo step.
    rename("First");
    scheduler.advance(DockStore::saveDelay);
    const AppConfig before = store->config();
    const std::string bytes = read("config.json");
    const auto daily = read("Backups/Daily/2026-12-26.json");
    published.clear();

    // One character beyond the limit, the shortest text that must be refused.
    const std::string tooLong(AppConfig::maximumPreferenceCharacters + 1, 'x');
    std::string expected;
    try {
        // The expected sentence is taken from validated itself, so the test holds whatever the
        // wording is.
        AppConfig refused = before;
        refused.preferences["note"] = tooLong;
        (void)refused.validated();
    } catch (const zavorovu::ConfigError& error) {
        expected = error.message();
    }
    // Had validated accepted the text, expected would be empty and an empty message would match it
    // below.
    ASSERT_FALSE(expected.empty());

    store->mutate([&](AppConfig& config) { config.preferences["note"] = tooLong; });

    EXPECT_EQ(store->message(), expected);
    EXPECT_EQ(store->config(), before);
    EXPECT_TRUE(published.empty());
    // The one step is from "First"; the refused change has added none.
    EXPECT_EQ(store->undoStack().size(), 1u);
    EXPECT_TRUE(store->redoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(read("config.json"), bytes);
    EXPECT_EQ(read("Backups/Daily/2026-12-26.json"), daily);
    EXPECT_EQ(store->saveError(), "");
}

// A change may refuse itself by throwing ConfigError; that is a refusal like any other,
// and what it changed before it threw is dropped.
TEST_F(DockStoreMutationTest, ChangeThatRefusesItselfIsShownAndChangesNothing) {
    const AppConfig before = store->config();
    const auto refuse = [](AppConfig& config) {
        // The name is changed before the throw, so this passes only if the change works on a copy
        // that is then dropped.
        config.docks.front().name = "Half done";
        throw zavorovu::ConfigError::invalid("这个修改被拒绝");
    };
    EXPECT_NO_THROW(store->mutate(refuse));
    EXPECT_EQ(store->message(), "这个修改被拒绝");

    store->setMessage("");
    EXPECT_NO_THROW(store->edit(before.docks.front().id, [](DockConfig& dock) {
        dock.name = "Half done";
        throw zavorovu::ConfigError::invalid("这个 Dock 的修改被拒绝");
    }));
    EXPECT_EQ(store->message(), "这个 Dock 的修改被拒绝");

    // Any other failure is not a refusal: it reaches the caller, with nothing changed.
    EXPECT_THROW(store->mutate([](AppConfig& config) {
        // The same half-done damage with a different kind of exception. The configuration has to
        // survive here too, although the exception goes through to the caller.
        config.docks.clear();
        throw std::logic_error("broken change");
    }),
                 std::logic_error);

    EXPECT_EQ(store->config(), before);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_FALSE(exists("Backups/Daily"));
    EXPECT_EQ(store->saveError(), "");
}

TEST_F(DockStoreMutationTest, HistoryKeepsFortyUndoSteps) {
    const AppConfig start = store->config();
    // The 41 changes leave 41 earlier configurations: the start and then "Name 1" to "Name 40".
    // With room for 40 of them the start drops out, "Name 1" becomes the oldest, and "Name 40",
    // from before the last change, is the newest.
    for (int index = 1; index <= 41; ++index) rename("Name " + std::to_string(index));

    ASSERT_EQ(store->undoStack().size(), DockStore::undoDepth);
    // The configuration from before the first change is gone; the oldest kept one is
    // from before the second.
    EXPECT_EQ(store->undoStack().front().docks.front().name, "Name 1");
    EXPECT_NE(store->undoStack().front(), start);
    EXPECT_EQ(store->undoStack().back().docks.front().name, "Name 40");
}

TEST_F(DockStoreMutationTest, BurstOfChangesSavesOnceAfterTheLast) {
    rename("A");
    // Each change has to start the delay anew. If it ran from the first one, the save would come
    // 0.3 seconds too early, before the check that the file is unchanged.
    scheduler.advance(0.15);
    rename("B");
    scheduler.advance(0.15);
    rename("C");

    // Stops 0.01 short of the delay counted from "C", and the next step covers the rest, which
    // pins the save to that moment.
    scheduler.advance(DockStore::saveDelay - 0.01);
    EXPECT_EQ(read("config.json"), savedBytes);
    EXPECT_EQ(revisionCount(), 0u);
    scheduler.advance(0.01);
    EXPECT_EQ(savedName(), "C");
    EXPECT_EQ(revisionCount(), 1u);
    // The earlier two changes must not have left saves of their own that fire later.
    scheduler.advance(5);
    EXPECT_EQ(revisionCount(), 1u);
}

TEST_F(DockStoreMutationTest, FailedBackupRefusesTheChange) {
    const AppConfig before = store->config();
    // The day's first backup is created exclusively under a temporary name.
    failNext(zavorovu::FileSystemCall::open);

    rename("Refused");

    // The backup comes first, so its failure stops the change before anything is published,
    // recorded or scheduled.
    EXPECT_TRUE(store->saveError().starts_with("修改前备份失败，配置未改变：")) << store->saveError();
    EXPECT_EQ(store->config(), before);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(read("config.json"), savedBytes);
}

TEST_F(DockStoreMutationTest, FailedSaveKeepsTheChangeUntilALaterSaveSucceeds) {
    rename("Kept");
    // The first replacing rename of a save puts the previous copy into place.
    failNext(zavorovu::FileSystemCall::renameReplacing);
    scheduler.advance(DockStore::saveDelay);

    EXPECT_TRUE(store->saveError().starts_with("保存失败：")) << store->saveError();
    // Told at once: what the user changes from here on is not on disk either.
    EXPECT_EQ(store->message(), store->saveError());
    // A failed save does not take the change back: the store keeps it while the file still holds
    // the old bytes.
    EXPECT_EQ(store->config().docks.front().name, "Kept");
    EXPECT_EQ(read("config.json"), savedBytes);

    // Ends the injected failure so that the next save can go through.
    fileSystem.reset();
    // A later day: the next save is still named after the newest before-change backup.
    clock.date += oneDay;
    rename("Again");
    // Noted right after the change, before the clock moves on by 100. The saved revision must
    // carry this time and not the time of the save.
    const double backupDate = clock.date;
    clock.date += 100;
    scheduler.advance(DockStore::saveDelay);

    EXPECT_EQ(store->saveError(), "");
    EXPECT_EQ(store->message(), "") << "the failure's sentence goes with it";
    EXPECT_EQ(savedName(), "Again");
    const auto revisions = names("Backups");
    const std::string expectedPrefix = zavorovu::backupSecondsText(backupDate) + "-";
    EXPECT_TRUE(std::any_of(revisions.begin(), revisions.end(),
                            [&](const std::string& name) { return name.starts_with(expectedPrefix); }));
}

// A file whose name is no UTF-8 (Latin-1 "café") pinned to a Dock: the item's name is text
// with the byte escaped, its path stays exact on disk and back, and the saves after it go
// on.
TEST_F(DockStoreMutationTest, AFileWhoseNameIsNoTextIsPinnedAndEverySaveAfterItGoesOn) {
    // The byte E9 followed by a dot is not valid UTF-8. The dot also ends the hexadecimal escape
    // in the literal.
    const std::string file = path("caf\xE9.txt");
    std::ofstream(file) << "Latin-1";
    store->addURLs({file}, store->config().docks.front().id);
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(store->saveError(), "");
    EXPECT_EQ(store->message(), "");
    const auto saved = decoded(read("config.json")).docks.front().items;
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().target, file);
    // The displayed name has lost its extension, and the byte has become four characters: a
    // backslash, x, e and 9.
    EXPECT_EQ(saved.back().name, "caf\\xe9");

    // A further change makes the whole configuration be written again, with the pinned file still
    // in it.
    rename("Later");
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(store->saveError(), "");
    EXPECT_EQ(savedName(), "Later");
    // The old store is destroyed before the new one is made, so the two never work on the
    // directory at the same time.
    store.reset();
    store = makeStore();
    EXPECT_EQ(store->config().docks.front().items.back().target, file);
}

TEST_F(DockStoreMutationTest, UndoAndRedoMoveWholeConfigurations) {
    const AppConfig start = store->config();
    rename("One");
    const AppConfig one = store->config();
    rename("Two");

    store->undo();
    EXPECT_EQ(store->config(), one);
    store->undo();
    EXPECT_EQ(store->config(), start);
    // Both undone configurations wait here. Redo takes "One" first, the one undone last.
    EXPECT_EQ(store->redoStack().size(), 2u);
    store->redo();
    EXPECT_EQ(store->config(), one);

    // A new change after an undo gives up what could still be redone, so "Two" is lost. The
    // history then holds the start and "One", which makes two steps.
    rename("Three");
    EXPECT_TRUE(store->redoStack().empty());
    EXPECT_EQ(store->undoStack().size(), 2u);

    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(savedName(), "Three");
}

TEST_F(DockStoreMutationTest, UndoOnEmptyHistoryDoesNothing) {
    store->undo();
    store->redo();
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(exists("Backups/Daily"));
    EXPECT_FALSE(store->hasPendingSave());
}

TEST_F(DockStoreMutationTest, UndoWhoseBackupFailsChangesNothing) {
    rename("One");
    scheduler.advance(DockStore::saveDelay);
    const AppConfig current = store->config();
    // A new day needs a new daily backup, which cannot be created.
    clock.date += oneDay;
    failNext(zavorovu::FileSystemCall::open);
    published.clear();

    store->undo();

    EXPECT_FALSE(store->saveError().empty());
    // An undo reports its failed backup without the sentence that a refused change puts in front.
    EXPECT_FALSE(store->saveError().starts_with("修改前备份失败"));
    EXPECT_EQ(store->config(), current);
    // The step stays in the history, so the same undo can be tried again later.
    EXPECT_EQ(store->undoStack().size(), 1u);
    EXPECT_TRUE(store->redoStack().empty());
    EXPECT_TRUE(published.empty());
}

TEST_F(DockStoreMutationTest, UndoRepairsTheSelection) {
    const zavorovu::Uuid first = store->config().docks.front().id;
    DockConfig added("Added", uuids);
    store->mutate([&](AppConfig& config) { config.docks.push_back(added); });
    // The undo removes the very dock that is selected, so the selection has to fall back to the
    // first dock that remains.
    store->setSelectedID(added.id);

    store->undo();
    EXPECT_EQ(store->selectedID(), first);

    store->mutate([](AppConfig& config) { config.docks.clear(); });
    // With no docks left there is nothing to fall back to, and a selection that leads nowhere must
    // become empty.
    store->setSelectedID(zavorovu::Uuid::random());
    store->repairSelection();
    EXPECT_FALSE(store->selectedID());
}

TEST_F(DockStoreMutationTest, DurableCommitWritesBeforeItPublishes) {
    AppConfig next = store->config();
    next.docks.front().name = "Durable";
    std::string bytesSeenBySubscriber;
    // Reads the file at the moment of the announcement. Finding "Durable" in it proves that the
    // write came before the publication.
    QObject::connect(store.get(), &DockStore::configChanged,
                     [&](const AppConfig&) { bytesSeenBySubscriber = read("config.json"); });
    // An old error that the successful commit has to clear.
    store->setSaveError("stale");

    store->commitDurableConfig(next);

    EXPECT_EQ(decoded(bytesSeenBySubscriber).docks.front().name, "Durable");
    EXPECT_EQ(store->config().docks.front().name, "Durable");
    EXPECT_EQ(store->undoStack().size(), 1u);
    EXPECT_EQ(store->saveError(), "");
    EXPECT_FALSE(store->hasPendingSave());

    // Every commit is one history entry, even of an equal configuration.
    store->commitDurableConfig(store->config());
    EXPECT_EQ(store->undoStack().size(), 2u);
}

TEST_F(DockStoreMutationTest, DurableCommitThatFailsChangesNothing) {
    AppConfig refused = store->config();
    // Not a number is refused by validation, so this commit fails before it comes to writing.
    refused.samplingInterval = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store->commitDurableConfig(refused), zavorovu::ConfigError);

    AppConfig next = store->config();
    next.docks.front().name = "Unsaved";
    failNext(zavorovu::FileSystemCall::renameReplacing);
    // The caller learns of the failure from the exception, so saveError stays empty and nothing is
    // published or recorded.
    EXPECT_THROW(store->commitDurableConfig(next), std::system_error);

    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(store->undoStack().empty());
    EXPECT_EQ(store->saveError(), "");
    EXPECT_EQ(read("config.json"), savedBytes);
}

// An old backup that cannot be deleted never stops a change or a save; each one goes
// to the event trail, and the user is told of the first, by name, once.
TEST_F(DockStoreMutationTest, UndeletableOldBackupsAreLoggedAndTheFirstIsShownOnce) {
    const std::string description = "Input/output error";
    std::vector<std::string> trail;
    store->setDiagnosticEvents([&](const std::string& kind, const std::map<std::string, std::string>& fields) {
        EXPECT_EQ(kind, "backup-cleanup");
        EXPECT_EQ(fields.at("error"), description);
        trail.push_back(fields.at("path"));
    });
    const auto logged = [&] {
        // The trail owns its file: the store never writes it.
        EXPECT_FALSE(exists("Diagnostics/events.json"));
        return trail;
    };

    // The before-change backup of a change, with a day's backup past keeping.
    const std::string oldDay = path("Backups/Daily/2026-12-01.json");
    write("Backups/Daily/2026-12-01.json", savedBytes);
    // The next deletion to fail is that of the December 1 backup, which the change tries to remove
    // after making its own.
    failNext(zavorovu::FileSystemCall::unlink);
    rename("One");
    EXPECT_EQ(store->config().docks.front().name, "One");
    EXPECT_EQ(store->message(), zavorovu::LF("无法删除旧备份「%@」：%@", oldDay, description));
    EXPECT_EQ(logged(), std::vector<std::string>{oldDay});
    // Met again by the next change, it is not logged again.
    failNext(zavorovu::FileSystemCall::unlink);
    rename("One again");
    // Shows that the deletion was tried and failed again. Without this, an unchanged trail might
    // only mean that nothing was deleted.
    ASSERT_TRUE(fileSystem.failed());
    EXPECT_EQ(logged(), std::vector<std::string>{oldDay});

    // A save that cannot delete the oldest of the revisions it keeps.
    fileSystem.reset();
    // Out of the way, so that the next failing deletion meets a revision and not this daily
    // backup.
    std::filesystem::remove(oldDay);
    scheduler.advance(DockStore::saveDelay);
    // With the revision just saved these make twenty. One more save goes beyond what is kept, and
    // the oldest to go is the one named 100.000.
    for (int index = 0; index < 19; ++index)
        write("Backups/" + std::to_string(100 + index) + ".000-" + zavorovu::Uuid::random().text() + ".json", "{}");
    const std::string oldest = path("Backups/" + names("Backups").front());
    ASSERT_TRUE(names("Backups").front().starts_with("100.000-"));
    store->setMessage("");
    rename("Two");
    failNext(zavorovu::FileSystemCall::unlink);
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(savedName(), "Two");
    EXPECT_EQ(store->saveError(), "");
    // The failure is logged but no longer shown, since the user was told of the first one already.
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(logged(), (std::vector<std::string>{oldDay, oldest}));

    // A durable commit reports its own.
    AppConfig next = store->config();
    next.docks.front().name = "Three";
    failNext(zavorovu::FileSystemCall::unlink);
    store->commitDurableConfig(next);
    EXPECT_EQ(savedName(), "Three");
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(logged().size(), 3u);
    // Cuts the directory and the slash after it from the logged path, because exists takes a path
    // relative to that directory. The file that could not be deleted must still be there.
    EXPECT_TRUE(exists(logged().back().substr(directory.size() + 1)));
}

TEST_F(DockStoreMutationTest, AFailedDurableCommitStillLogsTheBackupItCouldNotDelete) {
    std::vector<std::map<std::string, std::string>> events;
    store->setDiagnosticEvents(
        [&](const std::string&, const std::map<std::string, std::string>& fields) { events.push_back(fields); });
    write("Backups/Daily/2026-12-01.json", savedBytes);
    failNext(zavorovu::FileSystemCall::unlink);
    // Once the old day's backup has resisted, the save fails too.
    bool saveFailed = false;
    // The injected failure is already set for the deletion, so the second one comes from this
    // hook. It throws once, at the first replacing rename after the deletion has failed; renames
    // before that pass, and so do later ones.
    fileSystem.beforeCall = [&](zavorovu::FileSystemCall call) {
        if (call != zavorovu::FileSystemCall::renameReplacing || !fileSystem.failed() || saveFailed) return;
        saveFailed = true;
        throw std::system_error(EIO, std::generic_category(), "rename");
    };
    AppConfig next = store->config();
    next.docks.front().name = "Unsaved";
    EXPECT_THROW(store->commitDurableConfig(next), std::system_error);
    // The hook refers to a local variable of this test, so it is taken off before that variable is
    // gone.
    fileSystem.beforeCall = nullptr;

    EXPECT_TRUE(published.empty());
    EXPECT_EQ(store->message(), "");
    // The event must get out although the commit itself ends in an exception.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("path"), path("Backups/Daily/2026-12-01.json"));
}

class DockStoreRelocationTest : public DockStoreMutationTest {
protected:
    // Appends the folder at the end, which is where lastTarget looks for it.
    void addFolder(const std::string& target) {
        store->edit(store->config().docks.front().id, [&](DockConfig& dock) {
            dock.items.emplace_back(zavorovu::ItemKind::folder, "Folder", target, zavorovu::ItemsMode::separate, uuids);
        });
    }
    std::string lastTarget() const { return store->config().docks.front().items.back().target; }
};

TEST_F(DockStoreRelocationTest, RelocationRewritesConfigurationAndHistoryAndSaves) {
    addFolder("/home/u/Old");
    // Puts a configuration that still names the old folder into the history, so the undo at the
    // end can show that the history was rewritten too.
    rename("Later");
    const std::size_t undoDepthBefore = store->undoStack().size();

    store->relocateFileReferences({{"/home/u/Old", "/home/u/New", true}});

    EXPECT_EQ(lastTarget(), "/home/u/New");
    // A relocation is no step of its own: undoing it would bring back a path that has moved.
    EXPECT_EQ(store->undoStack().size(), undoDepthBefore);
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(decoded(read("config.json")).docks.front().items.back().target, "/home/u/New");

    // Takes back the name "Later" and nothing else; the folder keeps its new path.
    store->undo();
    EXPECT_EQ(lastTarget(), "/home/u/New");
}

TEST_F(DockStoreRelocationTest, EmptyRelocationDoesNothing) {
    rename("Pending");
    store->relocateFileReferences({});
    // An empty list does not even hurry the pending save along.
    EXPECT_TRUE(store->hasPendingSave());
    EXPECT_EQ(read("config.json"), savedBytes);
}

TEST_F(DockStoreRelocationTest, RelocationThatValidationRefusesKeepsTheConfiguration) {
    store->mutate([](AppConfig& config) { config.preferences["folderApp"] = "/Apps/Files"; });
    const AppConfig before = store->config();
    const auto history = store->undoStack();
    // The slash and the x's together are two characters over the limit, so putting this in for
    // "/Apps/Files" makes a preference that validation refuses.
    const std::string longTarget = "/" + std::string(AppConfig::maximumPreferenceCharacters + 1, 'x');

    store->relocateFileReferences({{"/Apps/Files", longTarget, false}});

    EXPECT_EQ(store->config(), before);
    // The history must not be rewritten on its own when the configuration is refused, or an undo
    // would lead to the refused path.
    EXPECT_EQ(store->undoStack(), history);
    EXPECT_FALSE(store->message().empty());
    // What was pending is saved all the same.
    EXPECT_EQ(decoded(read("config.json")).preferences.at("folderApp"), "/Apps/Files");
}

}  // namespace
}  // namespace veskadock::test

namespace veskadock::test {
namespace {

// The texts name the failure as the user reads it, not the internal call that failed,
// and do not change with the process's locale.
TEST_F(DockStoreMutationTest, FailureTextsCarryTheErrorsDescription) {
    const std::string description = "Input/output error";
    rename("Kept");
    failNext(zavorovu::FileSystemCall::renameReplacing);
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(store->saveError(), zavorovu::LF("保存失败：%@", description));

    fileSystem.reset();
    // On a new day the undo needs a new daily backup, and that is what the failing open prevents.
    clock.date += oneDay;
    failNext(zavorovu::FileSystemCall::open);
    store->undo();
    // The bare description stands alone here, while the failed save and the refused change each
    // put their own sentence before it.
    EXPECT_EQ(store->saveError(), description);

    clock.date += oneDay;
    failNext(zavorovu::FileSystemCall::open);
    rename("Refused");
    EXPECT_EQ(store->saveError(), zavorovu::LF("修改前备份失败，配置未改变：%@", description));
}

}  // namespace
}  // namespace veskadock::test
