#pragma once

#include "ZavoRovu/model/AppConfig.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

// The configuration's schema, written once: for every record the keys of its JSON
// object, the member each key holds, how the value is coded and what an absent or null
// key gives. The tree decoder, the writer and the direct reader all walk these tables,
// so a field cannot be known to one of them and missing from another. Internal to the
// configuration coding.
namespace zavorovu::configfields {

// ---------------------------------------------------------------- how a value is coded

struct Boolean {};
struct Real {};     // a finite double
struct Integer {};  // signed 64-bit
struct Unsigned32 {};
struct Unsigned64 {};
struct Text {};
struct TextList {};
struct TextMap {};
struct Identifier {};  // a UUID text
// A file path: its text, or {"bytes": "<hexadecimal>"} when it is no UTF-8, so that a
// file name that is no text is kept byte for byte.
struct FilePath {};
struct FilePathList {};
// The raw text of one of the enumerations below.
template <typename Enum>
struct Enumeration {};
// An item's kind: the decoder turns a text this version does not know into an item
// of kind unknown, which the direct reader leaves to it.
struct KindText {};
template <typename Record>
struct Object {};
template <typename Record>
struct ObjectList {};
// An object of records keyed by texts, such as display ids.
template <typename Record>
struct ObjectMap {};
// Written only when present; absent or null reads as none.
template <typename Coding>
struct Omittable {
    using inner = Coding;
};
// A stored value passed through `adjust` when read; written unchanged.
template <typename Coding, auto adjust>
struct Adjusted {};

template <typename Coding>
inline constexpr bool isOmittable = false;
template <typename Coding>
inline constexpr bool isOmittable<Omittable<Coding>> = true;

// The texts of the enumerations the configuration holds, and the complaint about any
// other text.
template <typename Enum>
struct EnumerationTexts;

template <>
struct EnumerationTexts<Edge> {
    static constexpr std::string_view unknown = "not a known edge";
    static constexpr std::optional<Edge> parse(std::string_view text) { return fromRawValue<Edge>(text); }
};

template <>
struct EnumerationTexts<DockGlassEffect> {
    static constexpr std::string_view unknown = "not a known glass effect";
    static constexpr std::optional<DockGlassEffect> parse(std::string_view text) {
        return fromRawValue<DockGlassEffect>(text);
    }
};

template <>
struct EnumerationTexts<ItemsMode> {
    static constexpr std::string_view unknown = "not a known items mode";
    static constexpr std::optional<ItemsMode> parse(std::string_view text) { return fromRawValue<ItemsMode>(text); }
};

// ---------------------------------------------------------------- what an absent key gives

// The document is refused.
struct Required {};
// The member keeps the value of a new record.
struct AsConstructed {};
template <typename Value>
struct Fallback {
    Value value;
};
// Computed from the record as decoded so far (the fields before this one) and the
// source of new ids: `compute(const Record&, UuidGenerator&)`.
template <typename Compute>
struct Derived {
    Compute compute;
};

// ---------------------------------------------------------------- fields and records

template <auto member>
struct MemberPointer;

template <typename Record, typename Value, Value Record::*member>
struct MemberPointer<member> {
    using record = Record;
    using value = Value;
};

template <auto member, typename Coding, typename Absent>
struct Field {
    using record = typename MemberPointer<member>::record;
    using value = typename MemberPointer<member>::value;
    using coding = Coding;

    std::string_view key;
    Absent absent;

