/*
 * Converts the configuration between its records and JSON text. Decoding first tries a reader that
 * accepts the key order of the writer below and fills the records directly; if that gives up, the
 * bytes become a tree, which is decoded field by field with fallbacks and precise messages.
 * Encoding writes text without a tree. The write functions, the direct reader and the tree decoder
 * share one set of keys, so a field added to one has to be added to the other two, in byte order
 * for the first two.
 */
#include "ZavoRovu/model/ConfigCoding.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace zavorovu {

namespace {

using json = nlohmann::json;

// Where a value sits in the document, for messages; built only when one is needed.
struct Path {
    // Marks a step that is a key rather than a position in an array.
    static constexpr std::size_t noIndex = std::numeric_limits<std::size_t>::max();

    // A path borrows its parent and its key text, so both must outlive it. Extending a path
    // therefore allocates nothing, which matters because one is made for nearly every value
    // decoded. The root is the path without a parent.
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = noIndex;

    Path child(std::string_view name) const { return Path{this, name, noIndex}; }
    Path element(std::size_t position) const { return Path{this, {}, position}; }
};

// Collects the steps from the innermost outwards, then prints them in reverse. The keys docks,
// items and name with the positions 1 and 0 give "docks[1].items[0].name": a dot goes before a key
// unless it comes first, and a position follows its array directly.
std::string describe(const Path& path) {
    std::vector<const Path*> chain;
    for (const Path* step = &path; step && step->parent; step = step->parent) chain.push_back(step);
    if (chain.empty()) return "the document";
    std::string text;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->index != Path::noIndex) {
            text += "[" + decimal::formatInteger(static_cast<std::int64_t>((*step)->index)) + "]";
        } else {
            if (!text.empty()) text += ".";
            text += (*step)->key;
        }
    }
    return text;
}

// Being [[noreturn]], this can end a branch of the value readers below without a return statement
// after it.
[[noreturn]] void fail(const Path& path, std::string_view problem) {
    throw ConfigCodingError(describe(path) + ": " + std::string(problem));
}

// ---------------------------------------------------------------- decoding values

const json::object_t& objectValue(const json& value, const Path& path) {
    // The reference points into the tree, so it is good only while the tree lives and is not
    // changed.
    if (!value.is_object()) fail(path, "expected an object");
    return value.get_ref<const json::object_t&>();
}

const json::array_t& arrayValue(const json& value, const Path& path) {
    if (!value.is_array()) fail(path, "expected an array");
    return value.get_ref<const json::array_t&>();
}

// The text inside the tree, for values that are looked up rather than kept.
std::string_view textView(const json& value, const Path& path) {
    if (!value.is_string()) fail(path, "expected a text");
    return value.get_ref<const std::string&>();
}

std::string textValue(const json& value, const Path& path) { return std::string(textView(value, path)); }

bool boolValue(const json& value, const Path& path) {
    if (!value.is_boolean()) fail(path, "expected a Boolean");
    return value.get<bool>();
}

// A fraction written with a zero fraction part ("3.0") is the integer; anything that
// would need rounding is refused.
std::optional<double> integralFloat(const json& value) {
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return number;
}

// The JSON library keeps a parsed integer as unsigned, a negative one as signed, and a number with
// a fraction or an exponent as a double, so one field can arrive in three forms: 3 is unsigned, -1
// signed, and 3.0 a double that still reads as 3. 3.5 is refused.
std::int64_t int64Value(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_integer: return value.get<std::int64_t>();
        case json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            // Checked before the cast, which would turn a larger value into a negative one.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                fail(path, "integer out of range");
            }
            return static_cast<std::int64_t>(number);
        }
        case json::value_t::number_float: {
            const auto number = integralFloat(value);
            if (!number) fail(path, "expected an integer");
            // The bounds are -2^63 and 2^63, which a double holds exactly. The largest 64-bit
            // integer, 2^63 - 1, has no exact double, so the upper test excludes 2^63 itself. The
            // test must come before the cast, whose behaviour is undefined for a value out of
            // range.
            if (*number < -9223372036854775808.0 || *number >= 9223372036854775808.0) fail(path, "integer out of range");
            return static_cast<std::int64_t>(*number);
        }
        default: fail(path, "expected an integer");
    }
}

std::uint64_t uint64Value(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_unsigned: return value.get<std::uint64_t>();
        case json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            // The cast alone would turn -1 into 18446744073709551615.
            if (number < 0) fail(path, "expected an unsigned integer");
            return static_cast<std::uint64_t>(number);
        }
        case json::value_t::number_float: {
            const auto number = integralFloat(value);
            if (!number) fail(path, "expected an unsigned integer");
            // The upper bound is 2^64, excluded for the same reason as 2^63 in int64Value. A
            // stored -0.0 is not below 0 and reads as 0.
            if (*number < 0 || *number >= 18446744073709551616.0) fail(path, "integer out of range");
            return static_cast<std::uint64_t>(*number);
        }
        default: fail(path, "expected an unsigned integer");
    }
}

std::uint32_t uint32Value(const json& value, const Path& path) {
    const std::uint64_t number = uint64Value(value, path);
    // Without this check 4294967296 would be cut to 0.
    if (number > std::numeric_limits<std::uint32_t>::max()) fail(path, "integer out of range");
    return static_cast<std::uint32_t>(number);
}

// Integers are accepted too, so a hand-written 14 serves as 14.0. Integers beyond 2^53 may be
// rounded to the nearest double.
double doubleValue(const json& value, const Path& path) {
    switch (value.type()) {
        case json::value_t::number_float: {
            const double number = value.get<double>();
            // A tree handed in by a caller can hold infinity or a value that is not a number even
            // though JSON text can't. Refusing it here matches the writer, which could not save it
            // again.
            if (!std::isfinite(number)) fail(path, "number out of range");
            return number;
        }
        case json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
        case json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
        default: fail(path, "expected a number");
    }
}

Uuid uuidValue(const json& value, const Path& path) {
    const auto uuid = Uuid::parse(textView(value, path));
    if (!uuid) fail(path, "expected a UUID text");
    return *uuid;
}

std::vector<std::string> textListValue(const json& value, const Path& path) {
    const auto& array = arrayValue(value, path);
    std::vector<std::string> texts;
    texts.reserve(array.size());
    // Each element is checked by itself, so a null or a number in the list fails with its
    // position, as in "files[2]".
    for (std::size_t i = 0; i < array.size(); ++i) texts.push_back(textValue(array[i], path.element(i)));
    return texts;
}

std::map<std::string, std::string> textMapValue(const json& value, const Path& path) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, entry] : objectValue(value, path)) {
        // The library's object is a sorted map, so its keys arrive in rising order and the hint at
        // the end makes each insertion cheap. A null value fails here; it does not count as an
        // absent key.
        texts.emplace_hint(texts.end(), key, textValue(entry, path.child(key)));
    }
    return texts;
}

// The keys of one object, read by name.
class Fields {
public:
    // The constructor doubles as the check that the value is an object. It keeps references to the
    // tree and to the path, so a Fields must not outlive the decode function that makes it.
    Fields(const json& value, const Path& path) : object_(objectValue(value, path)), path_(path) {}

    // Absent and null read alike.
    const json* find(std::string_view key) const {
        const auto found = object_.find(key);
        if (found == object_.end() || found->second.is_null()) return nullptr;
        return &found->second;
    }

    const json& require(std::string_view key) const {
        const json* value = find(key);
        // A key that holds null ends here too, since find treats it as absent.
        if (!value) fail(path_.child(key), "missing value");
        return *value;
    }

    Path at(std::string_view key) const { return path_.child(key); }

    // The fallback serves only an absent or null key; a value of the wrong type still fails. With
    // a fallback of 14.0, a null "gap" gives 14.0 and the text "14" is refused. The result has the
    // reader's type, so the fallback has to convert to it.
    template <typename Read, typename T>
    auto optional(std::string_view key, Read read, T fallback) const {
        using Result = decltype(read(std::declval<const json&>(), std::declval<const Path&>()));
        const json* value = find(key);
        if (!value) return Result(std::move(fallback));
        return read(*value, at(key));
    }

