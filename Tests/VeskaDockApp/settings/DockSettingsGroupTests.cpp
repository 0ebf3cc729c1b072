/*
 * Checks which rows a Dock's settings group shows and how its controls store what is chosen. The
 * first two tests call the pure rules of DockGroupRows with hand-built configurations and
 * preference maps. The fixture tests drive the real Qt controls instead: a control writes to the
 * store, and show() hands the stored Dock back to the group as a refresh would. Undo steps are
 * counted on the store, and pauses between edits pass by advancing the scheduler.
 */
#include "VeskaDock/settings/DockSettingsGroup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

#include "VeskaDock/settings/DockGroupRows.h"
#include "VeskaDock/settings/EditGesture.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock::test {
namespace {

using Control = DockGroupRows::Control;
using zavorovu::AppConfig;
using zavorovu::DockConfig;

// Reduces rows to their controls, so one vector comparison checks both which rows are there and
// their order.
std::vector<Control> controls(const std::vector<DockGroupRows::Row>& rows) {
    std::vector<Control> found;
    for (const auto& row : rows) found.push_back(row.control);
    return found;
}

TEST(DockGroupRows, WhichRowsShowAndWhereTheLinesAre) {
    zavorovu::SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    DockConfig plain("Plain", uuids);
    // A copy of plain, so the two differ just in auto-hide and the open-applications item.
    DockConfig hiding = plain;
    hiding.behavior.autoHide = true;
    hiding.items.emplace_back(zavorovu::ItemKind::runningApps, std::nullopt, "", zavorovu::ItemsMode::shared, uuids);
    // These eight rows are expected in each case and in this order; the other rows go around them.
    const std::vector<Control> always{Control::edge,          Control::size,          Control::glass,
                                      Control::magnification, Control::indicators,    Control::trashFull,
                                      Control::autoHide,      Control::hideFullscreen};
    // The Dock is held by reference, so plain and hiding have to outlive the table.
    struct Case {
        const DockConfig& dock;
        bool accessibility;
        std::size_t screens;
        std::vector<Control> extra;  // before (scope) and after the common rows
        bool fullscreenLine;
    };
    // The line under the fullscreen row is expected just where another row follows it. With
    // permission or peek after it the flag is true; with nothing after it, or just scope ahead of
    // the common rows, it is false.
    const Case cases[] = {
        {plain, false, 1, {Control::permission}, true},
        {plain, true, 2, {}, false},
        {hiding, false, 2, {Control::scope, Control::peek}, true},
        {hiding, true, 1, {Control::scope}, false},
    };
    for (const Case& c : cases) {
        const auto rows = DockGroupRows::rows({c.dock, config, c.accessibility, c.screens, "Accessibility"});
        // Scope goes first and the other extras last: the third case becomes scope, the eight
        // common rows, then peek, ten in all.
        std::vector<Control> expected;
        if (!c.extra.empty() && c.extra.front() == Control::scope) expected.push_back(Control::scope);
        expected.insert(expected.end(), always.begin(), always.end());
        for (Control extra : c.extra)
            if (extra != Control::scope) expected.push_back(extra);
        EXPECT_EQ(controls(rows), expected);
        const auto fullscreen = std::find_if(rows.begin(), rows.end(),
                                             [](const auto& row) { return row.control == Control::hideFullscreen; });
        EXPECT_EQ(fullscreen->divider, c.fullscreenLine);
        // A last row draws no line beneath itself. The fullscreen row is left out here because its
        // line was compared just above.
        EXPECT_FALSE(rows.back().divider && rows.back().control != Control::hideFullscreen);
    }
    const auto hint = DockGroupRows::rows({plain, config, false, 1, "Accessibility"}).back();
    EXPECT_EQ(hint.title, "Keep windows clear of this Dock");
    EXPECT_EQ(hint.subtitle, "Until you allow Accessibility, maximized windows go under a Dock that is always shown.");
    // Two Docks sharing one list change the wording of the same row from one Dock to all of them.
    config.docks = {plain, plain};
    config.itemsMode = zavorovu::ItemsMode::shared;
    EXPECT_EQ(DockGroupRows::rows({plain, config, false, 1, "Accessibility"}).back().title,
              "Keep windows clear of your Docks");
}

TEST(DockGroupRows, HowSlidersPickersAndSwitchesAreStored) {
    // Whole sizes, halves away from zero; magnification in steps of 0.05.
    const std::pair<double, double> sizes[] = {{16, 16}, {47.5, 48}, {47.49, 47}, {127.6, 128}};
    for (const auto& [slider, stored] : sizes) EXPECT_EQ(DockGroupRows::storedIconSize(slider), stored) << slider;
    // 1.77 is 35.4 steps of 0.05, which rounds to 35 and gives 1.75. The comparison allows a tiny
    // difference because most such multiples have no exact binary form.
    const std::pair<double, double> scales[] = {{1.1, 1.1}, {1.124, 1.1}, {1.125, 1.15}, {2.49, 2.5}, {1.77, 1.75}};
    for (const auto& [slider, stored] : scales)
        EXPECT_NEAR(DockGroupRows::storedMagnification(slider), stored, 1e-12) << slider;
    // Following the system is stored as no value, and shownGlass turns a missing value back into
    // that choice.
    EXPECT_EQ(DockGroupRows::storedGlass(zavorovu::DockGlassEffect::system), std::nullopt);
    EXPECT_EQ(DockGroupRows::storedGlass(zavorovu::DockGlassEffect::frosted), zavorovu::DockGlassEffect::frosted);
    EXPECT_EQ(DockGroupRows::shownGlass(std::nullopt), zavorovu::DockGlassEffect::system);

    namespace keys = zavorovu::PreferenceKeys;
    std::map<std::string, std::string> preferences;
    EXPECT_TRUE(DockGroupRows::indicatorsOn(preferences));
    EXPECT_FALSE(DockGroupRows::trashFullOn(preferences));
    EXPECT_FALSE(DockGroupRows::peekOn(preferences));
    // Neither word is "true" or "false", so each switch keeps the state it has with no preference
    // at all.
    preferences = {{std::string(keys::runningIndicators), "no"}, {std::string(keys::showTrashFullIcon), "yes"}};
    EXPECT_TRUE(DockGroupRows::indicatorsOn(preferences)) << "off only when exactly \"false\"";
    EXPECT_FALSE(DockGroupRows::trashFullOn(preferences)) << "on only when exactly \"true\"";
}

class DockSettingsGroupTest : public SettingsTest {
protected:
    void SetUp() override {
        AppConfig config = settledConfig(0);
        config.docks = {dockOn("A", "Main")};
        start(config);
        // The group works on the fixture's store and scheduler, so its edits and its timing can be
        // observed from the tests. As a member of the derived fixture it is destroyed before what
        // the base class holds.
        group = std::make_unique<DockSettingsGroup>(
            DockSettingsGroup::Environment{*store, scheduler, nullptr, "Accessibility"});
        show();
    }
    void show() { group->showDock(store->config().docks.front(), std::nullopt, 1); }
    const DockConfig& dock() const { return store->config().docks.front(); }

