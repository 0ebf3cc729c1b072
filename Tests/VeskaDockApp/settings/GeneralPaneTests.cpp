/*
 * Checks the General pane: the rules behind its preview delay, switcher picker and shortcut
 * recorder, and the controls that write them. The rule tests feed tables of input to functions
 * that need no widgets. The fixture fills the environment with callbacks backed by a login item in
 * memory, a small model of the switcher's controller and preference files in a temporary folder,
 * then builds the pane on it. Most edits go to the store as undo steps, while the login item and
 * the minimize setting are kept outside it.
 */
#include "VeskaDock/settings/GeneralPane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>

#include "Platform/FilePreferences.h"
#include "VeskaDock/settings/EditGesture.h"
#include "VeskaDock/settings/GeneralPaneRules.h"
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"
#include "VeskaDock/settings/ShortcutRecorder.h"
#include "VeskaDock/settings/ShortcutRecording.h"
#include "VeskaDock/shell/WelcomeFlow.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock::test {
namespace {

using Kind = GeneralPaneRules::Note::Kind;
using Status = GeneralPaneRules::SwitcherStatus;
using zavorovu::AppConfig;

// Reading and writing are tested apart: stored text may hold anything and has to be brought into
// range, while a slider value is rounded to a step before it becomes text.
TEST(GeneralPaneRules, TheDelayIsBoundedSteppedAndStoredAsTheShortestText) {
    // Numbers out of range go to the nearest bound, so 2 gives 1.5 and 0.05 gives 0.1. Text that
    // is no finite number gives the default of 0.55, so "inf" does not end up at the upper bound.
    const std::pair<const char*, double> read[] = {
        {"2", 1.5}, {"abc", 0.55}, {"0.05", 0.1}, {"inf", 0.55}, {"nan", 0.55}, {"0.7", 0.7}, {"", 0.55},
    };
    for (const auto& [text, seconds] : read) EXPECT_EQ(GeneralPaneRules::boundedDelay(text), seconds) << text;
    // Steps are 0.05 wide: 0.524 is 10.48 steps and rounds to 10, giving 0.5, while 0.526 is 10.52
    // and rounds to 11, giving 0.55. A whole number keeps its decimal, as in "1.0".
    const std::pair<double, const char*> stored[] = {
        {0.55, "0.55"}, {0.524, "0.5"}, {0.526, "0.55"}, {1.0, "1.0"}, {1.5, "1.5"}, {0.1, "0.1"}, {0.33, "0.35"},
    };
    for (const auto& [slider, text] : stored) {
        const std::string written = GeneralPaneRules::shortestText(GeneralPaneRules::steppedDelay(slider));
        EXPECT_EQ(written, text) << slider;
        // An exact comparison on purpose: the short text must lose nothing, or the slider would
        // move after a value is saved and read again.
        EXPECT_EQ(std::stod(written), GeneralPaneRules::steppedDelay(slider)) << "reads back as the same number";
    }
}

TEST(GeneralPaneRules, ThePickerAndItsNotes) {
    zavorovu::SequentialUuidGenerator uuids;
    // The three flags of the status are, in order, a takeover waiting for permission, Alt+Tab that
    // could not be taken over, and a combination held by another program.
    struct Case {
        std::optional<std::string> stored;
        Status status;
        bool trusted;
        std::string selected;
        std::vector<Kind> notes;
    };
    // A waiting takeover outranks what is stored, so "option" with the first flag set selects
    // "command". The permission note needs both that flag and a missing permission. The contents
    // note comes last wherever the switcher is not off.
    const Case cases[] = {
        {std::nullopt, {}, false, "off", {}},
        // Waiting for the permission: the picker shows the takeover, the store still Alt+Tab.
        {"option", {true, false, false}, false, "command", {Kind::permission, Kind::contents}},
        {std::nullopt, {true, false, false}, false, "command", {Kind::permission, Kind::contents}},
        {std::nullopt, {true, false, false}, true, "command", {Kind::contents}},
        {"command", {false, true, false}, true, "command", {Kind::unavailable, Kind::contents}},
        // Both grabs of Alt+Tab failed.
        {"option", {false, false, true}, true, "option", {Kind::taken, Kind::contents}},
        {"command", {false, true, true}, true, "command", {Kind::unavailable, Kind::taken, Kind::contents}},
        // A foreign value selects nothing but is not off.
        {"tab", {}, true, "", {Kind::contents}},
    };
    for (const Case& c : cases) {
        AppConfig config(uuids);
        // With nothing stored the key is left out entirely, which is the state that reads as off.
        if (c.stored) config.preferences["displaySwitcher"] = *c.stored;
        EXPECT_EQ(GeneralPaneRules::switcherSelection(config, c.status), c.selected) << c.stored.value_or("none");
        std::vector<Kind> kinds;
        for (const auto& note : GeneralPaneRules::switcherNotes({config, c.status, c.trusted, "Window control"}))
            kinds.push_back(note.kind);
        EXPECT_EQ(kinds, c.notes) << c.stored.value_or("none") << " pending " << c.status.pendingCommand;
    }
}

// The notes name the combination they are about: "option"'s own, Alt+Tab for the
// takeover; without a window manager whose Alt+Tab can be taken, the way to free it.
TEST(GeneralPaneRules, TheNotesNameTheCombinationTheyAreAbout) {
    zavorovu::SequentialUuidGenerator uuids;
    // The status has two more values here: whether the window manager's Alt+Tab can be taken, and
    // the combination the switcher uses.
    struct Case {
        std::string stored;
        Status status;
        Kind kind;
        std::string subtitle;
    };
    // The last two cases both report a combination that is taken but name different ones. For
    // "option" it is the switcher's own, Super+`; for "command" it is Alt+Tab, although the status
    // carries Super+Tab.
    const Case cases[] = {
        {"command",
         {false, true, false, true, "Super+Tab"},
         Kind::unavailable,
         "The switcher takes Super+Tab alongside it."},
        {"command",
         {false, true, false, false, "Super+Alt+Tab"},
         Kind::unavailable,
         "Turn the window manager’s own Alt+Tab off in its settings, then choose this again. Until then the switcher "
         "takes Super+Alt+Tab."},
        {"option",
         {false, false, true, true, "Super+`"},
         Kind::taken,
         "Another program holds Super+`. Quit it, or choose Off."},
        {"command",
         {false, false, true, true, "Super+Tab"},
         Kind::taken,
         "Another program holds Alt+Tab. Quit it, or choose Off."},
    };
    for (const Case& c : cases) {
        AppConfig config(uuids);
        config.preferences["displaySwitcher"] = c.stored;
        // Stays empty if no note of the wanted kind turns up, so a missing note fails the
        // comparison instead of being passed over.
        std::optional<std::string> subtitle;
        for (const auto& note : GeneralPaneRules::switcherNotes({config, c.status, true, "Window control"}))
            if (note.kind == c.kind) subtitle = note.subtitle;
        EXPECT_EQ(subtitle, c.subtitle) << c.stored;
    }
}

TEST(ShortcutRecording, KeysWithCtrlAltOrSuperCommitThroughTheOneModifierTable) {
    using platform::Modifier;
    using ShortcutRecording::Outcome;
    // The last two fields matter just for a commit; the other outcomes leave them empty and null.
    struct Case {
        std::uint32_t keySym;
        platform::ModifierFlags modifiers;
        bool repeat;
        Outcome outcome;
        ShortcutRecording::Shortcut shortcut;
        const char* text;
    };
    const platform::ModifierFlags none;
    // Modifier::command is written as Ctrl and Modifier::control as Super: the arrow key with
    // shift and command reads "Ctrl+Shift+Left". In the third case the letter A has key code 0, so
    // 0 is a real key here and cannot be used to mean that there is none.
    const Case cases[] = {
        // Super+Alt+Ctrl+D, the default.
        {'d',
         Modifier::control | Modifier::option | Modifier::command,
         false,
         Outcome::commit,
         {2, 6400},
         "Ctrl+Alt+Super+D"},
        {0xff51, Modifier::shift | Modifier::command, false, Outcome::commit, {123, 768}, "Ctrl+Shift+Left"},
        {'A', Modifier::option | Modifier::shift, false, Outcome::commit, {0, 2560}, "Alt+Shift+A"},
        // Shift alone or no modifier asks for one; a repeat or a modifier key alone keeps listening.
        {'A', Modifier::shift, false, Outcome::hint, {}, nullptr},
        {'a', none, false, Outcome::hint, {}, nullptr},
        {0xff51, none, false, Outcome::hint, {}, nullptr},
        {'d', Modifier::control | Modifier::option | Modifier::command, true, Outcome::wait, {}, nullptr},
        {0xffe3, Modifier::command, false, Outcome::wait, {}, nullptr},
        {0xffe1, none, false, Outcome::wait, {}, nullptr},
        {0xffe1, Modifier::shift, false, Outcome::wait, {}, nullptr},
        {0xffeb, Modifier::shift, false, Outcome::wait, {}, nullptr},
        // Escape cancels whatever is held.
        {0xff1b, none, false, Outcome::cancel, {}, nullptr},
        {0xff1b, Modifier::command, false, Outcome::cancel, {}, nullptr},
        {0xff1b, Modifier::option | Modifier::shift, false, Outcome::cancel, {}, nullptr},
        {0xff1b, Modifier::control | Modifier::option | Modifier::command, false, Outcome::cancel, {}, nullptr},
    };
    for (const Case& c : cases) {
        const ShortcutRecording::Result result = ShortcutRecording::pressed(c.keySym, c.modifiers, c.repeat);
        EXPECT_EQ(result.outcome, c.outcome) << std::hex << c.keySym << " " << platform::describe(c.modifiers);
        // Past this point the text is compared, and it is null for the outcomes that make no
        // shortcut.
        if (c.outcome != Outcome::commit) continue;
        EXPECT_EQ(result.shortcut, c.shortcut) << std::hex << c.keySym;
        EXPECT_EQ(ShortcutRecording::text(result.shortcut), c.text);
    }
}

// A login item held in memory.
class MemoryLoginItem final : public LoginItem {
public:
    bool isEnabled() override { return enabled; }
    // A failure that has been set is returned before anything changes, so the item stays off. An
    // empty result means success, as it does for disable().
    std::optional<std::string> enable() override {
        if (failure) return failure;
        enabled = true;
        return std::nullopt;
    }
    std::optional<std::string> disable() override {
        enabled = false;
        return std::nullopt;
    }
    bool enabled = false;
    // Set by a test to make the next enable() fail with this text.
    std::optional<std::string> failure;
};

// The settings fixture with a General pane on it; the members below stand behind the callbacks the
// pane uses.
class GeneralPaneTest : public SettingsTest {
protected:
    void SetUp() override {
        start(settledConfig(1));
        preferences = std::make_unique<platform::FilePreferenceDomains>(storageFiles(), folder.path().toStdString());
        // Needs the preference domains made just before it, and shares the scheduler, so its
        // waiting time passes by advancing that.
        minimize = std::make_unique<MinimizeToApplicationSetting>(preferences->domain("windows"), scheduler);
        environment->loginEnabled = [this] { return login.isEnabled(); };
        environment->setLogin = [this](bool on) { return on ? login.enable() : login.disable(); };
        environment->minimizeToApplication = minimize.get();
        // The switcher as its controller behaves: the takeover waits for the permission.
        environment->switcherStatus = [this] { return status; };
        // Choosing "command" without permission just marks it as waiting and leaves the stored
        // choice alone. Anything else ends the waiting and is stored, with no value removing the
        // preference, so off leaves no entry behind.
        environment->chooseSwitcher = [this](const std::optional<std::string>& value) {
            if (value == "command" && !trusted) {
                status.pendingCommand = true;
                return;
            }
            status.pendingCommand = false;
            store->mutate([&](AppConfig& config) {
                if (value)
                    config.preferences["displaySwitcher"] = *value;
                else
                    config.preferences.erase("displaySwitcher");
            });
        };
        // Built last, once the callbacks and the minimize setting are in place in the environment.
        pane = std::make_unique<GeneralPane>(*environment);
    }
    // Makes a new one at each call, so a test can open a second, independent set of preference
    // domains on the same folder.
    zavorovu::StorageFiles storageFiles() { return zavorovu::StorageFiles(fileSystem, uuids); }
    // Gives nullopt for a missing key, which lets the tests tell a removed preference from one
    // stored as "false".
    std::optional<std::string> preference(const std::string& key) const {
        const auto& values = store->config().preferences;
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    // Acts as a user picking an entry. Setting the index from code does not send activated, so the
    // signal is sent by hand afterwards.
    void choose(const std::string& value) {
        QComboBox* picker = pane->switcherPicker();
        ASSERT_TRUE(picker);
        const int index = picker->findData(QString::fromStdString(value));
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    // Members are destroyed in reverse order: the pane goes first, then the login item and the
    // minimize setting behind its callbacks, then the preference domains, and the folder last.
    QTemporaryDir folder;
    std::unique_ptr<platform::FilePreferenceDomains> preferences;
    std::unique_ptr<MinimizeToApplicationSetting> minimize;
    MemoryLoginItem login;
    Status status;
    bool trusted = false;
    std::unique_ptr<GeneralPane> pane;
};

TEST_F(GeneralPaneTest, PreviewsAndTheirDelayWriteThePreferencesOneUndoStepAGesture) {
    const std::size_t steps = store->undoStack().size();
    EXPECT_EQ(pane->delaySlider(), nullptr) << "no delay while previews are off";
    pane->windowPreviews()->click();
    EXPECT_EQ(preference("windowPreviews"), "true");
    // The delay row appears when the pane is refreshed, so the slider is asked for again and not
    // kept from before.
    pane->refresh();
    QSlider* delay = pane->delaySlider();
    ASSERT_TRUE(delay) << "the delay row comes with previews";
    // The slider counts in hundredths, so 55 is the default delay of 0.55.
    EXPECT_EQ(delay->value(), 55);

    delay->setSliderDown(true);
    for (int value = 55; value <= 150; value += 3) {
        // The loop goes from 55 in threes and ends at 148. That is 1.48, or 29.6 steps of 0.05,
        // which rounds to 30 and is stored as 1.5. The refresh during the drag must not break it
        // into several steps.
        delay->setValue(value);
        pane->refresh();
    }
    delay->setSliderDown(false);
    EXPECT_EQ(preference("windowPreviewDelay"), "1.5");
    EXPECT_EQ(store->undoStack().size(), steps + 2) << "the switch and the drag";
    store->undo();
    // There was no stored delay before the drag, so undoing it removes the entry and does not
    // write the default.
    EXPECT_EQ(preference("windowPreviewDelay"), std::nullopt);
    // Keys in a run are one step.
    for (int value : {40, 41, 42}) delay->setValue(value);
    // Lets the run of keys end. Its last value, 42, is 8.4 steps and is stored as 0.4.
    scheduler.advance(EditGesture::keyPause + 0.01);
    EXPECT_EQ(preference("windowPreviewDelay"), "0.4");
    // The same count as before the undo: the drag's step was taken off and the run of keys added
    // one.
    EXPECT_EQ(store->undoStack().size(), steps + 2);

    pane->windowPreviews()->click();
    EXPECT_EQ(preference("windowPreviews"), std::nullopt) << "off removes the preference";
    // This switch starts on, so it works the other way round from the previews: off writes "false"
    // and on removes the entry.
    pane->bringWindows()->click();
    EXPECT_EQ(preference("bringWindowsToClickedDisplay"), "false");
    pane->refresh();
    pane->bringWindows()->click();
    EXPECT_EQ(preference("bringWindowsToClickedDisplay"), std::nullopt);
}

TEST_F(GeneralPaneTest, TheSwitcherPickerGoesThroughTheControllerAndShowsWhatWaits) {
    QComboBox* picker = pane->switcherPicker();
    ASSERT_TRUE(picker);
    // Entries are found by the value they carry and not by their place or label, as the label
    // depends on the combination in use.
    EXPECT_EQ(picker->itemText(picker->findData(QStringLiteral("option"))), QStringLiteral("Super+Tab"))
        << "the combination the switcher takes for it";
    choose("option");
    EXPECT_EQ(preference("displaySwitcher"), "option");
    pane->refresh();
    // The fixture's permission is missing throughout this test, so the choice is kept as waiting.
    choose("command");
    EXPECT_EQ(preference("displaySwitcher"), "option") << "the stored choice holds while the permission is missing";
    // The picker shows what was asked for while the store still has "option". The row about the
    // permission is there without a refresh by the test, so the pane brings itself up to date
    // after a choice.
    EXPECT_EQ(pane->switcherPicker()->currentData().toString(), "command");
    const std::vector<std::string> titles = pane->rowTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Replacing Alt+Tab needs permission"), titles.end());
    // Off also ends the waiting, so the refresh below cannot bring "command" back into the picker.
    choose("off");
    EXPECT_EQ(preference("displaySwitcher"), std::nullopt);
    pane->refresh();
    EXPECT_EQ(pane->switcherPicker()->currentData().toString(), "off");
    const std::vector<std::string> off = pane->rowTitles();
    EXPECT_EQ(std::find(off.begin(), off.end(), "Window contents in the switcher"), off.end());
}

TEST_F(GeneralPaneTest, TheLoginSwitchShowsWhatTheDesktopHolds) {
    QCheckBox* box = pane->openAtLogin();
    ASSERT_TRUE(box);
    // One check box is clicked throughout without refreshing the pane, so it has to follow the
    // login item by itself after each click.
    box->click();
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(login.enabled);
    // Set while the item is off, so the next click tries to enable it and fails.
    login.failure = "the folder is read-only";
    box->click();
    EXPECT_FALSE(box->isChecked()) << "a failed enable leaves the switch off";
    // The reason reaches the user through the store's message.
    EXPECT_EQ(store->message(), "the folder is read-only");
}

// The recorder lets go of the hot keys while it listens, waits through keys that make no
// shortcut, and writes the one it gets as one edit.
TEST_F(GeneralPaneTest, TheRecorderWritesTheShortcutItHearsAsOneEdit) {
    // Collects what the pane announces about recording, in order.
    std::vector<bool> notices;
    environment->shortcutRecording = [&](bool on) { notices.push_back(on); };
    // Made again so that the callback is in place when the pane and its recorder are built.
    pane = std::make_unique<GeneralPane>(*environment);
    ShortcutRecorder* recorder = pane->shortcutRecorder();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+Super+D");
    const std::size_t steps = store->undoStack().size();
    recorder->click();
    EXPECT_TRUE(recorder->recording());
    // The key symbol travels as the event's native virtual key, next to Qt's own key and
    // modifiers. sendEvent delivers at once, so the result can be checked on the next line and the
    // event can live on the stack.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, std::uint32_t keySym, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keySym, 0, QString(), repeat);
        QCoreApplication::sendEvent(recorder, &event);
    };
    press(Qt::Key_A, Qt::ShiftModifier, 'A');
    EXPECT_TRUE(recorder->recording()) << "Shift alone makes no shortcut";
    EXPECT_EQ(recorder->text().toStdString(), zavorovu::L("请加入 ⌘ / ⌃ / ⌥ 修饰键")) << "it asks for a modifier";
    // The same keys as the press that commits below, differing just in the repeat flag, so it is
    // the flag that holds this one back.
    press(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, 0xff51, true);
    EXPECT_TRUE(recorder->recording()) << "a repeat never commits";
    press(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, 0xff51);
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(store->config().shortcutKeyCode, 123);
    // Both the key code and the modifiers are written, and the next check shows they share a
    // single undo step.
    EXPECT_EQ(preference("globalShortcutModifiers"), "768");
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    // One start and one end: the refused presses in between must not announce anything.
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    // The refresh reads the shortcut from the store again, so the text checked next is the stored
    // one and not a remnant of the recording.
    pane->refresh();
    EXPECT_EQ(recorder->text(), "Ctrl+Shift+Left");

    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier}) {
        // Listening starts anew each round, because Escape ended it the round before.
        recorder->click();
        press(Qt::Key_Escape, held, 0xff1b);
        EXPECT_FALSE(recorder->recording());
        EXPECT_EQ(store->undoStack().size(), steps + 1) << "Escape writes nothing, whatever is held";
        EXPECT_EQ(recorder->text(), "Ctrl+Shift+Left");
    }
    // Back to the default's key code after one undo, so the cancelled recordings left no steps of
    // their own.
    store->undo();
    EXPECT_EQ(store->config().shortcutKeyCode, 2);
}