    // Reads a key that has to be there. The reader gets the key's own path, so its messages name
    // the field rather than the object around it.
    template <typename Read>
    auto required(std::string_view key, Read read) const {
        const json& value = require(key);
        return read(value, at(key));
    }

private:
    const json::object_t& object_;
    const Path& path_;
};

// ---------------------------------------------------------------- decoding records

Placement decodePlacement(const json& value, const Path& path) {
    // Every field has a fallback, so an empty object is a valid placement: bottom edge, alignment
    // 0.5, gap 14.
    const Fields f(value, path);
    Placement placement;
    placement.edge = f.optional(
        "edge",
        [](const json& v, const Path& p) {
            const auto edge = edgeFromRawValue(textView(v, p));
            if (!edge) fail(p, "not a known edge");
            return *edge;
        },
        Edge::bottom);
    placement.alignment = f.optional("alignment", doubleValue, 0.5);
    // A stored placement without a gap predates the native inset.
    placement.gap = f.optional("gap", doubleValue, 14.0);
    placement.x = f.optional("x", doubleValue, 0.5);
    placement.y = f.optional("y", doubleValue, 0.22);
    placement.offset = f.optional("offset", doubleValue, 0.0);
    placement.topPadding = f.optional("topPadding", doubleValue, 0.0);
    placement.rightPadding = f.optional("rightPadding", doubleValue, 0.0);
    placement.bottomPadding = f.optional("bottomPadding", doubleValue, 0.0);
    placement.leftPadding = f.optional("leftPadding", doubleValue, 0.0);
    return placement;
}

// Apart from glassEffect every key is required, so a style that lacks one fails the whole document
// instead of being filled with defaults.
DockStyle decodeStyle(const json& value, const Path& path) {
    const Fields f(value, path);
    DockStyle style;
    style.iconSize = f.required("iconSize", doubleValue);
    style.spacing = f.required("spacing", doubleValue);
    style.padding = f.required("padding", doubleValue);
    style.radius = f.required("radius", doubleValue);
    style.opacity = f.required("opacity", doubleValue);
    style.borderWidth = f.required("borderWidth", doubleValue);
    style.tint = f.required("tint", textValue);
    style.accent = f.required("accent", textValue);
    style.material = f.required("material", textValue);
    if (const json* effect = f.find("glassEffect")) {
        // An absent key leaves the field as DockStyle starts it, while an unknown text is an
        // error. The check follows the assignment because the lookup gives an empty optional for a
        // text it doesn't know.
        style.glassEffect = dockGlassEffectFromRawValue(textView(*effect, f.at("glassEffect")));
        if (!style.glassEffect) fail(f.at("glassEffect"), "not a known glass effect");
    }
    style.theme = f.required("theme", textValue);
    style.magnification = f.required("magnification", boolValue);
    style.magnificationScale = f.required("magnificationScale", doubleValue);
    style.vertical = f.required("vertical", boolValue);
    style.fullWidth = f.required("fullWidth", boolValue);
    style.notch = f.required("notch", boolValue);
    style.thickness = f.required("thickness", doubleValue);
    style.effect = f.required("effect", textValue);
    style.labels = f.required("labels", boolValue);
    return style;
}

// All keys are optional, but some fallbacks depend on fields read before them: reserveSpace on
// autoHide, level on both, and the two floating handle fields on handlePosition. Those have to
// keep their order.
DockBehavior decodeBehavior(const json& value, const Path& path) {
    const Fields f(value, path);
    // Supplies most of the fallbacks. Where a literal stands instead, it says what a stored
    // document without the key means, and it need not equal the value a new Dock starts with.
    const DockBehavior d;
    DockBehavior b;
    b.autoHide = f.optional("autoHide", boolValue, false);
    b.hideDelay = f.optional("hideDelay", doubleValue, d.hideDelay);
    // 0.8 was the old default; a stored one is taken as never chosen.
    if (b.hideDelay == 0.8) b.hideDelay = d.hideDelay;
    b.revealDelay = f.optional("revealDelay", doubleValue, d.revealDelay);
    b.collapse = f.optional("collapse", boolValue, d.collapse);
    b.hoverToExpand = f.optional("hoverToExpand", boolValue, d.hoverToExpand);
    b.collapseAnchor = f.optional("collapseAnchor", textValue, d.collapseAnchor);
    b.collapseSymbol = f.optional("collapseSymbol", textValue, d.collapseSymbol);
    b.hideFullscreen = f.optional("hideFullscreen", boolValue, d.hideFullscreen);
    b.hideWindowOverlap = f.optional("hideWindowOverlap", boolValue, d.hideWindowOverlap);
    b.allSpaces = f.optional("allSpaces", boolValue, d.allSpaces);
    if (const json* space = f.find("spaceID")) b.spaceID = uint64Value(*space, f.at("spaceID"));
    b.bringToScreen = f.optional("bringToScreen", boolValue, false);
    b.activeSpaceOnly = f.optional("activeSpaceOnly", boolValue, false);
    // With neither this key nor level stored, autoHide off gives reserved space and the level
    // "dock", and autoHide on gives no reserved space and "floating". A stored reserveSpace of
    // true together with autoHide still gives "floating".
    b.reserveSpace = f.optional("reserveSpace", boolValue, !b.autoHide);
    b.level = f.optional("level", textValue, std::string(b.reserveSpace && !b.autoHide ? "dock" : "floating"));
    b.frontClick = f.optional("frontClick", textValue, d.frontClick);
    b.shortcutKey = f.optional("shortcutKey", int64Value, d.shortcutKey);
    b.shortcutModifiers = f.optional("shortcutModifiers", uint32Value, d.shortcutModifiers);
    b.shortcutLabel = f.optional("shortcutLabel", textValue, d.shortcutLabel);
    b.badges = f.optional("badges", boolValue, d.badges);
    b.badgeExclusions = f.optional("badgeExclusions", textListValue, d.badgeExclusions);
    b.positionLocked = f.optional("positionLocked", boolValue, d.positionLocked);
    b.handlePosition = f.optional("handlePosition", textValue, d.handlePosition);
    // Documents with handlePosition alone are translated here: "hidden" gives an invisible handle
    // on the side "automatic", "end" a visible one on "end", and any other text a visible one on
    // "start".
    b.floatingHandleVisible = f.optional("floatingHandleVisible", boolValue, b.handlePosition != "hidden");
    b.floatingHandleSide = f.optional("floatingHandleSide", textValue,
                                      std::string(b.handlePosition == "end"      ? "end"
                                                  : b.handlePosition == "hidden" ? "automatic"
                                                                                 : "start"));
    b.expandTrigger = f.optional("expandTrigger", textValue, d.expandTrigger);
    b.expandUsing = f.optional("expandUsing", textValue, d.expandUsing);
    b.extraHoverArea = f.optional("extraHoverArea", doubleValue, d.extraHoverArea);
    b.revealMode = f.optional("revealMode", textValue, std::string("near"));
    b.revealArea = f.optional("revealArea", textValue, d.revealArea);
    b.floatingRevealDistance = f.optional("floatingRevealDistance", doubleValue, d.floatingRevealDistance);
    b.notchIdle = f.optional("notchIdle", textValue, d.notchIdle);
    b.notchWidth = f.optional("notchWidth", doubleValue, d.notchWidth);
    b.notchHeight = f.optional("notchHeight", doubleValue, d.notchHeight);
    b.collapseText = f.optional("collapseText", textValue, d.collapseText);
    return b;
}

