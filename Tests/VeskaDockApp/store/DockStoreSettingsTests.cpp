/*
 * Checks how the store's setters turn settings into preference texts, and how those texts are read
 * back, undone and saved. A setting at its default is kept as an absent key, so returning to the
 * default removes the key. The tests look at the preferences in memory, at the undo stack and,
 * once the save delay has passed, at the file. Numbers that are out of range or unreadable get
 * cases of their own.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <functional>
#include <limits>

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;
using Preferences = std::map<std::string, std::string>;

// The store is replaceable: a test that needs other starting preferences calls start again, which
// rewrites the file and loads a new store with an empty undo stack.
class DockStoreSettingsTest : public DockStoreTest {
protected:
    void SetUp() override { start({}); }

    // The given preferences are laid over the settled ones before validation, so the file holds
    // what validation makes of the whole. A key that is already there is replaced.
    void start(const Preferences& preferences) {
        AppConfig config = settledConfig();
        for (const auto& [key, value] : preferences) config.preferences[key] = value;
        writeSettled(config.validated());
        store = makeStore();
    }

    // Looks at the configuration in memory, so a change shows at once. An absent key gives
    // nullopt, which differs from a key with an empty text.
    std::optional<std::string> stored(const std::string& key) const {
        const auto& preferences = store->config().preferences;
        const auto found = preferences.find(key);
        return found == preferences.end() ? std::nullopt : std::optional(found->second);
    }

    // Looks at the file instead, so a change shows only after the scheduler has passed the save
    // delay.
    std::optional<std::string> saved(const std::string& key) const {
        const auto preferences = decoded(read("config.json")).preferences;
        const auto found = preferences.find(key);
        return found == preferences.end() ? std::nullopt : std::optional(found->second);
    }

    std::unique_ptr<DockStore> store;
};

TEST_F(DockStoreSettingsTest, SwitchesStoreTheirTextsOneUndoStepEach) {
    // The on and off fields are the texts expected for each state, and nullopt marks the default
    // state. The running indicators are on by default, so on is nullopt and off is "false".
    // Exactly one of the two must be nullopt, as the loop derives the default from it.
    struct Case {
        const char* key;
        std::function<void(DockStore&, bool)> set;
        std::optional<std::string> on;
        std::optional<std::string> off;
    };
    const std::vector<Case> cases{
        {"runningIndicators", &DockStore::setRunningIndicators, std::nullopt, "false"},
        {"showTrashFullIcon", &DockStore::setShowTrashFullIcon, "true", std::nullopt},
        {"peekOnDisplayEntry", &DockStore::setPeekOnDisplayEntry, "true", std::nullopt},
        {"windowPreviews", &DockStore::setWindowPreviews, "true", std::nullopt},
        {"bringWindowsToClickedDisplay", &DockStore::setBringWindowsToClickedDisplay, std::nullopt, "false"},
        {"deepHideNativeDock", &DockStore::setHidesMacOSDock, "true", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new store per switch starts with an empty undo stack. The file is back at the starting
        // configuration, because the previous round ended there.
        store = makeStore();
        const AppConfig initial = store->config();
        // The default is stored as no key: writing it records nothing.
        const bool defaultState = !c.on.has_value();
        c.set(*store, defaultState);
        EXPECT_TRUE(store->undoStack().empty());

        c.set(*store, !defaultState);
        // For windowPreviews the default is off, so this step switches it on and expects "true".
        // For runningIndicators it switches off and expects "false".
        EXPECT_EQ(stored(c.key), defaultState ? c.off : c.on);
        c.set(*store, defaultState);
        EXPECT_EQ(stored(c.key), std::nullopt);
        EXPECT_EQ(store->config(), initial);
        // Leaving the default and returning to it are two steps. The first write, which changed
        // nothing, is not among them.
        EXPECT_EQ(store->undoStack().size(), 2u);

        store->undo();
        // Undoing the return to the default brings the key back, and the second undo removes it
        // again.
        EXPECT_EQ(stored(c.key), defaultState ? c.off : c.on);
        store->undo();
        EXPECT_EQ(store->config(), initial);

        scheduler.advance(DockStore::saveDelay);
        EXPECT_EQ(saved(c.key), std::nullopt);
    }
}

// The text keeps the rounded slider value, while the returned value is also limited to 0.1 through
// 1.5. So 0.437 becomes 8.74 twentieths, rounds to 9 and is stored as "0.45"; 0.02 is stored as
// "0" but read as 0.1; and 2.4 stays "2.4" but is read as 1.5.
TEST_F(DockStoreSettingsTest, PreviewDelayIsStoredRoundedToTwentieths) {
    struct Case {
        double slider;
        std::string text;
        double read;
    };
    for (const Case& c : std::vector<Case>{
             {0.437, "0.45", 0.45},
             {1.5, "1.5", 1.5},
             {0.3, "0.3", 0.3},
             {0.02, "0", 0.1},
             {2.4, "2.4", 1.5},
         }) {
        SCOPED_TRACE(c.slider);
        EXPECT_DOUBLE_EQ(store->setWindowPreviewDelay(c.slider), c.read);
        EXPECT_EQ(stored("windowPreviewDelay"), c.text);
    }
    const std::size_t steps = store->undoStack().size();
    // NaN cannot be rounded to a step, so the call changes nothing, records no undo step and
    // returns the delay already in force: "2.4" read as 1.5.
    EXPECT_DOUBLE_EQ(store->setWindowPreviewDelay(std::numeric_limits<double>::quiet_NaN()), 1.5);
    EXPECT_EQ(stored("windowPreviewDelay"), "2.4");
    EXPECT_EQ(store->undoStack().size(), steps);
}

TEST_F(DockStoreSettingsTest, DisplaysLeftToTheSystemDock) {
    store->setMacOSDockLockDisplay("D1");
    EXPECT_EQ(stored("macOSDockLockDisplay"), "D1");
    store->setMacOSDockLockDisplay("");
    EXPECT_EQ(stored("macOSDockLockDisplay"), std::nullopt);
    // Set again so that nullopt has a key to remove. It and the empty text both mean that no
    // display is chosen.
    store->setMacOSDockLockDisplay("D1");
    store->setMacOSDockLockDisplay(std::nullopt);
    EXPECT_EQ(stored("macOSDockLockDisplay"), std::nullopt);

    store->setMacOSDockDisplay("D2");
    const std::size_t steps = store->undoStack().size();
    // Release names the display that is being given up. The stored one is "D2", so releasing "D1"
    // leaves it alone and adds no undo step.
    store->releaseMacOSDockDisplay("D1");
    EXPECT_EQ(stored("macOSDockDisplay"), "D2");
    EXPECT_EQ(store->undoStack().size(), steps);
    store->releaseMacOSDockDisplay("D2");
    EXPECT_EQ(stored("macOSDockDisplay"), std::nullopt);
    EXPECT_EQ(store->undoStack().size(), steps + 1);
}

// Two keys change together, one set and one removed. A single undo must restore both, or the
// introduction could be unrecorded while setup no longer counts as pending.
TEST_F(DockStoreSettingsTest, PermissionIntroductionIsOneStep) {
    start({{"setupPending", "true"}});
    store->completePermissionIntroduction();
    EXPECT_EQ(stored("permissionIntroduction"), "1");
    EXPECT_EQ(stored("setupPending"), std::nullopt);
    store->undo();
    EXPECT_EQ(stored("permissionIntroduction"), std::nullopt);
    EXPECT_EQ(stored("setupPending"), "true");
}

TEST_F(DockStoreSettingsTest, SwitcherChoiceAndMarks) {
    using Mode = zavorovu::AppPreferences::DisplaySwitcherMode;
    store->setDisplaySwitcher(Mode::command);
    EXPECT_EQ(stored("displaySwitcher"), "command");
    store->setDisplaySwitcher(Mode::option);
    EXPECT_EQ(stored("displaySwitcher"), "option");
    // Off is the default and therefore has no text of its own; the key is removed.
    store->setDisplaySwitcher(Mode::off);
    EXPECT_EQ(stored("displaySwitcher"), std::nullopt);

    store->markDisplaySwitcherCoachShown();
    EXPECT_EQ(stored("displaySwitcherCoachShown"), "1");
}

// A readable count grows by one, negative ones too, so "-4" gives "-3". An absent or unreadable
// text counts as zero and gives "1". That includes the twenty nines, which do not fit in 64 bits.
// The largest value stays where it is instead of wrapping round.
TEST_F(DockStoreSettingsTest, ContentsNoteCountGrowsAndNeverOverflows) {
    const std::string largest = zavorovu::decimal::formatInteger(std::numeric_limits<std::int64_t>::max());
    struct Case {
        std::optional<std::string> before;
        std::string after;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, "1"},
             {"2", "3"},
             {"seven", "1"},
             {"-4", "-3"},
             {zavorovu::decimal::formatInteger(std::numeric_limits<std::int64_t>::max() - 1), largest},
             {largest, largest},
             {"99999999999999999999", "1"},
         }) {
        SCOPED_TRACE(c.before.value_or("absent"));
        // An absent count means no key at all, which is a different start from an empty text.
        start(c.before ? Preferences{{"displaySwitcherContentsNotes", *c.before}} : Preferences{});
        store->countDisplaySwitcherContentsNote();
        EXPECT_EQ(stored("displaySwitcherContentsNotes"), c.after);
    }
    // The last case left the count at "1". Settling goes straight to "3", and from that count on
    // the note is not offered.
    store->settleDisplaySwitcherContentsNotes();
    EXPECT_EQ(stored("displaySwitcherContentsNotes"), "3");
    EXPECT_FALSE(zavorovu::AppPreferences::offersDisplaySwitcherContentsNote(store->config().preferences));
}

}  // namespace
}  // namespace veskadock::test