    std::unique_ptr<DockSettingsGroup> group;
};

TEST_F(DockSettingsGroupTest, ADragOfTheSizeSliderIsOneUndoStepOfWholeSizes) {
    const std::size_t steps = store->undoStack().size();
    const double original = dock().style.iconSize;
    QSlider* slider = group->sizeSlider();
    ASSERT_TRUE(slider);
    slider->setSliderDown(true);
    // More ticks than the history holds: the older steps stay.
    for (int value = 16; value <= 128; ++value) {
        // Each of the 113 values is followed by a refresh, which must neither end the drag nor
        // split it into several steps.
        slider->setValue(value);
        show();
    }
    slider->setSliderDown(false);
    EXPECT_EQ(dock().style.iconSize, 128);
    EXPECT_EQ(store->undoStack().size(), steps + 1);
    store->undo();
    EXPECT_EQ(dock().style.iconSize, original);

    // Keys in a run are one step; after a pause the next run is another.
    const std::size_t before = store->undoStack().size();
    // Set without the slider held down, these count as key presses. The pause after them closes
    // the first step at 62, and 70 makes the second.
    for (int value : {60, 61, 62}) slider->setValue(value);
    scheduler.advance(EditGesture::keyPause + 0.01);
    slider->setValue(70);
    scheduler.advance(EditGesture::keyPause + 0.01);
    EXPECT_EQ(store->undoStack().size(), before + 2);
    EXPECT_EQ(dock().style.iconSize, 70);
}

TEST_F(DockSettingsGroupTest, MagnificationFollowsItsSwitchAndGlassFollowSystemRemovesTheChoice) {
    QSlider* scale = group->magnificationSlider();
    ASSERT_TRUE(scale);
    EXPECT_FALSE(scale->isEnabled()) << "magnification is off";
    // The magnification switch is reached as the first check box beside the slider, so the order
    // of the boxes in that row matters here.
    auto* magnify = qobject_cast<QCheckBox*>(scale->parentWidget()->findChildren<QCheckBox*>().value(0));
    ASSERT_TRUE(magnify);
    magnify->click();
    show();
    EXPECT_TRUE(dock().style.magnification);
    EXPECT_TRUE(scale->isEnabled());
    // The slider counts in hundredths: 177 is 1.77, stored as 1.75.
    scale->setValue(177);
    EXPECT_NEAR(dock().style.magnificationScale, 1.75, 1e-12);

    auto* glass = qobject_cast<QComboBox*>(group->control(Control::glass));
    ASSERT_TRUE(glass);
    // Emits the signal a user's pick would send. Entry 2 is the frosted glass and entry 0 follows
    // the system.
    glass->activated(2);
    EXPECT_EQ(dock().style.glassEffect, zavorovu::DockGlassEffect::frosted);
    glass->activated(0);
    EXPECT_EQ(dock().style.glassEffect, std::nullopt) << "Follow System stores no choice";

    auto* indicators = qobject_cast<QCheckBox*>(group->control(Control::indicators));
    show();
    ASSERT_TRUE(indicators->isChecked());
    // Off is written as "false", while on removes the entry, since a missing one already reads as
    // on.
    indicators->click();
    EXPECT_EQ(store->config().preferences.at(std::string(zavorovu::PreferenceKeys::runningIndicators)), "false");
    indicators->click();
    EXPECT_EQ(store->config().preferences.count(std::string(zavorovu::PreferenceKeys::runningIndicators)), 0u);
}

}  // namespace
}  // namespace veskadock::test