DockItem decodeItem(const json& value, const Path& path, UuidGenerator& uuids) {
    const Fields f(value, path);
    // The view points into the tree, which outlives this call, so the text can still be copied
    // into the options below.
    const std::string_view kindText = f.required("kind", textView);
    DockItem item;
    // A kind this code doesn't know makes an item of kind unknown rather than an error, so one
    // such item doesn't cost the user the rest of the document.
    item.kind = itemKindFromRawValue(kindText).value_or(ItemKind::unknown);
    if (item.kind == ItemKind::unknown) {
        // Nothing else of an item of an unknown kind is read, so nothing else can fail.
        item.id = uuids.next();
        item.name = title(ItemKind::unknown);
        // The unrecognised kind text is kept in the options for callers that receive the item
        // itself. A document that literally stores the unknown kind has nothing to keep.
        if (kindText != rawValue(ItemKind::unknown)) {
            item.options.emplace(DockItem::unsupportedKindOption, kindText);
        }
        return item;
    }
    if (const json* id = f.find("id")) {
        item.id = uuidValue(*id, f.at("id"));
    } else {
        // A new id is drawn only when the key is absent or null; an id that can't be parsed has
        // already failed above.
        item.id = uuids.next();
    }
    if (const json* name = f.find("name")) {
        item.name = textValue(*name, f.at("name"));
    } else {
        item.name = title(item.kind);
    }
    item.target = f.optional("target", textValue, std::string());
    item.icon = f.optional("icon", textValue, std::string());
    item.span = f.optional("span", int64Value, std::int64_t{1});
    item.showLabel = f.optional("showLabel", boolValue, false);
    item.options = f.optional("options", textMapValue, std::map<std::string, std::string>());
    item.files = f.optional("files", textListValue, std::vector<std::string>());
    return item;
}

// Most of a Dock is required; what may be missing is decided in the decoders of its parts. Items
// of unknown kinds are still in the list on return, and each caller removes them with
// dropUnknownItems.
DockConfig decodeDock(const json& value, const Path& path, UuidGenerator& uuids) {
    const Fields f(value, path);
    DockConfig dock;
    dock.id = f.required("id", uuidValue);
    dock.name = f.required("name", textValue);
    dock.enabled = f.required("enabled", boolValue);
    dock.displayIDs = f.required("displayIDs", textListValue);
    dock.missingDisplay = f.required("missingDisplay", textValue);
    dock.placement = f.required("placement", decodePlacement);
    {
        // The path needs a name of its own because the paths made from it in the loop keep its
        // address. The same goes for the items below.
        const Path at = f.at("screenPlacements");
        for (const auto& [display, entry] : objectValue(f.require("screenPlacements"), at)) {
            dock.screenPlacements.emplace_hint(dock.screenPlacements.end(), display,
                                               decodePlacement(entry, at.child(display)));
        }
    }
    dock.style = f.required("style", decodeStyle);
    dock.behavior = f.required("behavior", decodeBehavior);
    {
        const Path at = f.at("items");
        const auto& items = arrayValue(f.require("items"), at);
        dock.items.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) dock.items.push_back(decodeItem(items[i], at.element(i), uuids));
    }
    return dock;
}

void dropUnknownItems(DockConfig& dock) {
    std::erase_if(dock.items, [](const DockItem& item) { return item.kind == ItemKind::unknown; });
}

// For a configuration whose template Dock is read after it is made.
struct NoUuids final : UuidGenerator {
    // Gives the nil id. A configuration made with this generator must have its template Dock
    // replaced before it is handed out, as both decodeConfig and readConfig do.
    Uuid next() override { return Uuid(); }
};

// Ids for items without one are drawn for the Docks in their order and then for the template,
// wherever "defaults" stands in the text. With a generator of known sequence the result is
// therefore predictable.
AppConfig decodeConfig(const json& value, const Path& path, UuidGenerator& uuids) {
    const Fields f(value, path);
    // The template Dock is set below; drawing its id first would waste one.
    NoUuids noUuids;
    AppConfig config(noUuids);
    config.version = f.required("version", int64Value);
    {
        const Path at = f.at("docks");
        const auto& docks = arrayValue(f.require("docks"), at);
        config.docks.reserve(docks.size());
        for (std::size_t i = 0; i < docks.size(); ++i) config.docks.push_back(decodeDock(docks[i], at.element(i), uuids));
    }
    if (const json* mode = f.find("itemsMode")) {
        const auto decoded = itemsModeFromRawValue(textView(*mode, f.at("itemsMode")));
        // An absent mode keeps the record's starting value, but an unknown one is refused rather
        // than replaced.
        if (!decoded) fail(f.at("itemsMode"), "not a known items mode");
        config.itemsMode = *decoded;
    }
    if (const json* defaults = f.find("defaults")) {
        config.defaults = decodeDock(*defaults, f.at("defaults"), uuids);
    } else {
        // Without a stored template a new one is made, and only then is the real generator asked
        // for a template id.
        config.defaults = DockConfig(DockConfig::defaultName(), uuids);
    }
    // These fallbacks equal the starting values of the AppConfig members, so an absent key reads
    // like a setting that was never changed.
    config.launchAtLogin = f.optional("launchAtLogin", boolValue, false);
    config.reduceMotion = f.optional("reduceMotion", boolValue, false);
    config.samplingInterval = f.optional("samplingInterval", doubleValue, 2.0);
    config.shortcutKeyCode = f.optional("shortcutKeyCode", int64Value, std::int64_t{2});
    config.preferences = f.optional("preferences", textMapValue, std::map<std::string, std::string>());
    // Done after the whole document has been read, so positions in error messages count the items
    // as they stand in the text, unknown ones included.
    for (auto& dock : config.docks) dropUnknownItems(dock);
    dropUnknownItems(config.defaults);
    return config;
}

// ---------------------------------------------------------------- writing bytes

// Writes the document straight to text, in the layout of nlohmann's dump(2): two
// spaces per level, "key": value, the keys of every object in byte order. Building
// an nlohmann tree first would cost more than the rest of a save together.
class Writer {
public:
    // Moves the text out, so it is called once, after the outermost container is closed.
    std::string take() { return std::move(out_); }

    // Each begin needs its matching end. Inside an object a call of key comes before each value,
    // and inside an array a call of nextElement; these write the commas and line breaks, while the
    // value functions add none.
    void beginObject() { begin('{'); }
    void endObject() { end('}'); }
    void beginArray() { begin('['); }
    void endArray() { end(']'); }

    // Before each element of an array.
    void nextElement() { separate(); }

