#include "ZavoRovu/model/WrittenConfigReader.h"

#include "ZavoRovu/foundation/ByteText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/model/ConfigFields.h"
#include "ZavoRovu/model/ConfigJsonValues.h"
#include "ZavoRovu/model/PlainJsonReader.h"

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zavorovu::configcoding {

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
        try {
            AppConfig config = record<AppConfig>();
            in_.skipWhitespace();
            expect(in_.at_ == in_.end_);
            return config;
        } catch (const Mismatch&) {
        } catch (const ConfigCodingError&) {}
        return std::nullopt;
    }

private:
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

    Container open(char bracket) {
        in_.skipWhitespace();
        expect(in_.consume(bracket));
        return Container{bracket == '{' ? '}' : ']'};
    }

    bool next(Container& container) {
        if (!step(container)) return false;
        if (container.closing == '}') {
            key_.clear();
            expect(in_.string(key_));
            colon();
        }
        return true;
    }

    // The key of a record is compared as it stands in the text, unread: a key that
    // would need reading (one with an escape) is not as written anyway.
    void member(Container& object, std::string_view name) {
        expect(step(object) && in_.consume('"') && in_.word(name) && in_.consume('"'));
        colon();
    }

    // Past the comma before the next member or element; false at the closing bracket.
    bool step(Container& container) {
        in_.skipWhitespace();
        if (in_.consume(container.closing)) return false;
        if (!container.first) {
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

    json number() {
        json parsed;
        expect(in_.number(parsed));
        return parsed;
    }

    Uuid uuid() {
        const auto parsed = Uuid::parse(text());
        expect(parsed.has_value());
        return *parsed;
    }

    // A path as written: its text, or the object of its bytes when it is no UTF-8.
    std::string filePath() {
        in_.skipWhitespace();
        if (in_.at_ == in_.end_ || *in_.at_ != '{') return text();
        Container object = open('{');
        member(object, pathBytesKey);
        const auto bytes = bytetext::fromHexadecimal(text());
        close(object);
        expect(bytes.has_value() && !unicode::isValidUtf8(*bytes));
        return *bytes;
    }

    std::vector<std::string> texts() {
        std::vector<std::string> values;
        for (Container array = open('['); next(array);) values.push_back(text());
        return values;
    }

    // Keys in strictly rising byte order, as written, so none repeats.
    std::map<std::string, std::string> textMap() {
        std::map<std::string, std::string> values;
        for (Container object = open('{'); next(object);) {
            expect(values.empty() || values.rbegin()->first < key_);
            values.emplace_hint(values.end(), key_, text());
        }
        return values;
    }

    // Whether the next member is `name`, which the writer leaves out when it has no
    // value; when it is not, nothing is consumed.
    bool optionalMember(Container& object, std::string_view name) {
        const char* const before = in_.at_;
        const bool first = object.first;
        if (step(object) && in_.consume('"') && in_.word(name) && in_.consume('"')) {
            colon();
            return true;
        }
        in_.at_ = before;
        object.first = first;
        return false;
    }

    // A record as written: every field in the order of its key's bytes.
    template <typename Record>
    Record record() {
        Record read = configfields::blankRecord<Record>();
        Container o = open('{');
        configfields::forEachFieldAsWritten<Record>([&](const auto& field) {
            using Field = std::remove_cvref_t<decltype(field)>;
            using Coding = typename Field::coding;
            if constexpr (configfields::isOmittable<Coding>) {
                if (optionalMember(o, field.key)) Field::of(read) = value(typename Coding::inner());
            } else {
                member(o, field.key);
                Field::of(read) = value(Coding());
            }
        });
        close(o);
        return read;
    }

    bool value(configfields::Boolean) { return boolean(); }
    double value(configfields::Real) { return doubleValue(number(), root); }
    std::int64_t value(configfields::Integer) { return int64Value(number(), root); }
    std::uint32_t value(configfields::Unsigned32) { return uint32Value(number(), root); }
    std::uint64_t value(configfields::Unsigned64) { return uint64Value(number(), root); }
    std::string value(configfields::Text) { return text(); }
    std::vector<std::string> value(configfields::TextList) { return texts(); }
    std::map<std::string, std::string> value(configfields::TextMap) { return textMap(); }
    std::string value(configfields::FilePath) { return filePath(); }
    std::vector<std::string> value(configfields::FilePathList) {
        std::vector<std::string> values;
        for (Container array = open('['); next(array);) values.push_back(filePath());
        return values;
    }
    Uuid value(configfields::Identifier) { return uuid(); }

    template <typename Enum>
    Enum value(configfields::Enumeration<Enum>) {
        const auto parsed = configfields::EnumerationTexts<Enum>::parse(text());
        expect(parsed.has_value());
        return *parsed;
    }

    ItemKind value(configfields::KindText) {
        const auto kind = itemKindFromRawValue(text());
        // Items of unknown kinds are left to the general decoder, which drops them.
        expect(kind.has_value() && *kind != ItemKind::unknown);
        return *kind;
    }

    template <typename Coding, auto adjust>
    auto value(configfields::Adjusted<Coding, adjust>) {
        return adjust(value(Coding()));
    }

    template <typename Record>
    Record value(configfields::Object<Record>) {
        return record<Record>();
    }

    template <typename Record>
    std::vector<Record> value(configfields::ObjectList<Record>) {
        std::vector<Record> records;
        for (Container array = open('['); next(array);) records.push_back(record<Record>());
        return records;
    }

    // Keys in strictly rising byte order, as written, so none repeats.
    template <typename Record>
    std::map<std::string, Record> value(configfields::ObjectMap<Record>) {
        std::map<std::string, Record> records;
        for (Container object = open('{'); next(object);) {
            expect(records.empty() || records.rbegin()->first < key_);
            std::string entry = key_;  // before the record's own keys replace it
            records.emplace_hint(records.end(), std::move(entry), record<Record>());
        }
        return records;
    }

    PlainJsonReader in_;
    std::string key_;  // the key of the member `next` stepped to
};

std::optional<AppConfig> readWrittenConfig(std::string_view bytes) { return WrittenConfigReader(bytes).read(); }

}  // namespace zavorovu::configcoding
