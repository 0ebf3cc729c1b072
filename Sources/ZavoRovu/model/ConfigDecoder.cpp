/*
 * Turns configuration bytes or JSON values into records by walking the field tables, so a field's
 * key, coding and default come from its schema entry. Bytes go first to the direct reader; when
 * that yields nothing they are parsed into a tree, which the decoder descends recursively,
 * carrying the path of the current value for error messages. One source of ids is shared by the
 * whole descent. Items of unknown kind survive the descent as placeholders and are removed
 * afterwards from docks and defaults, but not from an item decoded on its own.
 */
#include "ZavoRovu/model/ConfigCoding.h"

#include "ZavoRovu/model/ConfigFields.h"
#include "ZavoRovu/model/ConfigJsonValues.h"
#include "ZavoRovu/model/WrittenConfigReader.h"

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zavorovu {

namespace {

using configcoding::fail;
using configcoding::json;
using configcoding::Path;
using configcoding::root;

// The keys of one object, read by name.
class Fields {
public:
    // Keeps references to both the object and the path, so both must outlive this. A temporary
    // such as p.element(i) is good enough, because it lives until the nested record() call has
    // returned.
    Fields(const json& value, const Path& path) : object_(configcoding::objectValue(value, path)), path_(path) {}

    // Absent and null read alike.
    const json* find(std::string_view key) const {
        // Since null counts as absent, a required key holding null is reported as a missing value,
        // not as one of the wrong type.
        const auto found = object_.find(key);
        if (found == object_.end() || found->second.is_null()) return nullptr;
        return &found->second;
    }

    Path at(std::string_view key) const { return path_.child(key); }

private:
    const json::object_t& object_;
    const Path& path_;
};

// Reads records from the document's tree by the field tables. Any value of the wrong
// type fails the whole document, with its path in the message.
class TreeDecoder {
public:
    explicit TreeDecoder(UuidGenerator& uuids) : uuids_(uuids) {}

    // Fields are filled in schema order into one record, so a derived default may use only fields
    // listed before its own. With autoHide true and neither reserveSpace nor level stored,
    // reserveSpace becomes false first, and level then becomes floating.
    template <typename Record>
    Record record(const json& value, const Path& path) {
        const Fields fields(value, path);
        Record decoded = configfields::blankRecord<Record>();
        configfields::forEachFieldAsRead<Record>([&](const auto& field) { member(fields, field, decoded); });
        return decoded;
    }

private:
    template <typename Field>
    void member(const Fields& fields, const Field& field, typename Field::record& decoded) {
        using Coding = typename Field::coding;
        const json* value = fields.find(field.key);
        if (value) {
            // An omittable coding has no read() of its own: the inner coding is read and its
            // result assigned to the member. An absent key goes through absent() like any other.
            if constexpr (configfields::isOmittable<Coding>) {
                Field::of(decoded) = read(typename Coding::inner(), *value, fields.at(field.key));
            } else {
                Field::of(decoded) = read(Coding(), *value, fields.at(field.key));
            }
        } else {
            absent(field.absent, fields.at(field.key), Field::of(decoded), decoded);
        }
    }

    // The type of the field's absent entry selects among these overloads at compile time.
    template <typename Value, typename Record>
    void absent(configfields::Required, const Path& path, Value&, const Record&) {
        fail(path, "missing value");
    }
    // Leaves what blankRecord() put there, so changing a record's own initial value also changes
    // how older documents without the key are read.
    template <typename Value, typename Record>
    void absent(configfields::AsConstructed, const Path&, Value&, const Record&) {}
    template <typename Fallback, typename Value, typename Record>
    void absent(const configfields::Fallback<Fallback>& fallback, const Path&, Value& member, const Record&) {
        // The explicit conversion lets the table hold a constexpr type that differs from the
        // member's, such as a string_view for a std::string.
        member = Value(fallback.value);
    }
    template <typename Compute, typename Value, typename Record>
    void absent(const configfields::Derived<Compute>& derived, const Path&, Value& member, const Record& decoded) {
        member = derived.compute(decoded, uuids_);
    }

    bool read(configfields::Boolean, const json& v, const Path& p) { return configcoding::boolValue(v, p); }
    double read(configfields::Real, const json& v, const Path& p) { return configcoding::doubleValue(v, p); }
    std::int64_t read(configfields::Integer, const json& v, const Path& p) { return configcoding::int64Value(v, p); }
    std::uint32_t read(configfields::Unsigned32, const json& v, const Path& p) {
        return configcoding::uint32Value(v, p);
    }
    std::uint64_t read(configfields::Unsigned64, const json& v, const Path& p) {
        return configcoding::uint64Value(v, p);
    }
    std::string read(configfields::Text, const json& v, const Path& p) { return configcoding::textValue(v, p); }
    std::vector<std::string> read(configfields::TextList, const json& v, const Path& p) {
        return configcoding::textListValue(v, p);
    }
    std::string read(configfields::FilePath, const json& v, const Path& p) { return configcoding::filePathValue(v, p); }
    std::vector<std::string> read(configfields::FilePathList, const json& v, const Path& p) {
        return configcoding::filePathListValue(v, p);
    }
    std::map<std::string, std::string> read(configfields::TextMap, const json& v, const Path& p) {
        return configcoding::textMapValue(v, p);
    }
    Uuid read(configfields::Identifier, const json& v, const Path& p) { return configcoding::uuidValue(v, p); }

    template <typename Enum>
    Enum read(configfields::Enumeration<Enum>, const json& v, const Path& p) {
        // An unknown text here fails the whole document, unlike an unknown item kind, which only
        // costs that item.
        const auto parsed = configfields::EnumerationTexts<Enum>::parse(configcoding::textView(v, p));
        if (!parsed) fail(p, configfields::EnumerationTexts<Enum>::unknown);
        return *parsed;
    }

    template <typename Coding, auto adjust>
    auto read(configfields::Adjusted<Coding, adjust>, const json& v, const Path& p) {
        // Only stored values are adjusted; the default for an absent key never passes through
        // here.
        return adjust(read(Coding(), v, p));
    }

    template <typename Record>
    Record read(configfields::Object<Record>, const json& v, const Path& p) {
        return record<Record>(v, p);
    }

    template <typename Record>
    std::vector<Record> read(configfields::ObjectList<Record>, const json& v, const Path& p) {
        const auto& array = configcoding::arrayValue(v, p);
        std::vector<Record> records;
        records.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i) records.push_back(record<Record>(array[i], p.element(i)));
        return records;
    }

    template <typename Record>
    std::map<std::string, Record> read(configfields::ObjectMap<Record>, const json& v, const Path& p) {
        std::map<std::string, Record> records;
        for (const auto& [key, entry] : configcoding::objectValue(v, p)) {
            // The tree's object iterates in ascending key order, so the end is always the right
            // hint and no insertion has to search.
            records.emplace_hint(records.end(), key, record<Record>(entry, p.child(key)));
        }
        return records;
    }

    UuidGenerator& uuids_;
};

// An item's kind is read first: one this version does not know makes an item of
// defaults, and none of its other keys is read, so none of them can fail.
template <>
DockItem TreeDecoder::record<DockItem>(const json& value, const Path& path) {
    const Fields fields(value, path);
    constexpr auto kind = std::get<0>(configfields::Schema<DockItem>::fields);
    // Reading the kind separately and starting the loop below at position 1 is correct only while
    // the kind is the first field; reordering the schema stops the build here.
    static_assert(std::is_same_v<typename std::remove_cvref_t<decltype(kind)>::coding, configfields::KindText>);
    const json* stored = fields.find(kind.key);
    if (!stored) fail(fields.at(kind.key), "missing value");
    const std::string_view kindText = configcoding::textView(*stored, fields.at(kind.key));
    DockItem item;
    item.kind = itemKindFromRawValue(kindText).value_or(ItemKind::unknown);
    if (item.kind == ItemKind::unknown) {
        // A stored id is not looked at, so the placeholder always draws a new one, even if it is
        // dropped later.
        item.id = uuids_.next();
        item.name = title(ItemKind::unknown);
        // Keeps the original text so that a caller can tell which kind was met; the unknown kind's
        // own text would add nothing.
        if (kindText != rawValue(ItemKind::unknown)) {
            item.options.emplace(DockItem::unsupportedKindOption, kindText);
        }
        return item;
    }
    // The kind is already set at this point, which the derived name needs: without a stored name
    // the item gets title(item.kind).
    configfields::forEachFieldAsRead<DockItem, 1>([&](const auto& field) { member(fields, field, item); });
    return item;
}

void dropUnknownItems(DockConfig& dock) {
    std::erase_if(dock.items, [](const DockItem& item) { return item.kind == ItemKind::unknown; });
}

AppConfig decodeConfig(const json& value, UuidGenerator& uuids) {
    AppConfig config = TreeDecoder(uuids).record<AppConfig>(value, root);
    for (auto& dock : config.docks) dropUnknownItems(dock);
    dropUnknownItems(config.defaults);
    return config;
}

// For records that draw no ids.
struct NoUuids final : UuidGenerator {
    // Every call gives the same default id, so this suits only records whose derived defaults
    // ignore the generator.
    Uuid next() override { return Uuid(); }
};

template <typename Record>
Record decodeIdless(const json& value) {
    NoUuids noUuids;
    return TreeDecoder(noUuids).record<Record>(value, root);
}

}  // namespace