    // Keys of records, plain ASCII names that need no escapes, are written in byte
    // order by the callers below.
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }

    // A key that comes from the configuration, such as a display id.
    void key(std::string_view name, const Path& path) {
        // The check comes before anything of the key is written. A name that isn't UTF-8 could not
        // be put into valid JSON.
        if (!isUtf8(name)) fail(path, "a key that is not UTF-8 text");
        separate();
        quoted(name);
        out_ += ": ";
    }

    void text(std::string_view value, const Path& path) {
        if (!isUtf8(value)) fail(path, "not UTF-8 text");
        quoted(value);
    }

    void boolean(bool value) { out_ += value ? "true" : "false"; }

    template <typename Integer>
    void integer(Integer value) {
        // The longest 64-bit integers take 20 characters, so the buffer can't overflow. to_chars
        // writes no terminating null, which is why the end pointer it returns is used.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    // The shortest digits that read back as the same double, laid out as the JSON
    // library's own output: positional notation while the decimal point falls within
    // 15 digits of the first and no more than three zeros follow it, else exponential;
    // integral values end in ".0", so they read back as fractions.
    void number(double value, const Path& path) {
        // JSON has no notation for infinity or for a value that is not a number, so the whole save
        // fails with the field's path instead of writing something that can't be read back.
        if (!std::isfinite(value)) fail(path, "not a finite number");
        char buffer[40];
        // Without a precision to_chars gives the shortest digits that restore the value, at most
        // 17 of them. The scientific form puts one digit before the point, so digits and exponent
        // can be taken apart at fixed places.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
        // The sign is written first and dropped, so the rest deals with the magnitude alone.
        // Negative zero keeps its sign and comes out as "-0.0".
        if (scientific.front() == '-') {
            out_ += '-';
            scientific.remove_prefix(1);
        }
        const std::size_t e = scientific.find('e');
        // The significant digits without the point: "1.25e+02" gives "125".
        char digitBuffer[24];
        digitBuffer[0] = scientific.front();
        // With a point, the digits after it start at index 2 and end before the e: in "1.25e+02"
        // the e is at 4, so 2 are copied. In "5e-07" the e is at 1 and there are none.
        const std::size_t fraction = e > 2 ? e - 2 : 0;
        scientific.copy(digitBuffer + 1, fraction, 2);
        const std::string_view digits(digitBuffer, 1 + fraction);
        int exponent = 0;
        // from_chars doesn't accept a plus sign, so parsing starts behind the sign and the sign is
        // applied in the next step.
        std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
        if (scientific[e + 1] == '-') exponent = -exponent;

        const int k = static_cast<int>(digits.size());
        const int n = exponent + 1;  // position of the decimal point after the first digit
        // Whole numbers: 125 has the digits "125" with k = 3 and n = 3 and gives "125.0"; 100 has
        // "1" with k = 1 and n = 3, so two zeros are added to give "100.0".
        if (k <= n && n <= 15) {
            out_ += digits;
            out_.append(static_cast<std::size_t>(n - k), '0');
            out_ += ".0";
        } else if (0 < n && n <= 15) {
            // The point falls between the digits: 14.5 has the digits "145" and n = 2, which gives
            // "14.5".
            out_ += digits.substr(0, static_cast<std::size_t>(n));
            out_ += '.';
            out_ += digits.substr(static_cast<std::size_t>(n));
        } else if (-4 < n && n <= 0) {
            // Values below 1: 0.55 has the digits "55" and n = 0 and gives "0.55"; 0.0001 has "1"
            // and n = -3, so three zeros go in front. 0.00001 has n = -4 and takes the exponential
            // form.
            out_ += "0.";
            out_.append(static_cast<std::size_t>(-n), '0');
            out_ += digits;
        } else {
            out_ += digits.front();
            if (k > 1) {
                out_ += '.';
                out_ += digits.substr(1);
            }
            const int shown = n - 1;
            out_ += shown < 0 ? "e-" : "e+";
            // The exponent has at least two digits, so 0.00001 becomes "1e-05" and 1e20 becomes
            // "1e+20".
            if (std::abs(shown) < 10) out_ += '0';
            integer(std::abs(shown));
        }
    }

    // The child path is two pointers' worth of bookkeeping until a value is refused; only then
    // does describe turn it into text.
    void textField(std::string_view name, std::string_view value, const Path& parent) {
        key(name);
        text(value, parent.child(name));
    }
    void boolField(std::string_view name, bool value) {
        key(name);
        boolean(value);
    }
    void numberField(std::string_view name, double value, const Path& parent) {
        key(name);
        number(value, parent.child(name));
    }
    template <typename Integer>
    void integerField(std::string_view name, Integer value) {
        key(name);
        integer(value);
    }

    void textsField(std::string_view name, const std::vector<std::string>& values, const Path& parent) {
        key(name);
        // Named because each element's path keeps the address of this one.
        const Path path = parent.child(name);
        beginArray();
        for (std::size_t i = 0; i < values.size(); ++i) {
            nextElement();
            text(values[i], path.element(i));
        }
        endArray();
    }

    void textMapField(std::string_view name, const std::map<std::string, std::string>& values, const Path& parent) {
        key(name);
        const Path path = parent.child(name);
        beginObject();
        // std::map runs through its keys in byte order, which is the order the layout calls for
        // and the order textMap insists on when reading.
        for (const auto& [entry, value] : values) {
            const Path at = path.child(entry);
            key(entry, at);
            text(value, at);
        }
        endObject();
    }

private:
    void begin(char bracket) {
        // The entry pushed here also counts as one level of indentation for whatever is written
        // inside.
        out_ += bracket;
        empty_.push_back(true);
    }

    void end(char bracket) {
        // The entry is popped before the line is indented, so the closing bracket lines up with
        // the line that opened the container. An empty container stays on one line, as "{}" or
        // "[]".
        const bool wasEmpty = empty_.back();
        empty_.pop_back();
        if (!wasEmpty) {
            out_ += '\n';
            out_.append(2 * empty_.size(), ' ');
        }
        out_ += bracket;
    }

    // Starts a new line for the next member or element, with a comma before it unless it is the
    // first. It reads the innermost entry of empty_, so a container must be open.
    void separate() {
        if (empty_.back()) {
            out_ += '\n';
            empty_.back() = false;
        } else {
            out_ += ",\n";
        }
        out_.append(2 * empty_.size(), ' ');
    }

    // Most texts are ASCII, which needs no decoding to be known as UTF-8.
    static bool isUtf8(std::string_view text) {
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return ascii || unicode::isValidUtf8(text);
    }

    // Escapes quotes, backslashes and bytes below 0x20, and copies the rest as it is, non-ASCII
    // text included. It checks nothing itself; callers with text from the configuration test it
    // for UTF-8 first.
    void quoted(std::string_view value) {
        out_ += '"';
        while (!value.empty()) {
            // Bytes that stand for themselves are copied a run at a time.
            const auto plain = std::find_if(value.begin(), value.end(), [](char c) {
                return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
            });
            out_.append(value.begin(), plain);
            value.remove_prefix(static_cast<std::size_t>(plain - value.begin()));
            // The run may have reached the end of the text, and front must not be called on an
            // empty view.
            if (value.empty()) break;
            const char c = value.front();
            value.remove_prefix(1);
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default: {
                    constexpr char hex[] = "0123456789abcdef";
                    out_ += "\\u00";
                    out_ += hex[static_cast<unsigned char>(c) >> 4];
                    out_ += hex[static_cast<unsigned char>(c) & 0xf];
                }
            }
        }
        out_ += '"';
    }

    std::string out_;
    // Its size is the nesting depth, from which the indentation is worked out at two spaces per
    // level.
    std::vector<char> empty_;  // per open container: nothing written into it yet
};

// The order of these calls is the byte order of the keys and the order in which readPlacement
// expects them. Moving one here and not there sends each saved document through the slower
// decoder, without any error to show it.
void writePlacement(Writer& w, const Placement& p, const Path& path) {
    w.beginObject();
    w.numberField("alignment", p.alignment, path);
    w.numberField("bottomPadding", p.bottomPadding, path);
    w.textField("edge", rawValue(p.edge), path);
    w.numberField("gap", p.gap, path);
    w.numberField("leftPadding", p.leftPadding, path);
    w.numberField("offset", p.offset, path);
    w.numberField("rightPadding", p.rightPadding, path);
    w.numberField("topPadding", p.topPadding, path);
    w.numberField("x", p.x, path);
    w.numberField("y", p.y, path);
    w.endObject();
}

// A key sorts before a longer one that begins with it, so "magnification" comes before
// "magnificationScale". Keep to this order when adding a field.
void writeStyle(Writer& w, const DockStyle& s, const Path& path) {
    w.beginObject();
    w.textField("accent", s.accent, path);
    w.numberField("borderWidth", s.borderWidth, path);
    w.textField("effect", s.effect, path);
    w.boolField("fullWidth", s.fullWidth);
    // An unset effect is left out rather than written as null, and readStyle allows for the gap at
    // this place.
    if (s.glassEffect) w.textField("glassEffect", rawValue(*s.glassEffect), path);
    w.numberField("iconSize", s.iconSize, path);
    w.boolField("labels", s.labels);
    w.boolField("magnification", s.magnification);
    w.numberField("magnificationScale", s.magnificationScale, path);
    w.textField("material", s.material, path);
    w.boolField("notch", s.notch);
    w.numberField("opacity", s.opacity, path);
    w.numberField("padding", s.padding, path);
    w.numberField("radius", s.radius, path);
    w.numberField("spacing", s.spacing, path);
    w.textField("theme", s.theme, path);
    w.numberField("thickness", s.thickness, path);
    w.textField("tint", s.tint, path);
    w.boolField("vertical", s.vertical);
    w.endObject();
}

