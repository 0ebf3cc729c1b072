#include "ZavoRovu/model/ConfigCoding.h"

#include "ZavoRovu/foundation/ByteText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/model/ConfigFields.h"
#include "ZavoRovu/model/ConfigJsonValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

namespace {

using configcoding::fail;
using configcoding::json;
using configcoding::Path;

// Writes the document straight to text, in the layout of nlohmann's dump(2): two
// spaces per level, "key": value, the keys of every object in byte order. Building
// an nlohmann tree first would cost more than the rest of a save together.
class Writer {
public:
    std::string take() { return std::move(out_); }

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
        if (!isUtf8(name)) fail(path, "a key that is not UTF-8 text");
        separate();
        quoted(name);
        out_ += ": ";
    }

    void text(std::string_view value, const Path& path) {
        if (!isUtf8(value)) fail(path, "not UTF-8 text");
        quoted(value);
    }

    // A path that is no UTF-8 as the object of its bytes.
    void filePath(std::string_view value, const Path& path) {
        if (isUtf8(value)) {
            text(value, path);
            return;
        }
        beginObject();
        key(configcoding::pathBytesKey);
        quoted(bytetext::hexadecimal(value));
        endObject();
    }

    void boolean(bool value) { out_ += value ? "true" : "false"; }

    template <typename Integer>
    void integer(Integer value) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    // The shortest digits that read back as the same double, laid out as the JSON
    // library's own output: positional notation while the decimal point falls within
    // 15 digits of the first and no more than three zeros follow it, else exponential;
    // integral values end in ".0", so they read back as fractions.
    void number(double value, const Path& path) {
        if (!std::isfinite(value)) fail(path, "not a finite number");
        char buffer[40];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
        if (scientific.front() == '-') {
            out_ += '-';
            scientific.remove_prefix(1);
        }
        const std::size_t e = scientific.find('e');
        // The significant digits without the point: "1.25e+02" gives "125".
        char digitBuffer[24];
        digitBuffer[0] = scientific.front();
        const std::size_t fraction = e > 2 ? e - 2 : 0;
        scientific.copy(digitBuffer + 1, fraction, 2);
        const std::string_view digits(digitBuffer, 1 + fraction);
        int exponent = 0;
        std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
        if (scientific[e + 1] == '-') exponent = -exponent;

        const int k = static_cast<int>(digits.size());
        const int n = exponent + 1;  // position of the decimal point after the first digit
        if (k <= n && n <= 15) {
            out_ += digits;
            out_.append(static_cast<std::size_t>(n - k), '0');
            out_ += ".0";
        } else if (0 < n && n <= 15) {
            out_ += digits.substr(0, static_cast<std::size_t>(n));
            out_ += '.';
            out_ += digits.substr(static_cast<std::size_t>(n));
        } else if (-4 < n && n <= 0) {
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
            if (std::abs(shown) < 10) out_ += '0';
            integer(std::abs(shown));
        }
    }

    // A record as its object, the keys in the order of their bytes.
    template <typename Record>
    void record(const Record& value, const Path& path) {
        beginObject();
        configfields::forEachFieldAsWritten<Record>([&](const auto& field) { member(field, value, path); });
        endObject();
    }

private:
    template <typename Field>
    void member(const Field& field, const typename Field::record& record, const Path& parent) {
        const auto& value = Field::of(record);
        if constexpr (configfields::isOmittable<typename Field::coding>) {
            if (!value) return;
            key(field.key);
            write(typename Field::coding::inner(), *value, parent.child(field.key));
        } else {
            key(field.key);
            write(typename Field::coding(), value, parent.child(field.key));
        }
    }