AppConfig decodeAppConfig(std::string_view bytes, UuidGenerator& uuids) {
    // This route is given no id source, so `uuids` is drawn from only when the general route runs.
    if (auto config = configcoding::readWrittenConfig(bytes)) return std::move(*config);
    return decodeConfig(parseConfigJson(bytes), uuids);
}

// Does the full direct read and discards the result, so it costs about as much as decoding.
bool hasWrittenLayout(std::string_view bytes) { return configcoding::readWrittenConfig(bytes).has_value(); }

AppConfig decodeAppConfigJson(const json& value, UuidGenerator& uuids) { return decodeConfig(value, uuids); }

DockConfig decodeDockConfigJson(const json& value, UuidGenerator& uuids) {
    DockConfig dock = TreeDecoder(uuids).record<DockConfig>(value, root);
    dropUnknownItems(dock);
    return dock;
}

// There is no dock to drop the item from, so callers must check for the unknown kind themselves.
DockItem decodeDockItemJson(const json& value, UuidGenerator& uuids) {
    return TreeDecoder(uuids).record<DockItem>(value, root);
}

Placement decodePlacementJson(const json& value) { return decodeIdless<Placement>(value); }
DockStyle decodeDockStyleJson(const json& value) { return decodeIdless<DockStyle>(value); }
DockBehavior decodeDockBehaviorJson(const json& value) { return decodeIdless<DockBehavior>(value); }

}  // namespace zavorovu
