// The configuration coding reads and writes its text itself, for speed; the JSON
// library is the reference it must agree with.
// - parseConfigJson reads plain documents with its own quick reader and leaves the
//   rest to the library: the outcome must be the library's, the same tree with the
//   same number types, or a refusal.
// - encodeAppConfig writes its text directly; the bytes must be those of the
//   library's dump(2) of the same document. Only numbers may differ: the writer gives
//   the shortest digits that read back as the double, where the library's own digits
//   are sometimes one or two longer (8.41e+21 against 8.409999999999999e+21).
// - decodeAppConfig reads such text straight into the records; it must give what
//   decoding the library's tree of the text gives, or the very same refusal.

#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace zavorovu;
using nlohmann::json;

namespace {

// `edits` bytes of `text` replaced, inserted or removed, the new ones from `alphabet`.
std::string mutated(std::string text, std::string_view alphabet, std::size_t edits, std::mt19937_64& engine) {
    const auto below = [&engine](std::size_t bound) { return static_cast<std::size_t>(engine() % bound); };
    for (std::size_t i = 0; i < edits; ++i) {
        const std::size_t at = below(text.size());
        const char byte = alphabet[below(alphabet.size())];
        switch (below(3)) {
            case 0: text[at] = byte; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
            case 2: text.erase(at, 1); break;
        }
    }
    return text;
}

// Equal as trees and in every value's type: 1, 1u and 1.0 differ here, as do 0.0 and -0.0.
bool sameTree(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case json::value_t::object: {
            if (a.size() != b.size()) return false;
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
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default: return a == b;
    }
}

bool refusedForRepeatOrDepth(const ConfigCodingError& error) {
    const std::string message = error.what();
    return message.find("twice in one object") != std::string::npos ||
           message.find("nested deeper than") != std::string::npos;
}

// Compares parseConfigJson with the library's own parser on one text.
::testing::AssertionResult readsAsTheLibrary(const std::string& text) {
    std::optional<json> expected;
    try {
        expected = json::parse(text);
    } catch (const json::parse_error&) {}
    try {
        const json tree = parseConfigJson(text);
        if (!expected) return ::testing::AssertionFailure() << "accepted what the library refuses";
        if (!sameTree(tree, *expected)) return ::testing::AssertionFailure() << "read as " << tree.dump();
    } catch (const ConfigCodingError& error) {
        if (expected && !refusedForRepeatOrDepth(error)) {
            return ::testing::AssertionFailure() << "refused: " << error.what();
        }
    }
    return ::testing::AssertionSuccess();
}

class Randomness {
public:
    explicit Randomness(std::uint64_t seed) : engine_(seed) {}

    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

    // Any finite double, most often one from the list of awkward ones.
    double number() {
        static const double awkward[] = {
            0.0,
            -0.0,
            0.1,
            0.2,
            0.1 + 0.2,
            1.0 / 3.0,
            2.0 / 3.0,
            0.22,
            1.22,
            100.0,
            1e15,
            1e16,
            1e17,
            1e21,
            1e22,
            123456789012345.0,
            1234567890123456.0,
            9007199254740993.0,
            0.001,
            0.0001,
            0.00001,
            1.5e-7,
            1e-300,
            5e-324,
            2.2250738585072014e-308,
            std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max(),
            std::numeric_limits<double>::epsilon(),
            4.35,
            0.3,
            299792458.0,
            -12.5,
            1e100,
            8.41e21,
            5e-5,
            0.8,
        };
        if (below(3) != 0) return awkward[below(std::size(awkward))];
        for (;;) {
            const double value = std::bit_cast<double>(static_cast<std::uint64_t>(engine_()));
            if (std::isfinite(value)) return value;
        }
    }