void writeBehavior(Writer& w, const DockBehavior& b, const Path& path) {
    w.beginObject();
    w.boolField("activeSpaceOnly", b.activeSpaceOnly);
    w.boolField("allSpaces", b.allSpaces);
    w.boolField("autoHide", b.autoHide);
    w.textsField("badgeExclusions", b.badgeExclusions, path);
    w.boolField("badges", b.badges);
    w.boolField("bringToScreen", b.bringToScreen);
    w.boolField("collapse", b.collapse);
    w.textField("collapseAnchor", b.collapseAnchor, path);
    w.textField("collapseSymbol", b.collapseSymbol, path);
    w.textField("collapseText", b.collapseText, path);
    w.textField("expandTrigger", b.expandTrigger, path);
    w.textField("expandUsing", b.expandUsing, path);
    w.numberField("extraHoverArea", b.extraHoverArea, path);
    w.textField("floatingHandleSide", b.floatingHandleSide, path);
    w.boolField("floatingHandleVisible", b.floatingHandleVisible);
    w.numberField("floatingRevealDistance", b.floatingRevealDistance, path);
    w.textField("frontClick", b.frontClick, path);
    w.textField("handlePosition", b.handlePosition, path);
    w.numberField("hideDelay", b.hideDelay, path);
    w.boolField("hideFullscreen", b.hideFullscreen);
    w.boolField("hideWindowOverlap", b.hideWindowOverlap);
    w.boolField("hoverToExpand", b.hoverToExpand);
    w.textField("level", b.level, path);
    w.numberField("notchHeight", b.notchHeight, path);
    w.textField("notchIdle", b.notchIdle, path);
    w.numberField("notchWidth", b.notchWidth, path);
    w.boolField("positionLocked", b.positionLocked);
    w.boolField("reserveSpace", b.reserveSpace);
    w.textField("revealArea", b.revealArea, path);
    w.numberField("revealDelay", b.revealDelay, path);
    w.textField("revealMode", b.revealMode, path);
    w.integerField("shortcutKey", b.shortcutKey);
    w.textField("shortcutLabel", b.shortcutLabel, path);
    w.integerField("shortcutModifiers", b.shortcutModifiers);
    // Left out when unset. As the last key in byte order it can be missing without disturbing the
    // others, and readBehavior counts on that.
    if (b.spaceID) w.integerField("spaceID", *b.spaceID);
    w.endObject();
}

// Unlike a hand-written item, a written one has every key, including those decodeItem could fill
// in, because readItem accepts no gaps.
void writeItem(Writer& w, const DockItem& item, const Path& path) {
    w.beginObject();
    w.textsField("files", item.files, path);
    w.textField("icon", item.icon, path);
    w.textField("id", item.id.text(), path);
    w.textField("kind", rawValue(item.kind), path);
    w.textField("name", item.name, path);
    w.textMapField("options", item.options, path);
    w.boolField("showLabel", item.showLabel);
    w.integerField("span", item.span);
    w.textField("target", item.target, path);
    w.endObject();
}

void writeDock(Writer& w, const DockConfig& dock, const Path& path) {
    w.beginObject();
    // A nested record takes two steps: its key here, then its value, which writes its own
    // brackets. Nothing may be written between the two.
    w.key("behavior");
    writeBehavior(w, dock.behavior, path.child("behavior"));
    w.textsField("displayIDs", dock.displayIDs, path);
    w.boolField("enabled", dock.enabled);
    w.textField("id", dock.id.text(), path);
    w.key("items");
    // The paths of the elements point at this one, so it has to live until the loop is over.
    const Path items = path.child("items");
    w.beginArray();
    for (std::size_t i = 0; i < dock.items.size(); ++i) {
        w.nextElement();
        writeItem(w, dock.items[i], items.element(i));
    }
    w.endArray();
    w.textField("missingDisplay", dock.missingDisplay, path);
    w.textField("name", dock.name, path);
    w.key("placement");
    writePlacement(w, dock.placement, path.child("placement"));
    w.key("screenPlacements");
    const Path placements = path.child("screenPlacements");
    w.beginObject();
    for (const auto& [display, placement] : dock.screenPlacements) {
        const Path at = placements.child(display);
        // Display ids come from the user's configuration, so they go through the key function that
        // checks and escapes, not the one for fixed names.
        w.key(display, at);
        writePlacement(w, placement, at);
    }
    w.endObject();
    w.key("style");
    writeStyle(w, dock.style, path.child("style"));
    w.endObject();
}

// The top-level keys are in byte order as well, which puts the version last, although decodeConfig
// reads it first.
void writeConfig(Writer& w, const AppConfig& config, const Path& path) {
    w.beginObject();
    w.key("defaults");
    writeDock(w, config.defaults, path.child("defaults"));
    w.key("docks");
    const Path docks = path.child("docks");
    w.beginArray();
    for (std::size_t i = 0; i < config.docks.size(); ++i) {
        w.nextElement();
        writeDock(w, config.docks[i], docks.element(i));
    }
    w.endArray();
    w.textField("itemsMode", rawValue(config.itemsMode), path);
    w.boolField("launchAtLogin", config.launchAtLogin);
    w.textMapField("preferences", config.preferences, path);
    w.boolField("reduceMotion", config.reduceMotion);
    w.numberField("samplingInterval", config.samplingInterval, path);
    w.integerField("shortcutKeyCode", config.shortcutKeyCode);
    w.integerField("version", config.version);
    w.endObject();
}

// The start of every path in this code. It has static storage, so paths that point to it never
// dangle, and a problem with the whole value is reported as one in "the document".
const Path root;

}  // namespace

namespace {

// Builds the document tree like nlohmann's own DOM parser, and also refuses nesting
// beyond the bound (before the tree grows that deep) and a key given twice in one
// object, which would otherwise silently keep only one of the two values.
class GuardedTreeBuilder final : public json::json_sax_t {
public:
    // Meaningful after a parse that succeeded; otherwise the tree is incomplete and error holds
    // the reason.
    json take() { return std::move(root_); }
    const std::string& error() const { return error_; }

