/*
 * Pins the JSON form of the configuration from both sides: values go through the encoder to bytes
 * and back, and hand-built JSON goes through the decoder alone. The helpers build one small valid
 * document, which tests then alter in one place, so a changed outcome can be traced to that
 * alteration. Decoding is strict about types and required keys but repairs no values; range and
 * version checks belong to validated(), which callers run afterwards. Ids absent from the input
 * are drawn from the generator passed in, so the order of decoding decides which id an object
 * gets.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace zavorovu;
using nlohmann::json;

namespace {

// Must stay equal to the "id" literal in handWrittenDock(), since a test compares the decoded id
// with this text.
const char* const dockID = "5F0C6A1E-8B9D-4C2A-9E3F-1A2B3C4D5E6F";

// A Dock object as a hand-edited file would hold it: every required key, nothing more.
json handWrittenDock() {
    // The style values equal those of DockStyle(), which PlacementAndStyleDecoding relies on, so a
    // changed style default must be changed here too. The empty "placement" and "behavior" objects
    // leave their keys to the absent-key rules, and the optional "glassEffect" is left out.
    return json::parse(R"({
        "id": "5F0C6A1E-8B9D-4C2A-9E3F-1A2B3C4D5E6F",
        "name": "Work",
        "enabled": true,
        "displayIDs": [],
        "missingDisplay": "hide",
        "placement": {},
        "screenPlacements": {},
        "style": {
            "iconSize": 48, "spacing": 2, "padding": 7, "radius": 24, "opacity": 1, "borderWidth": 0.5,
            "tint": "#A6A6A6", "accent": "#404044", "material": "native", "theme": "macOS 原生",
            "magnification": false, "magnificationScale": 1.22, "vertical": false, "fullWidth": false,
            "notch": false, "thickness": 0, "effect": "none", "labels": false
        },
        "behavior": {},
        "items": []
    })");
}

// There is no "defaults" key, so the template Dock comes from the decoder. json::array is spelled
// out because a brace list around a single json value may be taken as a copy of that value instead
// of a one-element array.
json documentWith(const json& dock) { return json{{"version", 1}, {"docks", json::array({dock})}}; }

// Missing ids come from a generator of the call's own.
AppConfig decode(const json& document) {
    // A fresh generator restarts the id sequence, so two calls with the same document give equal
    // results. The tree is dumped to text first, which takes it through the parser as a real file
    // would be.
    SequentialUuidGenerator uuids;
    return decodeAppConfig(document.dump(), uuids);
}

}  // namespace

TEST(ConfigCoding, EveryKindEdgeModeAndOptionRoundTrips) {
    SequentialUuidGenerator uuids;
    const AppConfig config = modeltest::richConfiguration(uuids);
    const std::string bytes = encodeAppConfig(config);
    // The generator has already moved on past the ids in config, so an id lost in writing would
    // come back as a different one and break the equality. The configuration must not hold a hide
    // delay of exactly 0.8, because that stored value reads back as the default.
    EXPECT_EQ(decodeAppConfig(bytes, uuids), config);
    // Comparing bytes also catches differences that operator== does not see, such as the sign of a
    // zero.
    EXPECT_EQ(encodeAppConfig(decodeAppConfig(bytes, uuids)), bytes);

    const AppConfig validated = config.validated();
    EXPECT_EQ(decodeAppConfig(encodeAppConfig(validated), uuids), validated);
}

TEST(ConfigCoding, EncodingIsByteStableAndIgnoresTheProcessLocale) {
    SequentialUuidGenerator uuids;
    const AppConfig config = modeltest::richConfiguration(uuids);
    const std::string bytes = encodeAppConfig(config);
    EXPECT_EQ(encodeAppConfig(config), bytes);
    // Both values need a decimal point, so the later comparison under a comma locale has something
    // to get wrong: locale-aware formatting would give 7,25, which is not a JSON number.
    EXPECT_NE(bytes.find("\"samplingInterval\": 7.25"), std::string::npos);
    EXPECT_NE(bytes.find("\"offset\": -12.5"), std::string::npos);

    modeltest::CommaLocale locale;
    // The skip comes after the checks that need no special locale, so those still run on machines
    // without one.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is available";
    EXPECT_EQ(encodeAppConfig(config), bytes);
    EXPECT_EQ(decodeAppConfig(bytes, uuids), config);
}

TEST(ConfigCoding, WritesEveryKeySortedAndPrettyPrinted) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    config.docks.push_back(DockConfig("Solo", uuids));
    config.docks[0].items.push_back(DockItem(ItemKind::trash, std::nullopt, "", ItemsMode::separate, uuids));
    const std::string bytes = encodeAppConfig(config);
    // The prefix is 18 characters long: brace and newline make 2, the indent 2, the quoted key 10,
    // then colon, space, brace and newline. It fixes the two-space indent and "defaults" as the
    // first key.
    EXPECT_EQ(bytes.substr(0, 18), "{\n  \"defaults\": {\n");
    EXPECT_NE(bytes.back(), '\n');

    const json document = json::parse(bytes);
    std::vector<std::string> keys;
    // The parsed object sorts its keys itself, so this list shows which keys are written and not
    // their order in the bytes. The order is covered by the comparison with dump(2) in
    // WriterLaysOutLikeTheJsonLibrary.
    for (const auto& entry : document.items()) keys.push_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"defaults", "docks", "itemsMode", "launchAtLogin", "preferences",
                                              "reduceMotion", "samplingInterval", "shortcutKeyCode", "version"}));
    const json& dock = document["docks"][0];
    // These sizes count the written keys, so a new stored field fails here until its count is
    // raised.
    EXPECT_EQ(dock.size(), 10u);
    EXPECT_EQ(dock["behavior"].size(), 34u);  // no spaceID while absent
    EXPECT_EQ(dock["style"].size(), 18u);     // no glassEffect while absent
    EXPECT_EQ(dock["placement"].size(), 10u);
    const json& item = dock["items"][0];
    EXPECT_EQ(item.size(), 9u);
    // Empty containers are written as {} and [] rather than left out.
    EXPECT_TRUE(item["options"].is_object() && item["options"].empty());
    EXPECT_TRUE(item["files"].is_array() && item["files"].empty());
    EXPECT_EQ(item["icon"], "");

    // Setting the two optionals makes their keys appear, one more in each object than counted
    // above.
    config.docks[0].style.glassEffect = DockGlassEffect::clear;
    config.docks[0].behavior.spaceID = 7;
    const json withOptionals = json::parse(encodeAppConfig(config));
    EXPECT_EQ(withOptionals["docks"][0]["style"]["glassEffect"], "clear");
    EXPECT_EQ(withOptionals["docks"][0]["behavior"]["spaceID"], 7);
    EXPECT_EQ(decodeAppConfig(encodeAppConfig(config), uuids), config);
}

TEST(ConfigCoding, MinimalDocumentTakesEveryDefault) {
    SequentialUuidGenerator uuids;
    const AppConfig config = decodeAppConfig(R"({"version": 1, "docks": []})", uuids);
    EXPECT_EQ(config.version, 1);
    EXPECT_TRUE(config.docks.empty());
    EXPECT_EQ(config.itemsMode, ItemsMode::separate);
    EXPECT_EQ(config.defaults.name, "Dock");
    // With no Docks in the document, the template Dock is the first object to ask for an id, so it
    // gets number 1 of the sequence.
    EXPECT_EQ(config.defaults.id.text(), "00000000-0000-4000-8000-000000000001");
    EXPECT_FALSE(config.launchAtLogin);
    EXPECT_FALSE(config.reduceMotion);
    EXPECT_EQ(config.samplingInterval, 2.0);
    EXPECT_EQ(config.shortcutKeyCode, 2);
    EXPECT_TRUE(config.preferences.empty());
    // Two keys were read but nine are written: saving a minimal file spells out its defaults.
    EXPECT_EQ(json::parse(encodeAppConfig(config)).size(), 9u);

    // Nulls read as absent; unknown keys are ignored and not kept.
    const AppConfig nulls = decodeAppConfig(
        R"({"version": 1, "docks": [], "itemsMode": null, "samplingInterval": null, "preferences": null,
            "futureSetting": {"deep": [1, 2, 3]}})",
        uuids);
    EXPECT_EQ(nulls.itemsMode, ItemsMode::separate);
    EXPECT_EQ(nulls.samplingInterval, 2.0);
    EXPECT_EQ(encodeAppConfig(nulls).find("futureSetting"), std::string::npos);
}

TEST(ConfigCoding, HandWrittenDockDecodesWithDerivedDefaults) {
    json dock = handWrittenDock();
    // The second entry has an id and a name of the wrong type, yet does not spoil the document:
    // its kind is not recognised because case matters, so its other keys are not read. The third
    // mixes a lower-case id, a span written as 2.0 and a repeated file.
    dock["items"] = json::parse(R"([
        {"kind": "trash"},
        {"kind": "Folder", "id": 12, "name": 5},
        {"kind": "app", "id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "name": "Mail", "target": "/Applications/Mail.app",
         "span": 2.0, "options": {"dimMinimized": "true"}, "files": ["/a", "/a"], "comment": "ignored"},
        {"kind": "unknown"}
    ])");
    dock["screenPlacements"] = json::parse(R"({"display-1": {"edge": "left", "gap": null}})");
    const AppConfig config = decode(documentWith(dock));
    ASSERT_EQ(config.docks.size(), 1u);
    const DockConfig& decoded = config.docks[0];
    EXPECT_EQ(decoded.id.text(), dockID);

    // Unknown kinds are gone, the rest keep their order.
    ASSERT_EQ(decoded.items.size(), 2u);
    const DockItem& trash = decoded.items[0];
    EXPECT_EQ(trash.kind, ItemKind::trash);
    // An absent name is filled in from the kind.
    EXPECT_EQ(trash.name, "Trash");
    EXPECT_EQ(trash.target, "");
    EXPECT_EQ(trash.span, 1);
    EXPECT_TRUE(trash.options.empty() && trash.files.empty());
    const DockItem& mail = decoded.items[1];
    // Ids are accepted in lower case and come out in upper case, so text comparisons must use the
    // upper-case form.
    EXPECT_EQ(mail.id.text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(mail.span, 2);
    EXPECT_EQ(mail.files, (std::vector<std::string>{"/a", "/a"}));  // the decoder repairs nothing

    Placement fromFile;
    // An absent gap reads as 14. The value is set by hand because the absent-key default is a rule
    // of the decoder, not something to take from Placement().
    fromFile.gap = 14;
    EXPECT_EQ(decoded.placement, fromFile);
    EXPECT_EQ(decoded.screenPlacements.at("display-1").edge, Edge::left);
    // The null gap in the file gives the same 14 as an absent one.
    EXPECT_EQ(decoded.screenPlacements.at("display-1").gap, 14);

    // An empty "behavior" object does not decode to plain DockBehavior(): these three fields take
    // other values when their keys are absent, as BehaviourDecodingDerivesAbsentKeys shows in
    // detail.
    DockBehavior expected;
    expected.bringToScreen = false;
    expected.revealMode = "near";
    expected.floatingHandleSide = "start";
    EXPECT_EQ(decoded.behavior, expected);
}

TEST(ConfigCoding, ItemsOfUnrecognisedKindsAreReadFromDefaultsOnly) {
    SequentialUuidGenerator uuids;
    // Called directly, the item decoder returns a placeholder of kind unknown, while decoding a
    // whole Dock drops such items. The bad id and span are ignored here; the same id on an "app"
    // item throws.
    const DockItem wrongCase = decodeDockItemJson(json::parse(R"({"kind": "Folder", "id": 12, "span": "x"})"), uuids);
    EXPECT_EQ(wrongCase.kind, ItemKind::unknown);
    EXPECT_EQ(wrongCase.name, "不支持的组件");
    // The original kind text is kept under "unsupportedKind". A kind that is literally "unknown"
    // has nothing to preserve, so its options stay empty.
    EXPECT_EQ(wrongCase.options, (std::map<std::string, std::string>{{"unsupportedKind", "Folder"}}));
    EXPECT_FALSE(wrongCase.id.isNil());
    EXPECT_TRUE(decodeDockItemJson(json::parse(R"({"kind": "unknown"})"), uuids).options.empty());
    EXPECT_THROW(decodeDockItemJson(json::parse(R"({"kind": "app", "id": 12})"), uuids), ConfigCodingError);

    const json noID = json::parse(R"({"kind": "app"})");
    // Each decode of an item without an id draws a new one, so reading the same text twice gives
    // items that compare as different.
    EXPECT_NE(decodeDockItemJson(noID, uuids).id, decodeDockItemJson(noID, uuids).id);
    // Neither 0 nor 12 is clamped or refused, so code that uses a span before validation must cope
    // with such values.
    EXPECT_EQ(decodeDockItemJson(json::parse(R"({"kind": "app", "span": 0})"), uuids).span, 0);
    EXPECT_EQ(decodeDockItemJson(json::parse(R"({"kind": "app", "span": 12})"), uuids).span, 12);
}

TEST(ConfigCoding, BehaviourDecodingDerivesAbsentKeys) {
    struct Case {
        const char* stored;
        std::function<void(DockBehavior&)> expect;  // applied to DockBehavior() with the absent-key differences
    };
    // An absent reserveSpace is the opposite of autoHide, and an absent level becomes "floating"
    // when autoHide is on or reserveSpace is off. Stored values win over derived ones. A stored
    // hideDelay of exactly 0.8 is replaced by the default, while 0.81 is kept.
    const Case cases[] = {
        {R"({})", [](DockBehavior&) {}},
        {R"({"autoHide": true})",
         [](DockBehavior& b) {
             b.autoHide = true;
             // Derived: autoHide is true and reserveSpace is absent, so no space is reserved.
             b.reserveSpace = false;
             b.level = "floating";
         }},
        {R"({"autoHide": false, "reserveSpace": false})",
         [](DockBehavior& b) {
             b.reserveSpace = false;
             // Turning reserveSpace off is enough to derive "floating", even though autoHide is
             // false.
             b.level = "floating";
         }},
        {R"({"autoHide": true, "reserveSpace": true})",
         [](DockBehavior& b) {
             b.autoHide = true;
             // Here reserveSpace stays true because it was stored, yet autoHide alone still gives
             // "floating".
             b.level = "floating";
         }},
        {R"({"level": "desktop", "autoHide": true})",
         [](DockBehavior& b) {
             b.autoHide = true;
             b.reserveSpace = false;
             // The stored level beats the derived "floating", while reserveSpace is still derived
             // from autoHide.
             b.level = "desktop";
         }},
        {R"({"hideDelay": 0.8})", [](DockBehavior&) {}},
        {R"({"hideDelay": 0.81})", [](DockBehavior& b) { b.hideDelay = 0.81; }},
        {R"({"hideDelay": null, "revealMode": null})", [](DockBehavior&) {}},
        {R"({"handlePosition": "hidden"})",
         [](DockBehavior& b) {
             b.handlePosition = "hidden";
             // An old-style "hidden" position turns into two separate settings: the handle is made
             // invisible and its side becomes "automatic".
             b.floatingHandleVisible = false;
             b.floatingHandleSide = "automatic";
         }},
        {R"({"handlePosition": "end"})",
         [](DockBehavior& b) {
             b.handlePosition = "end";
             // For "end" the side follows the position; the capitalised "Hidden" further down
             // matches neither special value and leaves the side at "start".
             b.floatingHandleSide = "end";
         }},
        {R"({"handlePosition": "end", "floatingHandleSide": "inward"})",
         [](DockBehavior& b) {
             b.handlePosition = "end";
             // A stored side is not overwritten by the one derived from the position.
             b.floatingHandleSide = "inward";
         }},
        {R"({"handlePosition": "Hidden"})", [](DockBehavior& b) { b.handlePosition = "Hidden"; }},
        {R"({"revealMode": "Sideways", "collapseAnchor": "middle"})",
         [](DockBehavior& b) {
             // Strings with no known meaning are kept as they stand, because the decoder checks
             // their type and not their content.
             b.revealMode = "Sideways";
             b.collapseAnchor = "middle";
         }},
        {R"({"spaceID": 7, "shortcutModifiers": 4294967295, "shortcutKey": -9})",
         [](DockBehavior& b) {
             b.spaceID = 7;
             // This is 2^32 - 1, the largest value the field accepts; one more is refused in
             // WrongTypesMakeTheWholeDocumentUnreadable. The shortcut key, by contrast, may be
             // negative.
             b.shortcutModifiers = 4294967295u;
             b.shortcutKey = -9;
         }},
    };
    for (const Case& c : cases) {
        DockBehavior expected;
        // The absent-key values are set before the case is applied, so a case can override them,
        // as the "hidden" one does with floatingHandleSide.
        expected.bringToScreen = false;
        expected.revealMode = "near";
        expected.floatingHandleSide = "start";  // derived from handlePosition "start"
        c.expect(expected);
        EXPECT_EQ(decodeDockBehaviorJson(json::parse(c.stored)), expected) << c.stored;
    }
}

TEST(ConfigCoding, PlacementAndStyleDecoding) {
    const Placement empty = decodePlacementJson(json::object());
    Placement expected;
    expected.gap = 14;
    EXPECT_EQ(empty, expected);
    EXPECT_EQ(decodePlacementJson(json::parse(R"({"gap": null})")).gap, 14);
    EXPECT_EQ(decodePlacementJson(json::parse(R"({"edge": "floating", "x": 1})")).edge, Edge::floating);

    json style = handWrittenDock()["style"];
    // Holds only while the literal in handWrittenDock() and the defaults of DockStyle() agree.
    EXPECT_EQ(decodeDockStyleJson(style), DockStyle());
    style["glassEffect"] = "frosted";
    EXPECT_EQ(decodeDockStyleJson(style).glassEffect, DockGlassEffect::frosted);
    // A null clears the effect instead of counting as an unknown one; unrecognised text such as
    // "smoky" is refused.
    style["glassEffect"] = nullptr;
    EXPECT_EQ(decodeDockStyleJson(style).glassEffect, std::nullopt);
    // Decoding repairs nothing; normalisation does.
    style["opacity"] = 0.3;
    style["material"] = "glass";
    style["iconSize"] = 500;
    const DockStyle raw = decodeDockStyleJson(style);
    EXPECT_EQ(raw.opacity, 0.3);
    EXPECT_EQ(raw.material, "glass");
    EXPECT_EQ(raw.iconSize, 500);
}

TEST(ConfigCoding, WrongTypesMakeTheWholeDocumentUnreadable) {
    struct Case {
        const char* what;
        std::function<void(json&)> damage;  // applied to a valid document with one Dock
    };
    // Returns a reference into the document passed in, so an edit made through it damages that
    // document and not a copy.
    const auto dock = [](json& document) -> json& { return document["docks"][0]; };
    const auto item = [dock](json& document) -> json& {
        json& items = dock(document)["items"];
        // The hand-written Dock has no items, so one is added on demand. It must be of a
        // recognised kind: for an unrecognised one the decoder skips the other keys and the damage
        // would go unnoticed.
        if (items.empty()) items.push_back(json{{"kind", "app"}});
        return items[0];
    };
    // Each entry breaks one thing. Among the numbers, 9223372036854775808 is 2^63, one above the
    // largest signed 64-bit integer.
    const Case cases[] = {
        {"no version", [](json& d) { d.erase("version"); }},
        {"null version", [](json& d) { d["version"] = nullptr; }},
        {"fractional version", [](json& d) { d["version"] = 1.5; }},
        {"version as text", [](json& d) { d["version"] = "1"; }},
        {"version beyond 64 bits", [](json& d) { d["version"] = 9223372036854775808ull; }},
        {"no docks", [](json& d) { d.erase("docks"); }},
        {"docks as object", [](json& d) { d["docks"] = json::object(); }},
        {"unknown items mode", [](json& d) { d["itemsMode"] = "Shared"; }},
        {"items mode as number", [](json& d) { d["itemsMode"] = 1; }},
        {"launchAtLogin as text", [](json& d) { d["launchAtLogin"] = "true"; }},
        {"launchAtLogin as number", [](json& d) { d["launchAtLogin"] = 1; }},
        {"samplingInterval as text", [](json& d) { d["samplingInterval"] = "2"; }},
        {"preference value as number",
         [](json& d) {
             d["preferences"] = json{{"a", 1}};
         }},
        {"preference value null",
         [](json& d) {
             // A null standing for the whole of "preferences" reads as absent, but a null inside
             // the map is an error.
             d["preferences"] = json{{"a", nullptr}};
         }},
        {"defaults without items",
         [](json& d) {
             // The template is a complete copy of the valid Dock before "items" is removed, so the
             // missing key is the only cause of the refusal. It shows that the template must meet
             // the same requirements as a Dock.
             d["defaults"] = d["docks"][0];
             d["defaults"].erase("items");
         }},
        {"Dock without items", [dock](json& d) { dock(d).erase("items"); }},
        {"Dock without style", [dock](json& d) { dock(d).erase("style"); }},
        {"Dock with null name", [dock](json& d) { dock(d)["name"] = nullptr; }},
        {"Dock id not a UUID", [dock](json& d) { dock(d)["id"] = "not-a-uuid"; }},
        {"display id as number", [dock](json& d) { dock(d)["displayIDs"] = json::array({1}); }},
        {"screen placement as array",
         [dock](json& d) {
             dock(d)["screenPlacements"] = json{{"a", json::array()}};
         }},
        {"screen placement null",
         [dock](json& d) {
             // A null is allowed for a single field such as gap, but not in place of a whole
             // screen placement.
             dock(d)["screenPlacements"] = json{{"a", nullptr}};
         }},
        {"placement gap as text", [dock](json& d) { dock(d)["placement"]["gap"] = "6"; }},
        {"unknown edge", [dock](json& d) { dock(d)["placement"]["edge"] = "Bottom"; }},
        {"style without labels", [dock](json& d) { dock(d)["style"].erase("labels"); }},
        {"style with null tint", [dock](json& d) { dock(d)["style"]["tint"] = nullptr; }},
        {"unknown glass effect", [dock](json& d) { dock(d)["style"]["glassEffect"] = "smoky"; }},
        {"autoHide as text", [dock](json& d) { dock(d)["behavior"]["autoHide"] = "true"; }},
        {"negative spaceID", [dock](json& d) { dock(d)["behavior"]["spaceID"] = -1; }},
        {"fractional spaceID", [dock](json& d) { dock(d)["behavior"]["spaceID"] = 2.5; }},
        {"modifiers beyond 32 bits", [dock](json& d) { dock(d)["behavior"]["shortcutModifiers"] = 4294967296ull; }},
        {"negative modifiers", [dock](json& d) { dock(d)["behavior"]["shortcutModifiers"] = -256; }},
        {"shortcut key as fraction", [dock](json& d) { dock(d)["behavior"]["shortcutKey"] = 3.25; }},
        {"badge exclusion as number", [dock](json& d) { dock(d)["behavior"]["badgeExclusions"] = json::array({1}); }},
        {"badge exclusions as text", [dock](json& d) { dock(d)["behavior"]["badgeExclusions"] = "a"; }},
        {"item without kind", [item](json& d) { item(d).erase("kind"); }},
        {"item kind null", [item](json& d) { item(d)["kind"] = nullptr; }},
        {"item kind as number", [item](json& d) { item(d)["kind"] = 3; }},
        {"item as array", [dock](json& d) { dock(d)["items"] = json::array({json::array()}); }},
        {"fractional span", [item](json& d) { item(d)["span"] = 1.5; }},
        {"span as text", [item](json& d) { item(d)["span"] = "1"; }},
        {"showLabel as number", [item](json& d) { item(d)["showLabel"] = 0; }},
        {"option value as Boolean",
         [item](json& d) {
             // Option values must be text; a Boolean is not converted to "true".
             item(d)["options"] = json{{"a", true}};
         }},
        {"files as object", [item](json& d) { item(d)["files"] = json::object(); }},
        {"file as null", [item](json& d) { item(d)["files"] = json::array({nullptr}); }},
        {"item id in lower-case braces", [item](json& d) { item(d)["id"] = "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"; }},
    };
    for (const Case& c : cases) {
        json document = documentWith(handWrittenDock());
        // Proves that the document is readable before the damage, so the exception below can only
        // come from the damage. It is rebuilt for each case to keep damages from adding up.
        ASSERT_NO_THROW(decode(document)) << c.what;
        c.damage(document);
        EXPECT_THROW(decode(document), ConfigCodingError) << c.what;
    }
}

TEST(ConfigCoding, NumbersAreReadWithoutLoss) {
    SequentialUuidGenerator uuids;
    json document = documentWith(handWrittenDock());
    document["samplingInterval"] = 3;                                       // an integer for a number
    document["shortcutKeyCode"] = 5.0;                                      // an integral fraction for an integer
    // This is 2^64 - 1, which a double cannot hold: it would round to 2^64. The check fails if the
    // value passes through floating point on the way.
    document["docks"][0]["behavior"]["spaceID"] = 18446744073709551615ull;  // the largest
    const AppConfig config = decode(document);
    EXPECT_EQ(config.samplingInterval, 3.0);
    EXPECT_EQ(config.shortcutKeyCode, 5);
    EXPECT_EQ(config.docks[0].behavior.spaceID, 18446744073709551615ull);

    // A number too large for a double is no infinity in disguise.
    const std::string text = R"({"version": 1, "docks": [], "samplingInterval": 1e400})";
    EXPECT_THROW(decodeAppConfig(text, uuids), ConfigCodingError);
    // 1e30 is a finite whole number, so being integral is not enough; the decoder must also check
    // the range before converting to an integer.
    EXPECT_THROW(decodeAppConfig(R"({"version": 1e30, "docks": []})", uuids), ConfigCodingError);
}

TEST(ConfigCoding, RefusesDocumentsThatAreNotPlainJson) {
    SequentialUuidGenerator uuids;
    // Covers empty and malformed text, trailing content, repeated keys at two levels, a root that
    // is not an object, invalid UTF-8 and excessive nesting. Repeated keys need a check of their
    // own, because the library's parser accepts them. The last two inputs differ in kind: one is
    // extremely deep, the other has just 65 arrays under a key that is not otherwise read.
    for (const std::string& text : {
             std::string(""),
             std::string("not json"),
             std::string(R"({"version": 1, "docks": []} trailing)"),
             std::string(R"({"version": 1, "docks": [], "version": 2})"),
             std::string(R"({"version": 1, "docks": [], "preferences": {"a": "1", "a": "2"}})"),
             std::string(R"([1, 2])"),
             std::string("{\"version\": 1, \"docks\": [], \"preferences\": {\"a\": \"\xff\"}}"),
             std::string(100000, '[') + std::string(100000, ']'),
             std::string(R"({"version": 1, "docks": [], "x": )") + std::string(65, '[') + std::string(65, ']') + "}",
         }) {
        // The text is cut for the failure message because one input is 200000 characters long.
        EXPECT_THROW(decodeAppConfig(text, uuids), ConfigCodingError) << text.substr(0, 60);
    }
    // Depth within the bound is fine, even in keys nobody reads.
    const std::string nested =
        R"({"version": 1, "docks": [], "x": )" + std::string(50, '[') + std::string(50, ']') + "}";
    // Fifty levels pass and 65 fail, so the bound lies between them; its exact value is not fixed
    // here.
    EXPECT_NO_THROW(decodeAppConfig(nested, uuids));
}

TEST(ConfigCoding, ErrorsNameTheOffendingValue) {
    json document = documentWith(handWrittenDock());
    // The first item is valid, so the index 1 in the expected message shows that the path points
    // at the failing element and not at the start of the list.
    document["docks"][0]["items"] = json::array({json{{"kind", "app"}}, json{{"kind", "app"}, {"span", 1.5}}});
    try {
        decode(document);
        // Reached only if nothing was thrown. The try block is written out because EXPECT_THROW
        // does not look at the message.
        FAIL() << "decoded";
    } catch (const ConfigCodingError& error) {
        EXPECT_STREQ(error.what(), "docks[0].items[1].span: expected an integer");
    }
}

TEST(ConfigCoding, RefusesToWriteNonFiniteNumbersAndBrokenText) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    config.docks.push_back(DockConfig("A", uuids));
    // JSON has no form for NaN or infinity, and the library would write null, which reads back as
    // an absent value and silently changes the setting. The last entry ends in a UTF-8 lead byte
    // with no continuation byte. The fields are spread over the tree to show that nested objects
    // and the template are checked too.
    const std::function<void(AppConfig&)> damages[] = {
        [](AppConfig& c) { c.samplingInterval = std::numeric_limits<double>::quiet_NaN(); },
        [](AppConfig& c) { c.docks[0].style.thickness = std::numeric_limits<double>::infinity(); },
        [](AppConfig& c) { c.docks[0].placement.leftPadding = -std::numeric_limits<double>::infinity(); },
        [](AppConfig& c) { c.docks[0].screenPlacements["x"].gap = std::numeric_limits<double>::quiet_NaN(); },
        [](AppConfig& c) { c.defaults.behavior.notchHeight = std::numeric_limits<double>::infinity(); },
        [](AppConfig& c) { c.docks[0].name = "bad \xc3"; },
    };
    for (const auto& damage : damages) {
        // Works on a copy, so each damage is tested alone.
        AppConfig damaged = config;
        damage(damaged);
        EXPECT_THROW(encodeAppConfig(damaged), ConfigCodingError);
    }
}

TEST(ConfigCoding, WriterLaysOutLikeTheJsonLibrary) {
    SequentialUuidGenerator uuids;
    AppConfig config = modeltest::richConfiguration(uuids);
    // The nul is appended as a character because a string built from a literal would end at it.
    // The text mixes characters that need escapes with ones that are written as they are, such as
    // the slash and the accented letter.
    config.docks[0].name = std::string("tab\t quote\" back\\ nul") + '\0' + "\x1f\x7f é ✓ /slash";
    // Map keys go through the same escaping as values, so they get special characters as well.
    config.docks[0].screenPlacements["ключ\n"] = Placement();
    config.preferences["\x01key"] = "\r\b\f";
    // Sorted keys, indentation and escapes as the library's own pretty printing.
    const std::string bytes = encodeAppConfig(config);
    // Parsing and dumping again gives the library's own layout, so equality checks key order,
    // indentation, escapes and number format in one go.
    EXPECT_EQ(bytes, json::parse(bytes).dump(2));
    EXPECT_EQ(decodeAppConfig(bytes, uuids), config);
    // The tree functions must agree with the text functions, though no text is produced here.
    EXPECT_EQ(decodeAppConfigJson(encodeJson(config), uuids), config);

    // Repeats the comparison for a configuration without Docks, where empty containers must be
    // laid out as the library does it.
    const std::string empty = encodeAppConfig(AppConfig(uuids));
    EXPECT_EQ(empty, json::parse(empty).dump(2));
}

TEST(ConfigCoding, NumbersAreWrittenAsTheJsonLibraryWritesThem) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    config.docks.push_back(DockConfig("Numbers", uuids));
    // The values sit around the points where notation changes, such as 1e15 and 1e16, and at the
    // limits of double: 5e-324 is the smallest positive value. The thirds test a value that needs
    // full precision.
    for (double value : {5000.0,
                         -5000.0,
                         100000.0,
                         0.0,
                         -0.0,
                         0.1,
                         0.22,
                         1.22,
                         123.456,
                         0.001,
                         0.0001,
                         0.00001,
                         1e15,
                         1e16,
                         123456789012345.0,
                         1234567890123456.0,
                         1.5e-7,
                         1e300,
                         -2.5e-300,
                         5e-324,
                         std::numeric_limits<double>::max(),
                         1.0 / 3.0}) {
        config.docks[0].placement.offset = value;
        const std::string bytes = encodeAppConfig(config);
        // The comma and newline pin the end of the number, so a longer one with the same first
        // digits does not match. This needs "offset" not to be the last key of its object.
        EXPECT_NE(bytes.find("\"offset\": " + json(value).dump() + ",\n"), std::string::npos) << json(value).dump();
        const double readBack = decodeAppConfig(bytes, uuids).docks[0].placement.offset;
        EXPECT_EQ(readBack, value);
        // Needed because -0.0 == 0.0 is true, so the comparison above would not notice a lost
        // sign.
        EXPECT_EQ(std::signbit(readBack), std::signbit(value));
    }
}

TEST(ConfigCoding, TemplateDockAndFutureVersionsDecode) {
    json dock = handWrittenDock();
    dock["items"] = json::parse(R"([{"kind": "widget"}, {"kind": "spacer"}])");
    json document = documentWith(dock);
    // The template and the Dock now share one id, which decoding accepts.
    document["defaults"] = dock;
    document["version"] = 2;
    const AppConfig config = decode(document);
    // "widget" is not a recognised kind, so it is dropped from the template just as from a Dock,
    // leaving only the spacer.
    ASSERT_EQ(config.defaults.items.size(), 1u);
    EXPECT_EQ(config.defaults.items[0].kind, ItemKind::spacer);
    EXPECT_EQ(config.docks[0].items.size(), 1u);
    // Reading a newer version is no error of the decoder; validation refuses it.
    EXPECT_EQ(modeltest::refusalMessage([&] { (void)config.validated(); }), "不支持的配置版本 2");
}
