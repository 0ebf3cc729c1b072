// parseConfigJson reads plain documents with its own quick reader and leaves the rest
// to the JSON library. Whatever the path, the outcome must be the library's: the same
// tree with the same number types, or a refusal.

#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

using namespace zavorovu;
using nlohmann::json;

namespace {

// Equal as trees and in every value's type: 1, 1u and 1.0 differ here, as do 0.0 and -0.0.
bool sameTree(const json& a, const json& b) {
    // The library's own == converts between number types and would call 1 and 1.0 equal, so the
    // types are compared before any value.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case json::value_t::object: {
            if (a.size() != b.size()) return false;
            // Two objects can be walked in step because the library keeps keys sorted. The size
            // check above keeps ib from running past its end.
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
                if (ia.key() != ib.key() || !sameTree(ia.value(), ib.value())) return false;
            }
            return true;
        }
        case json::value_t::array: {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!sameTree(a[i], b[i])) return false;
            }
            return true;
        }
        case json::value_t::number_float: {
            const double x = a.get<double>();
            const double y = b.get<double>();
            // Comparing the bytes tells 0.0 from -0.0 by the sign bit, which == on doubles
            // ignores.
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        // Null, booleans, strings and both integer types end here. With the types already equal,
        // == compares plain values.
        default: return a == b;
    }
}

// Recognises by their wording the two refusals parseConfigJson may add to the library's: a key
// given twice in one object, and too deep a nesting. The library reads {"a": 1, "a": 1} without
// complaint, so these must not count as differences. Rewording either message in the parser means
// changing the text searched for here.
bool refusedForRepeatOrDepth(const ConfigCodingError& error) {
    const std::string message = error.what();
    return message.find("twice in one object") != std::string::npos ||
           message.find("nested deeper than") != std::string::npos;
}

// Compares parseConfigJson with the library's own parser on one text.
::testing::AssertionResult readsAsTheLibrary(const std::string& text) {
    // Stays empty when the library refuses the text; the checks below take that as the expected
    // refusal.
    std::optional<json> expected;
    try {
        expected = json::parse(text);
    } catch (const json::parse_error&) {
    }
    try {
        const json tree = parseConfigJson(text);
        if (!expected) return ::testing::AssertionFailure() << "accepted what the library refuses";
        if (!sameTree(tree, *expected)) return ::testing::AssertionFailure() << "read as " << tree.dump();
    } catch (const ConfigCodingError& error) {
        // A refusal is right when the library refused too, or when it is one of the two stricter
        // ones. Any other refusal of a text the library reads is a failure.
        if (expected && !refusedForRepeatOrDepth(error)) {
            return ::testing::AssertionFailure() << "refused: " << error.what();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ConfigJsonReading, ValuesReadAsTheLibraryReadsThem) {
    // 64 arrays inside each other. The last text of the list wraps them once more and has 65
    // levels, so the pair sits around a depth of 64. A depth refusal passes the comparison, as
    // does the library's tree.
    const std::string deep = std::string(64, '[') + std::string(64, ']');
    for (const std::string& text : {
             // Numbers: the integer types the library picks, and doubles at their edges.
             std::string(R"([0, -0, 1, -1, 42, 18446744073709551615, 18446744073709551616, -9223372036854775808,
                             -9223372036854775809, 99999999999999999999999])"),
             std::string(R"([0.0, -0.0, 1.5, -2.25, 1e5, 1E5, 2.5e+3, 1e-5, 0.1, 0.22, 1.7976931348623157e308,
                             5e-324, 2.2250738585072014e-308, 1e-400, 123456789012345678901234567890.0])"),
             // Texts: short escapes, \u escapes (surrogate pairs too), raw UTF-8 and DEL.
             std::string(R"(["", "plain", "q\" b\\ s\/ \b\f\n\r\t", "\u0000\u001f\u00e9\u00E9\u20ac\uffff",
                             "\ud83d\ude00", "é ✓ 中文 😀", "\u0041bc"])"),
             std::string("[\"a\x7f\"]"),
             std::string(R"({"b": {"": null, "x": [true, false, {}]}, "a": [], "c": "\u00e9"})"),
             std::string(" \t\r\n{ \"a\" : 1 , \"b\" :[ 1 ,2 ] } \n"),
             std::string("\xef\xbb\xbf{\"a\": 1}"),  // a byte order mark
             deep,
             std::string("\"top\""),
             std::string("17"),
             // Not JSON.
             std::string(""),
             std::string("  "),
             std::string("01"),
             std::string("[1.]"),
             std::string("[.5]"),
             std::string("[-]"),
             std::string("[1e]"),
             std::string("[+1]"),
             std::string("[1,]"),
             std::string("[1 2]"),
             std::string(R"({"a": 1,})"),
             std::string(R"({"a" 1})"),
             std::string(R"({a: 1})"),
             std::string("[tru]"),
             std::string("[nul]"),
             std::string("[truex]"),
             std::string("[\"\x01\"]"),
             std::string("[\"\xc3\"]"),
             std::string("[\"\xc0\xaf\"]"),
             std::string("[\"\xed\xa0\x80\"]"),
             std::string("[\"\xf4\x90\x80\x80\"]"),
             std::string("[\"\xc3\\u00e9\"]"),
             std::string(R"(["\x"])"),
             std::string(R"(["\u12"])"),
             std::string(R"(["\u12G4"])"),
             std::string(R"(["\ud83d"])"),
             std::string(R"(["\ude00x"])"),
             std::string("[\"open"),
             std::string("{\"a\": 1} {}"),
             std::string("[1]\0", 4),
             std::string(R"({"a": 1, "a": 1})"),
             "[" + deep + "]",
         }) {
        EXPECT_TRUE(readsAsTheLibrary(text)) << text;
    }
}

TEST(ConfigJsonReading, MutatedDocumentsReadAsTheLibraryReadsThem) {
    SequentialUuidGenerator uuids;
    const std::string seed = encodeAppConfig(modeltest::richConfiguration(uuids));
    // The unchanged text is checked first, so a failure in the rounds below comes from the edits.
    EXPECT_TRUE(readsAsTheLibrary(seed));

    // Bytes that matter to a JSON reader, so that most mutations land on its edges.
    const std::string alphabet = "0123456789-+.eE\"\\u/{}[],: \t\n\x01\x7f\xc3\xa9\xed\xa0tfnl";
    // A fixed seed gives the same edits on every run, so a failing round number is enough to find
    // its text again.
    std::mt19937_64 engine(0x4a50'0e75);
    // Gives 0 to bound - 1; bound must not be 0.
    const auto below = [&engine](std::size_t bound) { return static_cast<std::size_t>(engine() % bound); };
    for (int round = 0; round < 2000; ++round) {
        std::string text = seed;
        const std::size_t edits = 1 + below(4);
        for (std::size_t i = 0; i < edits; ++i) {
            // The size is read again for each edit because inserts and erases change it. An insert
            // goes in front of the byte at this position, so nothing is ever appended after the
            // last one.
            const std::size_t at = below(text.size());
            const char byte = alphabet[below(alphabet.size())];
            switch (below(3)) {
                case 0: text[at] = byte; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
                case 2: text.erase(at, 1); break;
            }
        }
        // Stops at the first difference instead of reporting up to 2000 of them.
        ASSERT_TRUE(readsAsTheLibrary(text)) << "round " << round;
    }
}