    // The parser calls one of these functions for each thing it reads and stops as soon as one
    // returns false. Plain values go through put, which succeeds every time, so a stop comes from
    // refuse.
    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    // JSON text has no binary values, but the interface requires this function.
    bool binary(binary_t&) override { return refuse("the document holds binary data"); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        auto& object = open_.back()->get_ref<json::object_t&>();
        // Makes the member at once, holding null, and remembers where it is; the value reported
        // next is moved into it by place. Entries of the map don't move when others are added, so
        // the pointer stays good until then.
        const auto [entry, inserted] = object.try_emplace(name);
        if (!inserted) return refuse("the document holds the key \"" + name + "\" twice in one object");
        slot_ = &entry->second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        return refuse(std::string("the document is not valid JSON: ") + error.what());
    }

private:
    // Puts the value where the parser now stands and returns its address: the root when nothing is
    // open, the end of an open array, or the member whose key came last.
    json* place(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            auto& array = container.get_ref<json::array_t&>();
            // Growing the array can move its earlier elements. Those are finished, so no pointer
            // in open_ leads to them.
            array.push_back(std::move(value));
            return &array.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool put(json value) {
        place(std::move(value));
        return true;
    }

    bool open(json::value_t type) {
        // Tested before the container is placed, so open_ never grows past the bound.
        if (open_.size() >= static_cast<std::size_t>(maximumConfigDocumentDepth)) {
            return refuse("the document is nested deeper than " +
                          decimal::formatInteger(maximumConfigDocumentDepth) + " levels");
        }
        // Only the innermost open container grows, so pointers to the others hold.
        open_.push_back(place(json(type)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    bool refuse(std::string message) {
        // The first reason is kept, since a later one could only be a consequence of it.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    json root_;
    // The containers now being filled, the outermost first. The last one receives the next value.
    std::vector<json*> open_;
    // Set by key and used by the next value. A nested object may overwrite it, which does no harm
    // because the outer object needs it again only after its own next key.
    json* slot_ = nullptr;
    std::string error_;
};

// Reads the plain JSON a configuration file holds, several times faster than the
// library's lexer, which copies every byte it reads into a token buffer. It builds
// the same tree as GuardedTreeBuilder. Whatever it is not sure of (a byte order mark,
// a \u escape of a surrogate, a number out of range, a repeated key, nesting beyond
// the bound, any syntax error) makes it give up, and the document is read again by
// the library, which builds the tree or gives the exact message. So it can never
// accept a document that the library refuses.
class PlainJsonReader {
public:
    // Keeps pointers into the text, so the bytes must outlive the reader.
    explicit PlainJsonReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    std::optional<json> read() {
        json root;
        skipWhitespace();
        if (!value(root, 0)) return std::nullopt;
        skipWhitespace();
        // Anything but white space after the value makes the document unfit, as with two values in
        // a row.
        if (at_ != end_) return std::nullopt;
        return root;
    }

private:
    friend class WrittenConfigReader;  // reads with the same pieces

    // `depth` counts the containers open around the value.
    bool value(json& out, int depth) {
        if (at_ == end_) return false;
        switch (*at_) {
            // The depth passed on includes the container about to be read.
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': return literal("true", out, true);
            case 'f': return literal("false", out, false);
            case 'n': return literal("null", out, nullptr);
            default: return number(out);
        }
    }

    bool object(json& out, int depth) {
        // Accepts the same nesting as GuardedTreeBuilder. With a bound of N, the container N + 1
        // is refused: here its depth is above N, there N are already open.
        if (depth > maximumConfigDocumentDepth) return false;
        ++at_;
        out = json::object();
        // The object is put in place first and then filled, so the members are built where they
        // will stay.
        auto& members = out.get_ref<json::object_t&>();
        skipWhitespace();
        if (consume('}')) return true;
        do {
            skipWhitespace();
            std::string name;
            if (!string(name)) return false;
            skipWhitespace();
            if (!consume(':')) return false;
            skipWhitespace();
            // Written files keep their keys sorted, so the hint is nearly always right.
            const std::size_t before = members.size();
            json& member = members.try_emplace(members.end(), std::move(name))->second;
            // try_emplace returns the existing member when the name is already there, and only the
            // unchanged size gives the repetition away. The library then reads the document and
            // reports the key.
            if (members.size() == before) return false;
            if (!value(member, depth)) return false;
            skipWhitespace();
        } while (consume(','));
        // Reached when no comma follows. After a trailing comma the loop goes round again and
        // fails, because a closing bracket is no key.
        return consume('}');
    }

    bool array(json& out, int depth) {
        if (depth > maximumConfigDocumentDepth) return false;
        ++at_;
        out = json::array();
        auto& elements = out.get_ref<json::array_t&>();
        skipWhitespace();
        if (consume(']')) return true;
        do {
            skipWhitespace();
            // The reference to the new element stays good during the nested read, because this
            // array doesn't grow until that read has returned.
            if (!value(elements.emplace_back(), depth)) return false;
            skipWhitespace();
        } while (consume(','));
        return consume(']');
    }

    // Appends to `out` without clearing it, so callers pass an empty string. On failure `out` may
    // hold part of the text.
    bool string(std::string& out) {
        if (!consume('"')) return false;
        bool ascii = true;
        for (;;) {
            // Copy the run up to the next quote, escape or control character at once.
            const char* run = at_;
            while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20) {
                ascii = ascii && static_cast<unsigned char>(*at_) < 0x80;
                ++at_;
            }
            out.append(run, at_);
            // Either the closing quote is missing or a raw control character stands in the text,
            // which JSON allows only as an escape.
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) return false;
            // The byte that ended the run is a quote or a backslash. It is consumed in both cases,
            // and a backslash goes on to the escape.
            if (*at_++ == '"') break;
            if (at_ == end_) return false;
            switch (*at_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (end_ - at_ < 4) return false;
                    std::uint32_t unit = 0;
                    const auto [next, error] = std::from_chars(at_, at_ + 4, unit, 16);
                    // All four characters must be hex digits, so a parse that stops early is
                    // refused. A surrogate is half of a pair that would have to be joined with the
                    // next escape, and that is left to the library.
                    if (error != std::errc() || next != at_ + 4 || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
                    at_ += 4;
                    appendUtf8(out, unit);
                    break;
                }
                default: return false;
            }
        }
        // The flag covers the bytes copied from the text. Characters from escapes need no check,
        // since appendUtf8 writes complete sequences.
        return ascii || unicode::isValidUtf8(out);
    }

    // The grammar of JSON numbers; integers as the library keeps them (negative ones
    // signed, others unsigned), anything with a fraction or an exponent as a double.
    bool number(json& out) {
        const char* start = at_;
        consume('-');
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller fails
        // on the 1 that follows.
        if (consume('0')) {
        } else if (!digits()) {
            return false;
        }
        bool integral = true;
        if (consume('.')) {
            integral = false;
            if (!digits()) return false;
        }
        if (consume('e') || consume('E')) {
            integral = false;
            if (!consume('+')) consume('-');
            if (!digits()) return false;
        }
        // The sign decides the type, as in the library, so the value readers meet the same types
        // from either parser. An integer too large for 64 bits fails in convert, and the library
        // takes over.
        if (integral && *start == '-') return convert<std::int64_t>(start, out);
        if (integral) return convert<std::uint64_t>(start, out);
        return convert<double>(start, out);
    }

    template <typename Number>
    bool convert(const char* start, json& out) {
        Number number{};
        const auto [next, error] = std::from_chars(start, at_, number);
        // A number out of range is reported as an error, and one that isn't used up to its last
        // character is no match for the grammar checked before. Both make the reader give up.
        if (error != std::errc() || next != at_) return false;
        out = number;
        return true;
    }

    bool digits() {
        const char* start = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        return at_ != start;
    }

    template <typename Value>
    bool literal(std::string_view text, json& out, Value value) {
        // What follows the word is not looked at here. In "truex" the x is left over and makes the
        // caller fail.
        if (!word(text)) return false;
        out = value;
        return true;
    }

    bool word(std::string_view text) {
        // The length is compared first so that the view can't reach past the end. On a mismatch
        // the position stays where it was, so another word can be tried.
        if (static_cast<std::size_t>(end_ - at_) < text.size() || std::string_view(at_, text.size()) != text) {
            return false;
        }
        at_ += text.size();
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t scalar) {
        if (scalar < 0x80) {
            out += static_cast<char>(scalar);
        } else if (scalar < 0x800) {
            out += static_cast<char>(0xC0 | (scalar >> 6));
            out += static_cast<char>(0x80 | (scalar & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (scalar >> 12));
            out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (scalar & 0x3F));
        }
    }

    // Moves on only when the character matches, so it can also be used to test for optional ones.
    bool consume(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    void skipWhitespace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    const char* at_;
    const char* end_;
};

// Reads a document laid out exactly as encodeAppConfig writes it: the same keys in
// the same order, every value of the type written. That is nearly every document
// there is, and reading it straight into the records, with no tree in between, is
// several times faster. Anything else, or anything the general decoder would refuse,
// makes it give up, and decodeAppConfig reads the document the general way, which
// gives the same configuration or the exact message. The values go through the same
// conversions as there, and keys are compared by their bytes, so a document it does
// read decodes to the very configuration the general way gives.
class WrittenConfigReader {
public:
    explicit WrittenConfigReader(std::string_view text) : in_(text) {}

    std::optional<AppConfig> read() {
        // A mismatch deep inside a nested record leaves all the read functions at once by
        // exception, and the half-filled configuration is dropped. Both kinds are caught here,
        // since the conversions shared with the general decoder throw ConfigCodingError.
        try {
            AppConfig config = readConfig();
            in_.skipWhitespace();
            expect(in_.at_ == in_.end_);
            return config;
        } catch (const Mismatch&) {
        } catch (const ConfigCodingError&) {
        }
        return std::nullopt;
    }

private:
    // Carries no details, because the general decoder works out the message if there is one to
    // give.
    struct Mismatch {};

    static void expect(bool holds) {
        if (!holds) throw Mismatch{};
    }

    // One open object or array: `next` steps to each member (reading its key into
    // key_) or element, and returns false at the closing bracket.
    struct Container {
        char closing;
        bool first = true;
    };

    // Takes just the opening bracket. The Container returned must be stepped until it reports the
    // closing bracket, or the next read starts in the wrong place.
    Container open(char bracket) {
        in_.skipWhitespace();
        expect(in_.consume(bracket));
        return Container{bracket == '{' ? '}' : ']'};
    }

    bool next(Container& container) {
        if (!step(container)) return false;
        if (container.closing == '}') {
            // The string reader appends, so the previous key has to go first.
            key_.clear();
            expect(in_.string(key_));
            colon();
        }
        return true;
    }

    // The key of a record is compared as it stands in the text, unread: a key that
    // would need reading (one with an escape) is not as written anyway.
    void member(Container& object, std::string_view name) {
        // The quote after the word is part of the test: without it a key "gapX" would pass for
        // "gap".
        expect(step(object) && in_.consume('"') && in_.word(name) && in_.consume('"'));
        colon();
    }

    // Past the comma before the next member or element; false at the closing bracket.
    bool step(Container& container) {
        // White space is skipped rather than compared, so a document with the right keys on a
        // single line is read here as well.
        in_.skipWhitespace();
        if (in_.consume(container.closing)) return false;
        if (!container.first) {
            // After a trailing comma this still reports a member or element, and reading that then
            // fails at the closing bracket.
            expect(in_.consume(','));
            in_.skipWhitespace();
        }
        container.first = false;
        return true;
    }

    void colon() {
        in_.skipWhitespace();
        expect(in_.consume(':'));
        in_.skipWhitespace();
    }

    // Requires the closing bracket to come next. An extra member makes next return true, which
    // counts as a mismatch, so unknown keys are left to the general decoder.
    void close(Container& object) { expect(!next(object)); }

    std::string text() {
        std::string value;
        expect(in_.string(value));
        return value;
    }

    bool boolean() {
        if (in_.word("true")) return true;
        expect(in_.word("false"));
        return false;
    }

    // Returned as a JSON value because that keeps the kind of number that was read. The
    // conversions of the general decoder can then apply the same range and rounding rules.
    json number() {
        json value;
        expect(in_.number(value));
        return value;
    }

    // The path is only a formality here: the message built from it is thrown away in read.
    double real() { return doubleValue(number(), root); }

    Uuid uuid() {
        const auto parsed = Uuid::parse(text());
        expect(parsed.has_value());
        return *parsed;
    }

    std::vector<std::string> texts() {
        std::vector<std::string> values;
        // The loop ends when next finds the closing bracket, so an empty array gives an empty
        // list.
        for (Container array = open('['); next(array);) values.push_back(text());
        return values;
    }

    // Keys in strictly rising byte order, as written, so none repeats.
    std::map<std::string, std::string> textMap() {
        std::map<std::string, std::string> values;
        for (Container object = open('{'); next(object);) {
            // Comparing with the last key is enough: if each key is above the one before, it is
            // above them all. Documents in another order are still decoded, but the general way.
            expect(values.empty() || values.rbegin()->first < key_);
            values.emplace_hint(values.end(), key_, text());
        }
        return values;
    }

    // The value of the next member, which must be `name`.
    std::string text(Container& o, std::string_view name) {
        // The overloads with a name check the key and then read the value, so a call consumes
        // input. The order of such calls in the functions below is part of the format.
        member(o, name);
        return text();
    }
    bool boolean(Container& o, std::string_view name) {
        member(o, name);
        return boolean();
    }
    json number(Container& o, std::string_view name) {
        member(o, name);
        return number();
    }
    double real(Container& o, std::string_view name) {
        member(o, name);
        return real();
    }
    Uuid uuid(Container& o, std::string_view name) {
        member(o, name);
        return uuid();
    }
    std::vector<std::string> texts(Container& o, std::string_view name) {
        member(o, name);
        return texts();
    }
    std::map<std::string, std::string> textMap(Container& o, std::string_view name) {
        member(o, name);
        return textMap();
    }

    // The statements follow the key order of writePlacement, not that of the struct. Fields are
    // accepted in this order only, and none may be missing, although decodePlacement has a
    // fallback for each.
    Placement readPlacement() {
        Placement p;
        Container o = open('{');
        p.alignment = real(o, "alignment");
        p.bottomPadding = real(o, "bottomPadding");
        member(o, "edge");
        const auto edge = edgeFromRawValue(text());
        expect(edge.has_value());
        p.edge = *edge;
        p.gap = real(o, "gap");
        p.leftPadding = real(o, "leftPadding");
        p.offset = real(o, "offset");
        p.rightPadding = real(o, "rightPadding");
        p.topPadding = real(o, "topPadding");
        p.x = real(o, "x");
        p.y = real(o, "y");
        close(o);
        return p;
    }

    DockStyle readStyle() {
        DockStyle s;
        Container o = open('{');
        s.accent = text(o, "accent");
        s.borderWidth = real(o, "borderWidth");
        s.effect = text(o, "effect");
        s.fullWidth = boolean(o, "fullWidth");
        // What comes next is either the optional glassEffect or iconSize, so the key is read into
        // key_ and then examined; member would insist on one name.
        expect(next(o));
        if (key_ == "glassEffect") {
            s.glassEffect = dockGlassEffectFromRawValue(text());
            expect(s.glassEffect.has_value());
            expect(next(o));
        }
        expect(key_ == "iconSize");
        // Its key has been consumed above, so the form without a name is used.
        s.iconSize = real();
        s.labels = boolean(o, "labels");
        s.magnification = boolean(o, "magnification");
        s.magnificationScale = real(o, "magnificationScale");
        s.material = text(o, "material");
        s.notch = boolean(o, "notch");
        s.opacity = real(o, "opacity");
        s.padding = real(o, "padding");
        s.radius = real(o, "radius");
        s.spacing = real(o, "spacing");
        s.theme = text(o, "theme");
        s.thickness = real(o, "thickness");
        s.tint = text(o, "tint");
        s.vertical = boolean(o, "vertical");
        close(o);
        return s;
    }

    // Follows writeBehavior key by key. No fallbacks are worked out here: a document that lacks
    // one of the keys is a mismatch, and decodeBehavior derives the missing values.
    DockBehavior readBehavior() {
        DockBehavior b;
        Container o = open('{');
        b.activeSpaceOnly = boolean(o, "activeSpaceOnly");
        b.allSpaces = boolean(o, "allSpaces");
        b.autoHide = boolean(o, "autoHide");
        b.badgeExclusions = texts(o, "badgeExclusions");
        b.badges = boolean(o, "badges");
        b.bringToScreen = boolean(o, "bringToScreen");
        b.collapse = boolean(o, "collapse");
        b.collapseAnchor = text(o, "collapseAnchor");
        b.collapseSymbol = text(o, "collapseSymbol");
        b.collapseText = text(o, "collapseText");
        b.expandTrigger = text(o, "expandTrigger");
        b.expandUsing = text(o, "expandUsing");
        b.extraHoverArea = real(o, "extraHoverArea");
        b.floatingHandleSide = text(o, "floatingHandleSide");
        b.floatingHandleVisible = boolean(o, "floatingHandleVisible");
        b.floatingRevealDistance = real(o, "floatingRevealDistance");
        b.frontClick = text(o, "frontClick");
        b.handlePosition = text(o, "handlePosition");
        b.hideDelay = real(o, "hideDelay");
        // As in decodeBehavior: 0.8 was the old default.
        if (b.hideDelay == 0.8) b.hideDelay = DockBehavior().hideDelay;
        b.hideFullscreen = boolean(o, "hideFullscreen");
        b.hideWindowOverlap = boolean(o, "hideWindowOverlap");
        b.hoverToExpand = boolean(o, "hoverToExpand");
        b.level = text(o, "level");
        b.notchHeight = real(o, "notchHeight");
        b.notchIdle = text(o, "notchIdle");
        b.notchWidth = real(o, "notchWidth");
        b.positionLocked = boolean(o, "positionLocked");
        b.reserveSpace = boolean(o, "reserveSpace");
        b.revealArea = text(o, "revealArea");
        b.revealDelay = real(o, "revealDelay");
        b.revealMode = text(o, "revealMode");
        // The shared conversion also gives up on a fraction such as 2.5 or a value out of range,
        // and the general decoder then words the error.
        b.shortcutKey = int64Value(number(o, "shortcutKey"), root);
        b.shortcutLabel = text(o, "shortcutLabel");
        b.shortcutModifiers = uint32Value(number(o, "shortcutModifiers"), root);
        // The last key is optional. When next returns false it has already consumed the closing
        // bracket, so close belongs inside the branch alone.
        if (next(o)) {
            expect(key_ == "spaceID");
            b.spaceID = uint64Value(number(), root);
            close(o);
        }
        return b;
    }

    // The id is required here. An item without one goes to decodeItem, which can draw it, and so
    // this reader needs no generator.
    DockItem readItem() {
        DockItem item;
        Container o = open('{');
        item.files = texts(o, "files");
        item.icon = text(o, "icon");
        item.id = uuid(o, "id");
        member(o, "kind");
        const auto kind = itemKindFromRawValue(text());
        // Items of unknown kinds are left to the general decoder, which drops them.
        expect(kind.has_value() && *kind != ItemKind::unknown);
        item.kind = *kind;
        item.name = text(o, "name");
        item.options = textMap(o, "options");
        item.showLabel = boolean(o, "showLabel");
        item.span = int64Value(number(o, "span"), root);
        item.target = text(o, "target");
        close(o);
        return item;
    }

    DockConfig readDock() {
        DockConfig dock;
        Container o = open('{');
        member(o, "behavior");
        dock.behavior = readBehavior();
        dock.displayIDs = texts(o, "displayIDs");
        dock.enabled = boolean(o, "enabled");
        dock.id = uuid(o, "id");
        member(o, "items");
        // The generator of ids isn't involved, and an unknown item inside the list makes the whole
        // document take the general way.
        for (Container items = open('['); next(items);) dock.items.push_back(readItem());
        dock.missingDisplay = text(o, "missingDisplay");
        dock.name = text(o, "name");
        member(o, "placement");
        dock.placement = readPlacement();
        member(o, "screenPlacements");
        for (Container placements = open('{'); next(placements);) {
            auto& stored = dock.screenPlacements;
            // As in textMap, strictly rising keys rule out a display that is listed twice.
            expect(stored.empty() || stored.rbegin()->first < key_);
            std::string display = key_;  // before the placement's own keys replace it
            stored.emplace_hint(stored.end(), std::move(display), readPlacement());
        }
        member(o, "style");
        dock.style = readStyle();
        close(o);
        return dock;
    }

    AppConfig readConfig() {
        NoUuids noUuids;
        // The nil template id is replaced by the Dock read just below. Nothing on this path draws
        // an id, so the caller's generator is left untouched.
        AppConfig config(noUuids);
        Container o = open('{');
        member(o, "defaults");
        config.defaults = readDock();
        member(o, "docks");
        for (Container docks = open('['); next(docks);) config.docks.push_back(readDock());
        member(o, "itemsMode");
        const auto mode = itemsModeFromRawValue(text());
        expect(mode.has_value());
        config.itemsMode = *mode;
        config.launchAtLogin = boolean(o, "launchAtLogin");
        config.preferences = textMap(o, "preferences");
        config.reduceMotion = boolean(o, "reduceMotion");
        config.samplingInterval = real(o, "samplingInterval");
        config.shortcutKeyCode = int64Value(number(o, "shortcutKeyCode"), root);
        // The version is taken as it stands, as in decodeConfig; its value isn't judged at this
        // point.
        config.version = int64Value(number(o, "version"), root);
        close(o);
        return config;
    }

    PlainJsonReader in_;
    // Shared by all nested objects, so reading a nested object whose keys go through next replaces
    // it. Copy it first if it is needed afterwards.
    std::string key_;  // the key of the member `next` stepped to
};

}  // namespace

// Gives the tree or throws ConfigCodingError. When the quick reader gives up, the text is read
// again from its start, so a document it can't handle costs two passes but gets a message.
json parseConfigJson(std::string_view bytes) {
    if (auto tree = PlainJsonReader(bytes).read()) return std::move(*tree);
    GuardedTreeBuilder builder;
    // False means that the builder refused something or the text is not JSON; the reason is in
    // error. Text after the document counts as a syntax error here too.
    const bool parsed = json::sax_parse(bytes.begin(), bytes.end(), &builder);
    if (!parsed) {
        throw ConfigCodingError(builder.error().empty() ? std::string("the document is not valid JSON")
                                                        : builder.error());
    }
    return builder.take();
}

// A document that isn't in the written layout can be read up to three times: by the direct reader,
// by the quick tree reader and by the library. `uuids` is drawn from only in the general decoder,
// for items without an id and for a missing template.
AppConfig decodeAppConfig(std::string_view bytes, UuidGenerator& uuids) {
    if (auto config = WrittenConfigReader(bytes).read()) return std::move(*config);
    return decodeConfig(parseConfigJson(bytes), root, uuids);
}

// Decodes the whole document and discards the result. True means that the keys, their order and
// the values suit the direct reader, not that the bytes equal what encodeAppConfig would write:
// white space and the spelling of numbers may differ.
bool hasWrittenLayout(std::string_view bytes) { return WrittenConfigReader(bytes).read().has_value(); }

// Throws ConfigCodingError for a text that isn't UTF-8 or a number that isn't finite, and then no
// partial document is returned.
std::string encodeAppConfig(const AppConfig& config) {
    Writer writer;
    writeConfig(writer, config, root);
    return writer.take();
}

namespace {

// The tree of a record is read back from its text, so that there is one encoder.
template <typename Record, typename Write>
json encodeTree(const Record& record, Write write) {
    // Slower than building the tree directly, but the trees can't drift away from the saved text.
    // The library's plain parser is enough, as the writer makes no repeated keys.
    Writer writer;
    write(writer, record, root);
    return json::parse(writer.take());
}

}  // namespace

// Each record becomes the root of its own document, so a refused number in a lone placement is
// reported as "gap" rather than with the path of the Dock it came from.
json encodeJson(const AppConfig& config) { return encodeTree(config, writeConfig); }
json encodeJson(const DockConfig& dock) { return encodeTree(dock, writeDock); }
json encodeJson(const DockItem& item) { return encodeTree(item, writeItem); }
json encodeJson(const Placement& placement) { return encodeTree(placement, writePlacement); }
json encodeJson(const DockStyle& style) { return encodeTree(style, writeStyle); }
json encodeJson(const DockBehavior& behavior) { return encodeTree(behavior, writeBehavior); }

// Works on a tree that already exists, so the checks for depth and repeated keys made in
// parseConfigJson don't take place here.
AppConfig decodeAppConfigJson(const json& value, UuidGenerator& uuids) { return decodeConfig(value, root, uuids); }
DockConfig decodeDockConfigJson(const json& value, UuidGenerator& uuids) {
    DockConfig dock = decodeDock(value, root, uuids);
    // decodeConfig does this for whole configurations; a Dock decoded by itself needs it here to
    // come out the same.
    dropUnknownItems(dock);
    return dock;
}
// An item of an unknown kind is returned, not dropped, with its kind text in the options. Callers
// that want known kinds only have to test for it.
DockItem decodeDockItemJson(const json& value, UuidGenerator& uuids) { return decodeItem(value, root, uuids); }
Placement decodePlacementJson(const json& value) { return decodePlacement(value, root); }
DockStyle decodeDockStyleJson(const json& value) { return decodeStyle(value, root); }
DockBehavior decodeDockBehaviorJson(const json& value) { return decodeBehavior(value, root); }

}  // namespace zavorovu
