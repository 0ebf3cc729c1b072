/*
 * Checks what AppConfig::validated and DockConfig::normalized refuse, in which order and with
 * which message, and what they repair instead. The tests start from a small valid configuration or
 * Dock, damage some fields, and compare either the refusal text or the repaired values. The
 * refusal helpers turn an outcome into a string, with "<accepted>" for no refusal, so both
 * outcomes fit in one table. Validation returns a new value and leaves its input as it was, and
 * several tests rely on this by changing one object step by step and validating it again.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ModelTestSupport.h"
#include "ZavoRovu/model/ShortcutValidation.h"

#include <functional>
#include <limits>

using namespace zavorovu;

namespace {

// Numbers out of range are mostly moved to the nearest limit, but NaN and the infinities are
// refused. These two constants set off the refusals for numbers that are not finite.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Two Docks with one item each, valid as they stand.
AppConfig baseConfiguration(UuidGenerator& uuids) {
    AppConfig config(uuids);
    // Two Docks are needed so that the rows below can give the second one the id of the first, or
    // its item the id of the other's item. All ids come from the one generator, so they differ to
    // begin with.
    for (const char* name : {"One", "Two"}) {
        DockConfig dock(name, uuids);
        dock.items.push_back(
            DockItem(ItemKind::app, std::nullopt, "/Applications/Mail.app", ItemsMode::separate, uuids));
        config.docks.push_back(std::move(dock));
    }
    return config;
}

// Gives the message validated() refuses with, or "<accepted>". The returned configuration is
// dropped, since only the outcome matters here.
std::string refusal(const AppConfig& config) {
    return modeltest::refusalMessage([&] { (void)config.validated(); });
}

std::string refusal(const DockConfig& dock) {
    return modeltest::refusalMessage([&] { (void)dock.normalized(); });
}

// Repeats one character count times. The default takes three bytes in UTF-8, so characters(20001)
// is 60003 bytes long and a limit counted in bytes would show. The piece passed in must be a
// single character that does not join with its own copy, or the count is wrong.
std::string characters(std::size_t count, std::string_view one = "字") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += one;
    return text;
}

}  // namespace

// Each row breaks one limit, in the order validation checks them. Applying a row
// together with all the rows after it must still give the row's own message.
TEST(ConfigValidation, RefusesInCheckOrderWithItsMessages) {
    struct Row {
        const char* message;
        // Takes the generator as well, because some rows add Docks or items, which need ids of
        // their own.
        std::function<void(AppConfig&, UuidGenerator&)> damage;
    };
    // The order of the rows is the expected order of the checks, so a new check needs its row at
    // the matching place. Neighbouring rows with the same message do not fix the order between
    // themselves.
    const Row rows[] = {
        {"不支持的配置版本 0", [](AppConfig& c, UuidGenerator&) { c.version = 0; }},
        {"Dock 数量或 ID 不合法",
         [](AppConfig& c, UuidGenerator& u) {
             while (c.docks.size() < 129) c.docks.push_back(DockConfig("More", u));
         }},
        {"Dock 数量或 ID 不合法", [](AppConfig& c, UuidGenerator&) { c.docks[1].id = c.docks[0].id; }},
        {"存在重复组件 ID", [](AppConfig& c, UuidGenerator&) { c.docks[1].items[0].id = c.docks[0].items[0].id; }},
        {"配置数量超过限制",
         [](AppConfig& c, UuidGenerator&) {
             // The retired key is one of the 129 entries. Were it dropped before counting, 128
             // would remain, which is within the limit, and the row would not be refused.
             c.preferences["previewLabels"] = "retired keys count too";
             for (int i = 0; c.preferences.size() < 129; ++i) c.preferences["key" + std::to_string(i)] = "1";
         }},
        {"采样时间不合法", [](AppConfig& c, UuidGenerator&) { c.samplingInterval = notANumber; }},
        {"每个 Dock 最多 256 个组件",
         [](AppConfig& c, UuidGenerator& u) {
             // The loop goes by size and not by a fixed number of additions, because the Dock
             // already holds an item. It ends at 257, one over the limit.
             while (c.docks[0].items.size() < 257) {
                 c.docks[0].items.push_back(DockItem(ItemKind::spacer, std::nullopt, "", ItemsMode::separate, u));
             }
         }},
        {"每个 Dock 最多 128 个屏幕位置",
         [](AppConfig& c, UuidGenerator&) {
             // The later row that adds the placement "bad" has already run when this one does.
             // Going by size still ends at exactly 129 entries.
             for (int i = 0; c.docks[0].screenPlacements.size() < 129; ++i) {
                 c.docks[0].screenPlacements["display-" + std::to_string(i)] = Placement();
             }
         }},
        {"隐藏延迟含非有限数字", [](AppConfig& c, UuidGenerator&) { c.docks[0].behavior.revealDelay = infinity; }},
        {"快捷键需包含 Command、Control 或 Option，且键码有效",
         [](AppConfig& c, UuidGenerator&) {
             // Shift is the one modifier that does not make a shortcut valid by itself, so key 5
             // with Shift alone is refused.
             c.docks[0].behavior.shortcutKey = 5;
             c.docks[0].behavior.shortcutModifiers = ShortcutValidation::shiftModifier;
         }},
        {"外观含非有限数字", [](AppConfig& c, UuidGenerator&) { c.docks[0].style.thickness = notANumber; }},
        {"位置含非有限数字", [](AppConfig& c, UuidGenerator&) { c.docks[0].placement.leftPadding = infinity; }},
        {"位置含非有限数字", [](AppConfig& c, UuidGenerator&) { c.docks[0].screenPlacements["bad"].x = notANumber; }},
        {"唤出区域或 Notch 尺寸不合法",
         [](AppConfig& c, UuidGenerator&) { c.docks[0].behavior.notchHeight = notANumber; }},
        {"展开悬停区域含非有限数字",
         [](AppConfig& c, UuidGenerator&) { c.docks[0].behavior.extraHoverArea = -infinity; }},
        {"组件文件或选项过多",
         [](AppConfig& c, UuidGenerator&) {
             // Unlike the files of an item, options are a map, so each needs its own key to reach
             // 4097.
             auto& options = c.docks[0].items[0].options;
             for (int i = 0; options.size() < 4097; ++i) options["o" + std::to_string(i)] = "";
         }},
        {"隐藏延迟含非有限数字", [](AppConfig& c, UuidGenerator&) { c.docks[1].behavior.hideDelay = notANumber; }},
        {"外观含非有限数字", [](AppConfig& c, UuidGenerator&) { c.defaults.style.iconSize = infinity; }},
        {"快捷键或偏好不合法", [](AppConfig& c, UuidGenerator&) { c.shortcutKeyCode = 128; }},
        {"快捷键或偏好不合法", [](AppConfig& c, UuidGenerator&) { c.preferences["excludedApps"] = characters(20001); }},
        {"全局快捷键修饰键不合法",
         [](AppConfig& c, UuidGenerator&) { c.preferences["globalShortcutModifiers"] = "abc"; }},
        {"快捷键需包含 Command、Control 或 Option，且键码有效",
         [](AppConfig& c, UuidGenerator&) { c.preferences["globalShortcutModifiers"] = "512"; }},
    };
    const std::size_t count = std::size(rows);
    // Round first applies its own row and all rows after it. Round 0 has every fault at once and
    // must report the version; the last round has only the modifiers "512".
    for (std::size_t first = 0; first < count; ++first) {
        SequentialUuidGenerator uuids;
        AppConfig config = baseConfiguration(uuids);
        // If the base were refused by itself, its message could hide the row's, so this is checked
        // before any damage.
        ASSERT_EQ(refusal(config), "<accepted>");
        // Later rows first, so that an earlier row's value wins where two touch one field.
        for (std::size_t row = count; row-- > first;) rows[row].damage(config, uuids);
        // Only the first failed check may speak. A check moved ahead of its place shows up here as
        // another row's message.
        EXPECT_EQ(refusal(config), rows[first].message) << "row " << first;
    }
}

TEST(ConfigValidation, LimitsAreInclusive) {
    SequentialUuidGenerator uuids;
    AppConfig config = baseConfiguration(uuids);
    while (config.docks.size() < 128) config.docks.push_back(DockConfig("More", uuids));
    // Fills the Dock to exactly 256 items, counting the one it starts with; the refusal test above
    // uses 257.
    while (config.docks[0].items.size() < 256) {
        config.docks[0].items.push_back(DockItem(ItemKind::spacer, std::nullopt, "", ItemsMode::separate, uuids));
    }
    for (int i = 0; config.docks[0].screenPlacements.size() < 128; ++i) {
        config.docks[0].screenPlacements["display-" + std::to_string(i)] = Placement();
    }
    auto& files = config.docks[1].items[0].files;
    // The paths all differ, so 4096 files remain even after repeated paths are removed.
    for (int i = 0; files.size() < 4096; ++i) files.push_back("/f" + std::to_string(i));
    // Each family is one character to a reader but five code points and 18 bytes. The text has
    // 100000 code points, so counting anything smaller than whole characters would exceed 20000
    // and refuse it.
    config.preferences["excludedApps"] =
        characters(20000, "👨‍👩‍👧");  // counted as user-perceived characters
    // The same item id in a Dock and in the template is no clash.
    config.defaults.items.push_back(config.docks[0].items[0]);
    // All limits are reached in one configuration, and the message of a failure tells which of
    // them was taken as exceeded.
    EXPECT_EQ(refusal(config), "<accepted>");
}

TEST(ConfigValidation, RetiredPreferencesAreDroppedBeforeTheirLengthCounts) {
    SequentialUuidGenerator uuids;
    AppConfig config = baseConfiguration(uuids);
    // Goes through the list of retired keys itself, so a key added there is covered without a
    // change here.
    for (std::string_view key : AppConfig::retiredWindowPreviewPreferences) config.preferences[std::string(key)] = "x";
    // 20001 characters would be refused in a key that is kept, as with excludedApps above.
    // Acceptance here shows that retired keys go before lengths are checked.
    config.preferences["previewLabels"] = characters(20001);
    config.preferences["unknownFutureKey"] = "kept";
    // The leading zero must survive: the text is checked as a number but stored as it was written.
    // 6400 is 0x1900 and includes the bit 0x100, so the shortcut itself is valid.
    config.preferences["globalShortcutModifiers"] = "06400";
    const AppConfig validated = config.validated();
    // The whole map is compared, so a retired key left behind, an unknown key lost or a key added
    // would each fail.
    EXPECT_EQ(validated.preferences,
              (std::map<std::string, std::string>{{"globalShortcutModifiers", "06400"}, {"unknownFutureKey", "kept"}}));

    // 128 entries of which three are retired pass and come back with 125.
    config.preferences.clear();
    // The assignment replaces the whole map. The loop then adds key0 to key124, which makes 128
    // entries with the three retired ones.
    config.preferences = {{"previewRows", "1"}, {"previewSort", "1"}, {"previewWidth", "1"}};
    for (int i = 0; config.preferences.size() < 128; ++i) config.preferences["key" + std::to_string(i)] = "1";
    // 128 pass the count with the retired keys included, and 128 - 3 = 125 come back.
    EXPECT_EQ(config.validated().preferences.size(), 125u);
}

TEST(ConfigValidation, GlobalShortcutModifiers) {
    struct Case {
        // Absent and empty differ: without the entry the configuration is accepted, with an empty
        // text it is refused.
        std::optional<std::string> modifiers;  // none: absent
        std::int64_t keyCode;
        const char* message;
    };
    const char* const badModifiers = "全局快捷键修饰键不合法";
    const char* const badShortcut = "快捷键需包含 Command、Control 或 Option，且键码有效";
    // The text must first be a plain decimal number that fits 32 bits without a sign. 4294967295
    // does and fails only as a shortcut, while 4294967296 is refused as text. Key code -1 allows
    // "512", which is Shift alone, and "0", but not a bit outside the four modifiers. The key
    // code's own range comes first, so -2 gives the general message although 6400 is valid.
    const Case cases[] = {
        {std::nullopt, 2, "<accepted>"}, {"4096", 2, "<accepted>"},
        {"512", 2, badShortcut},         {"512", -1, "<accepted>"},
        {"0", -1, "<accepted>"},         {"1", -1, badShortcut},  // a bit outside the four
        {"letters", 2, badModifiers},    {"", 2, badModifiers},
        {" 6400", 2, badModifiers},      {"6400.0", 2, badModifiers},
        {"-256", 2, badModifiers},       {"4294967296", 2, badModifiers},
        {"4294967295", 2, badShortcut},  {"6400", -2, "快捷键或偏好不合法"},
    };
    for (const Case& c : cases) {
        SequentialUuidGenerator uuids;
        AppConfig config = baseConfiguration(uuids);
        config.shortcutKeyCode = c.keyCode;
        // Leaves the entry out altogether for the absent case instead of storing an empty text.
        if (c.modifiers) config.preferences["globalShortcutModifiers"] = *c.modifiers;
        EXPECT_EQ(refusal(config), c.message) << c.modifiers.value_or("<absent>") << " " << c.keyCode;
    }
}

TEST(ConfigValidation, ShortcutRule) {
    using ShortcutValidation::isValid;
    EXPECT_TRUE(isValid(-1, 0));
    // 0x1b00 is 0x1000 + 0x800 + 0x200 + 0x100, all four modifiers together. Key code -1 goes with
    // none of them as well as with all.
    EXPECT_TRUE(isValid(-1, 0x1b00));
    // 127 is the highest key code, and 128 is refused below with the same modifier.
    EXPECT_TRUE(isValid(127, 0x100));
    EXPECT_TRUE(isValid(0, 0x800));
    EXPECT_FALSE(isValid(0, 0));
    // 0x200 is Shift, which is not enough for a real key; 0x100 and 0x800 each are.
    EXPECT_FALSE(isValid(0, 0x200));
    EXPECT_FALSE(isValid(128, 0x100));
    EXPECT_FALSE(isValid(-2, 0));
    // 0x2000 lies outside 0x1b00, and stray bits are refused even for key code -1.
    EXPECT_FALSE(isValid(-1, 0x2000));
    // validate applies the same rule but throws where isValid returns false.
    EXPECT_THROW(ShortcutValidation::validate(3, 0), ConfigError);
}

TEST(ConfigValidation, RepairsApplicationSettings) {
    SequentialUuidGenerator uuids;
    AppConfig config = baseConfiguration(uuids);
    // A finite sampling time is moved into 1 to 30 and not refused: 0.2 becomes 1 and 100 becomes
    // 30. NaN is refused, as the table of refusals shows.
    config.samplingInterval = 0.2;
    EXPECT_EQ(config.validated().samplingInterval, 1);
    config.samplingInterval = 100;
    EXPECT_EQ(config.validated().samplingInterval, 30);
    // The template Dock is normalised too.
    config.defaults.style.iconSize = 8;
    EXPECT_EQ(config.validated().defaults.style.iconSize, 16);
}

TEST(ConfigValidation, ClampsAndCutsDockBehaviour) {
    struct Case {
        const char* what;
        // One function damages the behaviour and the other checks the normalised copy, so a case
        // can touch several fields and compare them freely.
        std::function<void(DockBehavior&)> stored;
        std::function<bool(const DockBehavior&)> repaired;
    };
    // Numbers move to the nearest limit, such as a notch width of 10 to 32 and one of 1000 to 600.
    // Texts are cut by user-perceived characters: the collapse text keeps five, the family emoji,
    // the é and 123. The symbol keeps 80, and 80 Chinese characters stay whole although they take
    // 240 bytes.
    const Case cases[] = {
        {"hide delay below 0", [](DockBehavior& b) { b.hideDelay = -3; },
         [](const DockBehavior& b) { return b.hideDelay == 0; }},
        {"hide delay above 30", [](DockBehavior& b) { b.hideDelay = 45; },
         [](const DockBehavior& b) { return b.hideDelay == 30; }},
        {"reveal delay above 5", [](DockBehavior& b) { b.revealDelay = 9; },
         [](const DockBehavior& b) { return b.revealDelay == 5; }},
        {"notch width below", [](DockBehavior& b) { b.notchWidth = 10; },
         [](const DockBehavior& b) { return b.notchWidth == 32; }},
        {"notch width above", [](DockBehavior& b) { b.notchWidth = 1000; },
         [](const DockBehavior& b) { return b.notchWidth == 600; }},
        {"notch height above", [](DockBehavior& b) { b.notchHeight = 200; },
         [](const DockBehavior& b) { return b.notchHeight == 120; }},
        {"notch height below", [](DockBehavior& b) { b.notchHeight = 2; },
         [](const DockBehavior& b) { return b.notchHeight == 8; }},
        {"reveal distance", [](DockBehavior& b) { b.floatingRevealDistance = -1; },
         [](const DockBehavior& b) { return b.floatingRevealDistance == 0; }},
        {"hover area", [](DockBehavior& b) { b.extraHoverArea = 500; },
         [](const DockBehavior& b) { return b.extraHoverArea == 100; }},
        {"collapse text of seven characters", [](DockBehavior& b) { b.collapseText = "👨‍👩‍👧é1234567"; },
         [](const DockBehavior& b) { return b.collapseText == "👨‍👩‍👧é123"; }},
        {"collapse symbol of 100 characters", [](DockBehavior& b) { b.collapseSymbol = characters(100, "s"); },
         [](const DockBehavior& b) { return b.collapseSymbol == characters(80, "s"); }},
        {"collapse symbol of 80 characters stays", [](DockBehavior& b) { b.collapseSymbol = characters(80, "中"); },
         [](const DockBehavior& b) { return b.collapseSymbol == characters(80, "中"); }},
        {"level and front click are left alone",
         [](DockBehavior& b) {
             // Hiding is switched on because a Dock that keeps its space and does not hide is
             // given the level "dock", which would overwrite the level tested here.
             b.autoHide = true;
             b.level = "desktop";
             b.frontClick = "Hide";
         },
         [](const DockBehavior& b) { return b.level == "desktop" && b.frontClick == "Hide"; }},
    };
    for (const Case& c : cases) {
        // Each case gets a new Dock, so a value stored by one case cannot affect the next.
        SequentialUuidGenerator uuids;
        DockConfig dock("D", uuids);
        c.stored(dock.behavior);
        EXPECT_TRUE(c.repaired(dock.normalized().behavior)) << c.what;
    }
}

TEST(ConfigValidation, ReplacesTextsOutsideTheirSets) {
    struct Case {
        // A pointer to the member lets one loop run the same three checks on every text field.
        std::string DockBehavior::*field;
        const char* kept;
        const char* replacement;
    };
    // Each kept value differs from its replacement, so a field that is always reset would fail the
    // first check.
    const Case cases[] = {
        {&DockBehavior::collapseAnchor, "center", "start"}, {&DockBehavior::expandUsing, "handle", "automatic"},
        {&DockBehavior::handlePosition, "hidden", "start"}, {&DockBehavior::floatingHandleSide, "inward", "automatic"},
        {&DockBehavior::expandTrigger, "both", "hover"},    {&DockBehavior::revealMode, "near", "edge"},
        {&DockBehavior::revealArea, "wide", "standard"},    {&DockBehavior::notchIdle, "hidden", "pill"},
    };
    for (const Case& c : cases) {
        SequentialUuidGenerator uuids;
        // The Dock is not a notch, which matters for notchIdle: "hidden" is kept here but can
        // become "pill" on a notch Dock.
        DockConfig dock("D", uuids);
        dock.behavior.*c.field = c.kept;
        EXPECT_EQ(dock.normalized().behavior.*c.field, c.kept);
        std::string capitalised = c.kept;
        // Turns "center" into "Center" to show that case counts. The arithmetic needs a lower-case
        // ASCII first letter, which every kept value has.
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
        dock.behavior.*c.field = capitalised;
        EXPECT_EQ(dock.normalized().behavior.*c.field, c.replacement) << capitalised;
        // An empty text is not taken as unset and kept, but replaced like any other unknown value.
        dock.behavior.*c.field = "";
        EXPECT_EQ(dock.normalized().behavior.*c.field, c.replacement);
    }
}

TEST(ConfigValidation, NotchDocksSnapToTheirEdge) {
    SequentialUuidGenerator uuids;
    DockConfig dock("Notch", uuids);
    // The style values below are all ones a notch Dock may not keep: full width, magnification, a
    // border and an effect must come back switched off.
    dock.style.notch = true;
    dock.style.fullWidth = true;
    dock.style.magnification = true;
    dock.style.borderWidth = 2;
    dock.style.effect = "rays";
    // The display mode decides the level, which ends as "floating" here and as "dock" once the
    // mode is persistent.
    dock.behavior.setDisplayMode(DockDisplayMode::automatic);
    dock.placement.edge = Edge::floating;
    dock.placement.alignment = 0.3;
    dock.placement.gap = 20;
    dock.placement.offset = 30;
    // This placement keeps its default edge, the bottom, and only its alignment is changed.
    dock.screenPlacements["a"].alignment = 0.2;
    dock.screenPlacements["b"].alignment = 0.8;
    dock.screenPlacements["b"].edge = Edge::left;

    const DockConfig normalized = dock.normalized();
    EXPECT_EQ(normalized.placement.edge, Edge::top);
    EXPECT_EQ(normalized.placement.alignment, 0.5);
    EXPECT_EQ(normalized.placement.gap, 0);
    EXPECT_EQ(normalized.placement.offset, 30);  // only the edge, alignment and gap move
    // The placements for single screens keep their bottom and left edges, unlike the main one,
    // which goes from floating to top. Their alignment moves to an end, 0.2 to 0 and 0.8 to 1,
    // while the main one moves from 0.3 to the middle.
    EXPECT_EQ(normalized.screenPlacements.at("a").alignment, 0);
    EXPECT_EQ(normalized.screenPlacements.at("a").edge, Edge::bottom);
    EXPECT_EQ(normalized.screenPlacements.at("b").alignment, 1);
    EXPECT_EQ(normalized.screenPlacements.at("b").edge, Edge::left);
    EXPECT_FALSE(normalized.style.fullWidth);
    EXPECT_FALSE(normalized.style.magnification);
    EXPECT_EQ(normalized.style.borderWidth, 0);
    EXPECT_EQ(normalized.style.effect, "none");
    EXPECT_EQ(normalized.behavior.level, "floating");

    // A notch Dock that keeps its space and does not hide ends at the level "dock".
    dock.behavior.setDisplayMode(DockDisplayMode::persistent);
    EXPECT_EQ(dock.normalized().behavior.level, "dock");
}

TEST(ConfigValidation, HiddenIdleNotchThatOnlyClicksExpandShowsAPill) {
    SequentialUuidGenerator uuids;
    DockConfig dock("Notch", uuids);
    dock.behavior.expandUsing = "click";
    dock.behavior.notchIdle = "hidden";
    // Without a notch the same pair of settings is left alone, so the repair depends on the style
    // too.
    EXPECT_EQ(dock.normalized().behavior.notchIdle, "hidden");
    dock.style.notch = true;
    EXPECT_EQ(dock.normalized().behavior.notchIdle, "pill");
    dock.behavior.expandUsing = "dock";
    // The stored value is still "hidden", because the call before repaired only its own copy. With
    // "dock" also expanding it, a hidden notch is allowed.
    EXPECT_EQ(dock.normalized().behavior.notchIdle, "hidden");
}

TEST(ConfigValidation, PersistentDocksLeaveFloatingPlacements) {
    SequentialUuidGenerator uuids;
    DockConfig dock("Kept", uuids);
    // Not hiding and reserving space together make the Dock persistent. This outranks the stored
    // level, which goes from "floating" to "dock".
    dock.behavior.autoHide = false;
    dock.behavior.reserveSpace = true;
    dock.behavior.level = "floating";
    dock.placement.edge = Edge::floating;
    // The nearest edge wins. At x 0.9 the right edge is 0.1 away, closer than the others, and y
    // 0.3 becomes the alignment along it.
    dock.placement.x = 0.9;
    dock.placement.y = 0.3;
    dock.screenPlacements["a"].edge = Edge::floating;
    dock.screenPlacements["a"].x = 0.5;
    // y grows upwards: 0.95 is 0.05 from the top, so the placement goes there and not to the
    // bottom.
    dock.screenPlacements["a"].y = 0.95;
    const DockConfig normalized = dock.normalized();
    EXPECT_EQ(normalized.behavior.level, "dock");
    EXPECT_EQ(normalized.placement.edge, Edge::right);
    EXPECT_EQ(normalized.placement.alignment, 0.3);
    EXPECT_EQ(normalized.screenPlacements.at("a").edge, Edge::top);

    // Hiding alone ends the persistent mode, and the floating edge and level then stay as stored.
    dock.behavior.autoHide = true;
    EXPECT_EQ(dock.normalized().placement.edge, Edge::floating);
    EXPECT_EQ(dock.normalized().behavior.level, "floating");
}

TEST(ConfigValidation, RepairsItems) {
    SequentialUuidGenerator uuids;
    DockConfig dock("Items", uuids);
    // The span is held to 1 to 8: 0 and -5 become 1, 9 becomes 8, and 4 stays.
    for (std::int64_t span : {std::int64_t{0}, std::int64_t{9}, std::int64_t{-5}, std::int64_t{4}}) {
        DockItem item(ItemKind::folderStack, std::nullopt, "/f", ItemsMode::separate, uuids);
        item.span = span;
        dock.items.push_back(item);
    }
    // Repeated paths are dropped in favour of their first place. The result /b, /a, /c is not
    // sorted, so the order of the files is kept.
    dock.items[0].files = {"/b", "/a", "/b", "/c", "/a"};
    const DockConfig normalized = dock.normalized();
    EXPECT_EQ(normalized.items[0].span, 1);
    EXPECT_EQ(normalized.items[1].span, 8);
    EXPECT_EQ(normalized.items[2].span, 1);
    EXPECT_EQ(normalized.items[3].span, 4);
    EXPECT_EQ(normalized.items[0].files, (std::vector<std::string>{"/b", "/a", "/c"}));

    // Removing repeats would leave a single path, yet this is refused, so files are counted before
    // repeats are removed.
    dock.items[1].files.assign(4097, "/same");
    EXPECT_EQ(refusal(dock), "组件文件或选项过多");
}

TEST(ConfigValidation, IsIdempotentAndLeavesItsInputAlone) {
    SequentialUuidGenerator uuids;
    const AppConfig config = modeltest::richConfiguration(uuids);
    // validated() must work on a copy of its own. Comparing with this copy catches a repair made
    // in the caller's configuration.
    const AppConfig copy = config;
    const AppConfig once = config.validated();
    EXPECT_EQ(config, copy);
    // A second pass must find nothing left to do. A repair that creates a value another repair
    // would change again fails here.
    EXPECT_EQ(once.validated(), once);
}