// The minimize preference is kept in the application's preference file: a write holds
// the switch for a moment, drops what comes meanwhile, and a fresh reader sees it.
TEST_F(GeneralPaneTest, MinimizingIntoTheAppIconIsWrittenToThePreferenceFile) {
    const std::size_t steps = store->undoStack().size();
    QCheckBox* box = pane->minimizeToApplication();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    // The value counts as set straight away; what lasts for a moment is the state of applying,
    // during which the switch is disabled.
    box->click();
    EXPECT_TRUE(minimize->enabled());
    EXPECT_TRUE(minimize->applying());
    EXPECT_FALSE(box->isEnabled()) << "held while it applies";
    // Called on the setting directly, since the disabled check box would take no click.
    minimize->set(false);
    EXPECT_TRUE(minimize->enabled()) << "a second write meanwhile is dropped";
    scheduler.advance(MinimizeToApplicationSetting::applyingTime - 0.01);
    EXPECT_TRUE(minimize->applying());
    // Ends just past the applying time: 0.01 before it, then 0.02 more.
    scheduler.advance(0.02);
    EXPECT_FALSE(minimize->applying());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());

    // A second set of domains on the same folder has to get the value from the files, which shows
    // that it was written and is not just held in memory.
    platform::FilePreferenceDomains again(storageFiles(), folder.path().toStdString());
    MinimizeToApplicationSetting reader(again.domain("windows"), scheduler);
    EXPECT_TRUE(reader.enabled());
    // Another writer's change is seen at the next refresh.
    again.domain("windows").setValue(MinimizeToApplicationSetting::key, platform::PreferenceValue(false));
    // Writes the other side's change out, so that the refresh on the next line can find it.
    again.domain("windows").synchronize();
    minimize->refresh();
    EXPECT_FALSE(minimize->enabled());
    EXPECT_FALSE(box->isChecked());
    // This setting lives outside the store, so undo has nothing to take back.
    EXPECT_EQ(store->undoStack().size(), steps) << "not a configuration edit";
}

}  // namespace
}  // namespace veskadock::test