    // Texts with everything that needs escaping and UTF-8 of every length.
    std::string text() {
        static const std::vector<std::string> pieces = {
            "a",    "Z",      " ",      "/",          "\"", "\\",
            "\n",   "\r",     "\t",     "\b",         "\f", std::string(1, '\0'),
            "\x01", "\x1f",   "\x7f",   "é",          "✓",  "中文",
            "😀",    "\u2028", "\ufeff", "\U0010FFFF", "%@", "{}",
            "[]",   ":",      ",",
        };
        std::string result;
        const std::size_t length = below(12);
        for (std::size_t i = 0; i < length; ++i) result += pieces[below(pieces.size())];
        return result;
    }

private:
    std::mt19937_64 engine_;
};

// A line "key": number, as the number.
std::optional<double> numberLine(std::string_view line) {
    const std::size_t colon = line.rfind("\": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view text = line.substr(colon + 3);
    if (text.ends_with(',')) text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same bytes, but for numbers written with other digits of the same double.
::testing::AssertionResult laidOutAsTheLibrary(const std::string& bytes) {
    const std::string dumped = json::parse(bytes).dump(2);
    std::string_view ours = bytes;
    std::string_view theirs = dumped;
    while (!ours.empty() || !theirs.empty()) {
        const std::string_view a = ours.substr(0, ours.find('\n'));
        const std::string_view b = theirs.substr(0, theirs.find('\n'));
        if (a != b) {
            const auto x = numberLine(a);
            const auto y = numberLine(b);
            if (!x || !y || *x != *y || a.substr(0, a.rfind(": ")) != b.substr(0, b.rfind(": ")) ||
                a.size() > b.size()) {
                return ::testing::AssertionFailure() << "wrote " << a << " where the library writes " << b;
            }
        }
        ours.remove_prefix(std::min(ours.size(), a.size() + 1));
        theirs.remove_prefix(std::min(theirs.size(), b.size() + 1));
    }
    return ::testing::AssertionSuccess();
}

void scramble(Placement& placement, Randomness& random) {
    for (double* value :
         {&placement.alignment, &placement.gap, &placement.x, &placement.y, &placement.offset, &placement.topPadding,
          &placement.rightPadding, &placement.bottomPadding, &placement.leftPadding}) {
        *value = random.number();
    }
}

void scramble(DockConfig& dock, Randomness& random) {
    dock.name = random.text();
    dock.missingDisplay = random.text();
    dock.displayIDs = {random.text(), random.text()};
    scramble(dock.placement, random);
    dock.screenPlacements.clear();
    for (int i = 0; i < 2; ++i) scramble(dock.screenPlacements[random.text()], random);
    DockStyle& s = dock.style;
    for (double* value : {&s.iconSize, &s.spacing, &s.padding, &s.radius, &s.opacity, &s.borderWidth,
                          &s.magnificationScale, &s.thickness}) {
        *value = random.number();
    }
    s.tint = random.text();
    s.theme = random.text();
    DockBehavior& b = dock.behavior;
    for (double* value :
         {&b.hideDelay, &b.revealDelay, &b.floatingRevealDistance, &b.notchWidth, &b.notchHeight, &b.extraHoverArea}) {
        *value = random.number();
    }
    b.collapseSymbol = random.text();
    b.shortcutLabel = random.text();
    b.badgeExclusions = {random.text()};
    for (DockItem& item : dock.items) {
        item.name = random.text();
        item.target = random.text();
        item.files = {random.text()};
        item.options = {{random.text(), random.text()}};
    }
}

// decodeAppConfig against decoding the tree, on one text.
::testing::AssertionResult decodesAsTheTree(const std::string& text) {
    std::optional<AppConfig> expected;
    std::string refusal;
    try {
        SequentialUuidGenerator uuids;
        expected = decodeAppConfigJson(parseConfigJson(text), uuids);
    } catch (const ConfigCodingError& error) {
        refusal = error.what();
    }
    try {
        SequentialUuidGenerator uuids;
        const AppConfig config = decodeAppConfig(text, uuids);
        if (!expected) return ::testing::AssertionFailure() << "read what the tree refuses: " << refusal;
        if (config != *expected) return ::testing::AssertionFailure() << "read otherwise than the tree";
    } catch (const ConfigCodingError& error) {
        if (error.what() != refusal) return ::testing::AssertionFailure() << "refused: " << error.what();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ConfigJsonReading, ValuesReadAsTheLibraryReadsThem) {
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
    EXPECT_TRUE(readsAsTheLibrary(seed));

    // Bytes that matter to a JSON reader, so that most mutations land on its edges.
    const std::string alphabet = "0123456789-+.eE\"\\u/{}[],: \t\n\x01\x7f\xc3\xa9\xed\xa0tfnl";
    std::mt19937_64 engine(0x4a50'0e75);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = mutated(seed, alphabet, 1 + engine() % 4, engine);
        ASSERT_TRUE(readsAsTheLibrary(text)) << "round " << round;
    }
}

TEST(ConfigWriting, BytesAreTheLibrarysPrettyPrinting) {
    SequentialUuidGenerator uuids;
    const AppConfig rich = modeltest::richConfiguration(uuids);
    Randomness random(0xd0c5'7e47);
    for (int round = 0; round < 300; ++round) {
        AppConfig config = rich;
        config.samplingInterval = random.number();
        config.preferences = {{random.text(), random.text()}, {random.text(), random.text()}};
        for (DockConfig& dock : config.docks) scramble(dock, random);
        scramble(config.defaults, random);

        const std::string bytes = encodeAppConfig(config);
        ASSERT_TRUE(laidOutAsTheLibrary(bytes)) << "round " << round;
        // Every number and text reads back exactly, so nothing was written loosely.
        // (A stored hide delay of 0.8, the old default, reads back as the current one.)
        AppConfig expected = config;
        expected.docks.push_back(expected.defaults);
        for (DockConfig& dock : expected.docks) {
            if (dock.behavior.hideDelay == 0.8) dock.behavior.hideDelay = DockBehavior().hideDelay;
        }
        expected.defaults = expected.docks.back();
        expected.docks.pop_back();
        ASSERT_EQ(decodeAppConfig(bytes, uuids), expected) << "round " << round;
        ASSERT_TRUE(decodesAsTheTree(bytes)) << "round " << round;
    }
}

TEST(ConfigWriting, WrittenTextsReadBackAsTheirTrees) {
    SequentialUuidGenerator uuids;
    AppConfig config = modeltest::richConfiguration(uuids);
    config.docks[0].behavior.spaceID = 18446744073709551615ull;
    config.docks[1].behavior.hideDelay = 0.8;
    const std::string seed = encodeAppConfig(config);
    // Every field the writer writes must be known to the direct reader, or every
    // saved file would silently take the slow path.
    EXPECT_TRUE(hasWrittenLayout(seed));
    EXPECT_TRUE(hasWrittenLayout(encodeAppConfig(AppConfig(uuids))));
    EXPECT_TRUE(decodesAsTheTree(seed));
    EXPECT_TRUE(decodesAsTheTree(json::parse(seed).dump()));  // other whitespace

    const auto replaced = [&seed](std::string_view from, std::string_view to) {
        std::string text = seed;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    EXPECT_FALSE(hasWrittenLayout(replaced("\"reduceMotion\": true", "\"reduceMotion\": true, \"zzUnknown\": [1]")));
    for (const std::string& text : {
             replaced("\"preferences\": {", "\"preferences\": {\"excludedApps\": \"x\", "),  // a key twice
             replaced("\"preferences\": {", "\"preferences\": {\"zz\": \"x\", "),            // out of order
             replaced("\"launchAtLogin\": true", "\"launchAtLogin\": null"),
             replaced("\"launchAtLogin\": true", "\"launchAtLogin\": 1"),
             replaced("\"reduceMotion\": true", "\"reduceMotion\": true, \"zzUnknown\": [1]"),
             replaced("\"kind\": \"app\"", "\"kind\": \"unknown\""),
             replaced("\"kind\": \"app\"", "\"kind\": \"fromTheFuture\""),
             replaced("\"span\": 2", "\"span\": 2.0"),
             replaced("\"span\": 2", "\"span\": 2.5"),
             replaced("\"version\": 1", "\"version\": 2"),
         }) {
        EXPECT_TRUE(decodesAsTheTree(text)) << text.substr(0, 80);
    }

    // Paths that are no UTF-8 are written as the object of their bytes; both readers read
    // them back exactly, and agree on what is not such an object.
    AppConfig bytes = config;
    bytes.docks[0].items[0].target = "/home/u/caf\xE9.txt";
    bytes.docks[0].items[0].files = {"/ok", std::string("/\xFF\x00x", 4), "/\xC3"};
    const std::string written = encodeAppConfig(bytes);
    EXPECT_NE(written.find("\"bytes\": \"2f686f6d652f752f636166e92e747874\""), std::string::npos);
    EXPECT_TRUE(hasWrittenLayout(written));
    EXPECT_TRUE(decodesAsTheTree(written));
    for (const std::string& text : {written, json::parse(written).dump()}) {
        const DockItem read = decodeAppConfig(text, uuids).docks[0].items[0];
        EXPECT_EQ(read.target, bytes.docks[0].items[0].target);
        EXPECT_EQ(read.files, bytes.docks[0].items[0].files);
    }
    const auto inWritten = [&written](std::string_view from, std::string_view to) {
        std::string text = written;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    for (const std::string& text : {
             inWritten("2f686f6d652f752f636166e92e747874", "2f686f6d652f752f636166e92e74787"),   // odd
             inWritten("2f686f6d652f752f636166e92e747874", "2f686f6d652f752f636166e92e7478zz"),  // no digit
             inWritten("2f686f6d652f752f636166e92e747874", "2f"),                                // UTF-8 after all
             inWritten("\"bytes\": \"2f686f6d652f752f636166e92e747874\"", "\"bytes\": 12"),
             inWritten("\"bytes\": \"2f686f6d652f752f636166e92e747874\"", "\"other\": \"2f\""),
         }) {
        EXPECT_TRUE(decodesAsTheTree(text)) << text.substr(0, 80);
    }

    // Small changes anywhere: other values, types, keys, order and broken syntax.
    const std::string alphabet = "0123456789-.e\"\\{}[],: \nntfalsruxyzAZ\xc3\xa9";
    std::mt19937_64 engine(0x5e7'c0de);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = mutated(seed, alphabet, 1 + engine() % 2, engine);
        ASSERT_TRUE(decodesAsTheTree(text)) << "round " << round;
    }
}