    void write(configfields::Boolean, bool value, const Path&) { boolean(value); }
    void write(configfields::Real, double value, const Path& path) { number(value, path); }
    void write(configfields::Integer, std::int64_t value, const Path&) { integer(value); }
    void write(configfields::Unsigned32, std::uint32_t value, const Path&) { integer(value); }
    void write(configfields::Unsigned64, std::uint64_t value, const Path&) { integer(value); }
    void write(configfields::Text, std::string_view value, const Path& path) { text(value, path); }
    void write(configfields::Identifier, const Uuid& value, const Path& path) { text(value.text(), path); }
    void write(configfields::FilePath, std::string_view value, const Path& path) { filePath(value, path); }
    void write(configfields::KindText, ItemKind value, const Path& path) { text(rawValue(value), path); }

    template <typename Enum>
    void write(configfields::Enumeration<Enum>, Enum value, const Path& path) {
        text(rawValue(value), path);
    }

    template <typename Coding, auto adjust, typename Value>
    void write(configfields::Adjusted<Coding, adjust>, const Value& value, const Path& path) {
        write(Coding(), value, path);
    }

    template <typename Record>
    void write(configfields::Object<Record>, const Record& value, const Path& path) {
        record(value, path);
    }

    void write(configfields::TextList, const std::vector<std::string>& values, const Path& path) {
        beginArray();
        for (std::size_t i = 0; i < values.size(); ++i) {
            nextElement();
            text(values[i], path.element(i));
        }
        endArray();
    }

    void write(configfields::FilePathList, const std::vector<std::string>& values, const Path& path) {
        beginArray();
        for (std::size_t i = 0; i < values.size(); ++i) {
            nextElement();
            filePath(values[i], path.element(i));
        }
        endArray();
    }

    template <typename Record>
    void write(configfields::ObjectList<Record>, const std::vector<Record>& values, const Path& path) {
        beginArray();
        for (std::size_t i = 0; i < values.size(); ++i) {
            nextElement();
            record(values[i], path.element(i));
        }
        endArray();
    }

    void write(configfields::TextMap, const std::map<std::string, std::string>& values, const Path& path) {
        beginObject();
        for (const auto& [entry, value] : values) {
            const Path at = path.child(entry);
            key(entry, at);
            text(value, at);
        }
        endObject();
    }

    template <typename Record>
    void write(configfields::ObjectMap<Record>, const std::map<std::string, Record>& values, const Path& path) {
        beginObject();
        for (const auto& [entry, value] : values) {
            const Path at = path.child(entry);
            key(entry, at);
            record(value, at);
        }
        endObject();
    }

    void begin(char bracket) {
        out_ += bracket;
        empty_.push_back(true);
    }

    void end(char bracket) {
        const bool wasEmpty = empty_.back();
        empty_.pop_back();
        if (!wasEmpty) {
            out_ += '\n';
            out_.append(2 * empty_.size(), ' ');
        }
        out_ += bracket;
    }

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

    void quoted(std::string_view value) {
        out_ += '"';
        while (!value.empty()) {
            // Bytes that stand for themselves are copied a run at a time.
            const auto plain = std::find_if(value.begin(), value.end(), [](char c) {
                return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
            });
            out_.append(value.begin(), plain);
            value.remove_prefix(static_cast<std::size_t>(plain - value.begin()));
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
    std::vector<char> empty_;  // per open container: nothing written into it yet
};

}  // namespace

std::string encodeAppConfig(const AppConfig& config) {
    Writer writer;
    writer.record(config, configcoding::root);
    return writer.take();
}

namespace {

// The tree of a record is read back from its text, so that there is one encoder.
template <typename Record>
json encodeTree(const Record& record) {
    Writer writer;
    writer.record(record, configcoding::root);
    return json::parse(writer.take());
}

}  // namespace

json encodeJson(const AppConfig& config) { return encodeTree(config); }
json encodeJson(const DockConfig& dock) { return encodeTree(dock); }
json encodeJson(const DockItem& item) { return encodeTree(item); }
json encodeJson(const Placement& placement) { return encodeTree(placement); }
json encodeJson(const DockStyle& style) { return encodeTree(style); }
json encodeJson(const DockBehavior& behavior) { return encodeTree(behavior); }

}  // namespace zavorovu
