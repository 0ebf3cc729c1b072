#pragma once

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/model/ConfigJsonValues.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavorovu::configcoding {

// Reads the plain JSON a configuration file holds, several times faster than the
// library's lexer, which copies every byte it reads into a token buffer. It builds
// the same tree as the library's parser. Whatever it is not sure of (a byte order mark,
// a \u escape of a surrogate, a number out of range, a repeated key, nesting beyond
// the bound, any syntax error) makes it give up, and the document is read again by
// the library, which builds the tree or gives the exact message. So it can never
// accept a document that the library refuses.
class PlainJsonReader {
public:
    explicit PlainJsonReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    std::optional<json> read() {
        json tree;
        skipWhitespace();
        if (!value(tree, 0)) return std::nullopt;
        skipWhitespace();
        if (at_ != end_) return std::nullopt;
        return tree;
    }

private:
    friend class WrittenConfigReader;  // reads with the same pieces

    // `depth` counts the containers open around the value.
    bool value(json& out, int depth) {
        if (at_ == end_) return false;
        switch (*at_) {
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
        if (depth > maximumConfigDocumentDepth) return false;
        ++at_;
        out = json::object();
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
            if (members.size() == before) return false;
            if (!value(member, depth)) return false;
            skipWhitespace();
        } while (consume(','));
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
            if (!value(elements.emplace_back(), depth)) return false;
            skipWhitespace();
        } while (consume(','));
        return consume(']');
    }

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
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) return false;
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
                    if (error != std::errc() || next != at_ + 4 || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
                    at_ += 4;
                    appendUtf8(out, unit);
                    break;
                }
                default: return false;
            }
        }
        return ascii || unicode::isValidUtf8(out);
    }

    // The grammar of JSON numbers; integers as the library keeps them (negative ones
    // signed, others unsigned), anything with a fraction or an exponent as a double.
    bool number(json& out) {
        const char* start = at_;
        consume('-');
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
        if (integral && *start == '-') return convert<std::int64_t>(start, out);
        if (integral) return convert<std::uint64_t>(start, out);
        return convert<double>(start, out);
    }

    template <typename Number>
    bool convert(const char* start, json& out) {
        Number number{};
        const auto [next, error] = std::from_chars(start, at_, number);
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
        if (!word(text)) return false;
        out = value;
        return true;
    }

    bool word(std::string_view text) {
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

}  // namespace zavorovu::configcoding