    static value& of(record& r) { return r.*member; }
    static const value& of(const record& r) { return r.*member; }
};

template <auto member, typename Coding, typename Absent = AsConstructed>
constexpr Field<member, Coding, Absent> field(std::string_view key, Absent absent = {}) {
    return {key, absent};
}

// `Schema<Record>::fields` lists the record's fields in the order the decoder reads
// them, which is the order of the record's own declaration except where a derived
// default needs a later field first.
template <typename Record>
struct Schema;

template <>
struct Schema<Placement> {
    static constexpr auto fields = std::tuple{
        field<&Placement::edge, Enumeration<Edge>>("edge"),
        field<&Placement::alignment, Real>("alignment"),
        // A stored placement without a gap predates the native inset.
        field<&Placement::gap, Real>("gap", Fallback<double>{14.0}),
        field<&Placement::x, Real>("x"),
        field<&Placement::y, Real>("y"),
        field<&Placement::offset, Real>("offset"),
        field<&Placement::topPadding, Real>("topPadding"),
        field<&Placement::rightPadding, Real>("rightPadding"),
        field<&Placement::bottomPadding, Real>("bottomPadding"),
        field<&Placement::leftPadding, Real>("leftPadding"),
    };
};

template <>
struct Schema<DockStyle> {
    static constexpr auto fields = std::tuple{
        field<&DockStyle::iconSize, Real>("iconSize", Required{}),
        field<&DockStyle::spacing, Real>("spacing", Required{}),
        field<&DockStyle::padding, Real>("padding", Required{}),
        field<&DockStyle::radius, Real>("radius", Required{}),
        field<&DockStyle::opacity, Real>("opacity", Required{}),
        field<&DockStyle::borderWidth, Real>("borderWidth", Required{}),
        field<&DockStyle::tint, Text>("tint", Required{}),
        field<&DockStyle::accent, Text>("accent", Required{}),
        field<&DockStyle::material, Text>("material", Required{}),
        field<&DockStyle::glassEffect, Omittable<Enumeration<DockGlassEffect>>>("glassEffect"),
        field<&DockStyle::theme, Text>("theme", Required{}),
        field<&DockStyle::magnification, Boolean>("magnification", Required{}),
        field<&DockStyle::magnificationScale, Real>("magnificationScale", Required{}),
        field<&DockStyle::vertical, Boolean>("vertical", Required{}),
        field<&DockStyle::fullWidth, Boolean>("fullWidth", Required{}),
        field<&DockStyle::notch, Boolean>("notch", Required{}),
        field<&DockStyle::thickness, Real>("thickness", Required{}),
        field<&DockStyle::effect, Text>("effect", Required{}),
        field<&DockStyle::labels, Boolean>("labels", Required{}),
    };
};

template <>
struct Schema<DockBehavior> {
    static constexpr auto fields = std::tuple{
        field<&DockBehavior::autoHide, Boolean>("autoHide"),
        field<&DockBehavior::hideDelay, Adjusted<Real, &DockBehavior::migratedHideDelay>>("hideDelay"),
        field<&DockBehavior::revealDelay, Real>("revealDelay"),
        field<&DockBehavior::collapse, Boolean>("collapse"),
        field<&DockBehavior::hoverToExpand, Boolean>("hoverToExpand"),
        field<&DockBehavior::collapseAnchor, Text>("collapseAnchor"),
        field<&DockBehavior::collapseSymbol, Text>("collapseSymbol"),
        field<&DockBehavior::hideFullscreen, Boolean>("hideFullscreen"),
        field<&DockBehavior::hideWindowOverlap, Boolean>("hideWindowOverlap"),
        field<&DockBehavior::allSpaces, Boolean>("allSpaces"),
        field<&DockBehavior::spaceID, Omittable<Unsigned64>>("spaceID"),
        field<&DockBehavior::bringToScreen, Boolean>("bringToScreen", Fallback<bool>{false}),
        field<&DockBehavior::activeSpaceOnly, Boolean>("activeSpaceOnly"),
        // Absent, these follow from the fields read before them.
        field<&DockBehavior::reserveSpace, Boolean>(
            "reserveSpace", Derived{[](const DockBehavior& b, UuidGenerator&) { return !b.autoHide; }}),
        field<&DockBehavior::level, Text>(
            "level", Derived{[](const DockBehavior& b, UuidGenerator&) {
                return std::string(rawValue(b.reserveSpace && !b.autoHide ? DockLevel::dock : DockLevel::floating));
            }}),
        field<&DockBehavior::frontClick, Text>("frontClick"),
        field<&DockBehavior::shortcutKey, Integer>("shortcutKey"),
        field<&DockBehavior::shortcutModifiers, Unsigned32>("shortcutModifiers"),
        field<&DockBehavior::shortcutLabel, Text>("shortcutLabel"),
        field<&DockBehavior::badges, Boolean>("badges"),
        field<&DockBehavior::badgeExclusions, TextList>("badgeExclusions"),
        field<&DockBehavior::positionLocked, Boolean>("positionLocked"),
        field<&DockBehavior::handlePosition, Text>("handlePosition"),
        // Absent, these follow from the handle position.
        field<&DockBehavior::floatingHandleVisible, Boolean>(
            "floatingHandleVisible", Derived{[](const DockBehavior& b, UuidGenerator&) {
                return b.setting<HandlePosition>() != HandlePosition::hidden;
            }}),
        field<&DockBehavior::floatingHandleSide, Text>(
            "floatingHandleSide", Derived{[](const DockBehavior& b, UuidGenerator&) {
                const auto position = b.setting<HandlePosition>();
                return std::string(rawValue(position == HandlePosition::end      ? FloatingHandleSide::end
                                            : position == HandlePosition::hidden ? FloatingHandleSide::automatic
                                                                                 : FloatingHandleSide::start));
            }}),
        field<&DockBehavior::expandTrigger, Text>("expandTrigger"),
        field<&DockBehavior::expandUsing, Text>("expandUsing"),
        field<&DockBehavior::extraHoverArea, Real>("extraHoverArea"),
        // Unlike a new behaviour, a stored one without a reveal mode reveals near the Dock.
        field<&DockBehavior::revealMode, Text>("revealMode", Fallback<std::string_view>{rawValue(RevealMode::near)}),
        field<&DockBehavior::revealArea, Text>("revealArea"),
        field<&DockBehavior::floatingRevealDistance, Real>("floatingRevealDistance"),
        field<&DockBehavior::notchIdle, Text>("notchIdle"),
        field<&DockBehavior::notchWidth, Real>("notchWidth"),
        field<&DockBehavior::notchHeight, Real>("notchHeight"),
        field<&DockBehavior::collapseText, Text>("collapseText"),
    };
};

// The kind comes first: an item of a kind this version does not know is made of
// defaults, and none of its other keys is read.
template <>
struct Schema<DockItem> {
    static constexpr auto fields = std::tuple{
        field<&DockItem::kind, KindText>("kind", Required{}),
        field<&DockItem::id, Identifier>("id",
                                         Derived{[](const DockItem&, UuidGenerator& uuids) { return uuids.next(); }}),
        field<&DockItem::name, Text>("name",
                                     Derived{[](const DockItem& item, UuidGenerator&) { return title(item.kind); }}),
        field<&DockItem::target, FilePath>("target"),
        field<&DockItem::icon, Text>("icon"),
        field<&DockItem::span, Integer>("span"),
        field<&DockItem::showLabel, Boolean>("showLabel"),
        field<&DockItem::options, TextMap>("options"),
        field<&DockItem::files, FilePathList>("files"),
    };
};

template <>
struct Schema<DockConfig> {
    static constexpr auto fields = std::tuple{
        field<&DockConfig::id, Identifier>("id", Required{}),
        field<&DockConfig::name, Text>("name", Required{}),
        field<&DockConfig::enabled, Boolean>("enabled", Required{}),
        field<&DockConfig::displayIDs, TextList>("displayIDs", Required{}),
        field<&DockConfig::missingDisplay, Text>("missingDisplay", Required{}),
        field<&DockConfig::placement, Object<Placement>>("placement", Required{}),
        field<&DockConfig::screenPlacements, ObjectMap<Placement>>("screenPlacements", Required{}),
        field<&DockConfig::style, Object<DockStyle>>("style", Required{}),
        field<&DockConfig::behavior, Object<DockBehavior>>("behavior", Required{}),
        field<&DockConfig::items, ObjectList<DockItem>>("items", Required{}),
    };
};

template <>
struct Schema<AppConfig> {
    static constexpr auto fields = std::tuple{
        field<&AppConfig::version, Integer>("version", Required{}),
        field<&AppConfig::docks, ObjectList<DockConfig>>("docks", Required{}),
        field<&AppConfig::itemsMode, Enumeration<ItemsMode>>("itemsMode"),
        field<&AppConfig::defaults, Object<DockConfig>>("defaults", Derived{[](const AppConfig&, UuidGenerator& uuids) {
                                                            return DockConfig(DockConfig::defaultName(), uuids);
                                                        }}),
        field<&AppConfig::launchAtLogin, Boolean>("launchAtLogin"),
        field<&AppConfig::reduceMotion, Boolean>("reduceMotion"),
        field<&AppConfig::samplingInterval, Real>("samplingInterval"),
        field<&AppConfig::shortcutKeyCode, Integer>("shortcutKeyCode"),
        field<&AppConfig::preferences, TextMap>("preferences"),
    };
};

template <typename Record>
inline constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(Schema<Record>::fields)>>;

// The positions of the fields in the order they are written: by their keys' bytes.
template <typename Record>
constexpr std::array<std::size_t, fieldCount<Record>> sortedFieldOrder() {
    constexpr std::size_t count = fieldCount<Record>;
    const auto keys =
        std::apply([](const auto&... fields) { return std::array<std::string_view, count>{fields.key...}; },
                   Schema<Record>::fields);
    std::array<std::size_t, count> order{};
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 1; i < count; ++i) {
        if (keys[order[i - 1]] == keys[order[i]]) throw "a key is listed twice";
    }
    return order;
}

template <typename Record>
inline constexpr auto writtenOrder = sortedFieldOrder<Record>();

// Calls `visit` with each field, in the order they are written.
template <typename Record, typename Visit>
constexpr void forEachFieldAsWritten(Visit&& visit) {
    [&visit]<std::size_t... i>(std::index_sequence<i...>) {
        (visit(std::get<writtenOrder<Record>[i]>(Schema<Record>::fields)), ...);
    }
    (std::make_index_sequence<fieldCount<Record>>{});
}

// Calls `visit` with each field from position `first` on, in the order they are read.
template <typename Record, std::size_t first = 0, typename Visit>
constexpr void forEachFieldAsRead(Visit&& visit) {
    [&visit]<std::size_t... i>(std::index_sequence<i...>) { (visit(std::get<first + i>(Schema<Record>::fields)), ...); }
    (std::make_index_sequence<fieldCount<Record> - first>{});
}

// A record of defaults only, for the coders to fill in; it draws no ids.
template <typename Record>
Record blankRecord() {
    return Record();
}

}  // namespace zavorovu::configfields
