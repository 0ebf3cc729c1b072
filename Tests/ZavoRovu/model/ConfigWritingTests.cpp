// encodeAppConfig writes its text directly; the bytes must be those of the JSON
// library's dump(2) of the same document. Only numbers may differ: the writer gives
// the shortest digits that read back as the double, where the library's own digits
// are sometimes one or two longer (8.41e+21 against 8.409999999999999e+21).
// decodeAppConfig reads such text straight into the records; it must give what
// decoding the library's tree of the text gives, or the very same refusal.

#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace zavorovu;
using nlohmann::json;

namespace {

// One seeded source for numbers and texts. Each call moves the engine on, so the values depend on
// the order of calls, and one more draw anywhere changes all that follow.
class Randomness {
public:
    explicit Randomness(std::uint64_t seed) : engine_(seed) {}

    // Gives 0 to bound - 1; bound must not be 0.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

    // Any finite double, most often one from the list of awkward ones.
    double number() {
        static const double awkward[] = {
            0.0, -0.0, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 0.22, 1.22, 100.0, 1e15, 1e16, 1e17, 1e21, 1e22,
            123456789012345.0, 1234567890123456.0, 9007199254740993.0, 0.001, 0.0001, 0.00001, 1.5e-7, 1e-300,
            5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            std::numeric_limits<double>::epsilon(), 4.35, 0.3, 299792458.0, -12.5, 1e100, 8.41e21, 5e-5, 0.8,
        };
        // Two calls in three take a value from the list; the rest go on to random bits.
        if (below(3) != 0) return awkward[below(std::size(awkward))];
        for (;;) {
            // Any 64 bits form a double, which covers the whole range of exponents, but some are
            // infinities or NaN. JSON has no way to write those, so they are drawn again.
            const double value = std::bit_cast<double>(static_cast<std::uint64_t>(engine_()));
            if (std::isfinite(value)) return value;
        }
    }

    // Texts with everything that needs escaping and UTF-8 of every length.
    std::string text() {
        // Each piece is whole UTF-8, so every joined text is valid too. The zero byte is built by
        // length, because a literal would end in front of it.
        static const std::vector<std::string> pieces = {
            "a", "Z", " ", "/", "\"", "\\", "\n", "\r", "\t", "\b", "\f", std::string(1, '\0'), "\x01", "\x1f",
            "\x7f", "é", "✓", "中文", "😀", "\u2028", "\ufeff", "\U0010FFFF", "%@", "{}", "[]", ":", ",",
        };
        std::string result;
        // 0 to 11 pieces, so empty texts occur as well, also as map keys.
        const std::size_t length = below(12);
        for (std::size_t i = 0; i < length; ++i) result += pieces[below(pieces.size())];
        return result;
    }

private:
    std::mt19937_64 engine_;
};

// A line "key": number, as the number.
std::optional<double> numberLine(std::string_view line) {
    // Searches from the end, because a key may itself contain a quote, a colon and a space. In
    // "gap": 8.41e+21, the number starts three characters after the match.
    const std::size_t colon = line.rfind("\": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view text = line.substr(colon + 3);
    // The comma after an entry is absent on the last one of an object, so it is removed before
    // reading the number.
    if (text.ends_with(',')) text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The rest of the line must be a number to its end. A text value or an opening brace gives no
    // number, and such lines get no leeway.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same bytes, but for numbers written with other digits of the same double.
::testing::AssertionResult laidOutAsTheLibrary(const std::string& bytes) {
    // Parsing and dumping gives the library's layout of the same document, with its sorted keys.
    // Text that is not JSON makes parse throw, which fails the test as well.
    const std::string dumped = json::parse(bytes).dump(2);
    std::string_view ours = bytes;
    std::string_view theirs = dumped;
    // Runs until both texts are used up, so extra lines at the end of either one are found.
    while (!ours.empty() || !theirs.empty()) {
        const std::string_view a = ours.substr(0, ours.find('\n'));
        const std::string_view b = theirs.substr(0, theirs.find('\n'));
        if (a != b) {
            const auto x = numberLine(a);
            const auto y = numberLine(b);
            // Lines may differ only if both hold the same number under the same key and
            // indentation, and ours is not longer. Thus 8.41e+21 passes against
            // 8.409999999999999e+21, but not the other way round.
            if (!x || !y || *x != *y || a.substr(0, a.rfind(": ")) != b.substr(0, b.rfind(": ")) ||
                a.size() > b.size()) {
                return ::testing::AssertionFailure() << "wrote " << a << " where the library writes " << b;
            }
        }
        // The extra 1 skips the line break. The last line has none, and the minimum keeps the
        // removal within the text.
        ours.remove_prefix(std::min(ours.size(), a.size() + 1));
        theirs.remove_prefix(std::min(theirs.size(), b.size() + 1));
    }
    return ::testing::AssertionSuccess();
}

// The numbers may lie far outside what validation allows. Writing and reading are expected to keep
// them as they are.
void scramble(Placement& placement, Randomness& random) {
    for (double* value : {&placement.alignment, &placement.gap, &placement.x, &placement.y, &placement.offset,
                          &placement.topPadding, &placement.rightPadding, &placement.bottomPadding,
                          &placement.leftPadding}) {
        *value = random.number();
    }
}

void scramble(DockConfig& dock, Randomness& random) {
    dock.name = random.text();
    dock.missingDisplay = random.text();
    // Braces evaluate their entries from left to right, so the draws come in a fixed order.
    dock.displayIDs = {random.text(), random.text()};
    scramble(dock.placement, random);
    dock.screenPlacements.clear();
    // Both draws may give the same key; the placement is then filled twice and the map has one
    // entry.
    for (int i = 0; i < 2; ++i) scramble(dock.screenPlacements[random.text()], random);
    DockStyle& s = dock.style;
    for (double* value : {&s.iconSize, &s.spacing, &s.padding, &s.radius, &s.opacity, &s.borderWidth,
                          &s.magnificationScale, &s.thickness}) {
        *value = random.number();
    }
    s.tint = random.text();
    s.theme = random.text();
    DockBehavior& b = dock.behavior;
    for (double* value : {&b.hideDelay, &b.revealDelay, &b.floatingRevealDistance, &b.notchWidth, &b.notchHeight,
                          &b.extraHoverArea}) {
        *value = random.number();
    }
    b.collapseSymbol = random.text();
    b.shortcutLabel = random.text();
    b.badgeExclusions = {random.text()};
    // Changes only the texts of existing items, so their kinds and ids stay as the rich
    // configuration set them.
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
        // Each way of decoding gets a new generator, so ids made up while decoding start from the
        // same state and cannot be the cause of a difference.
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
        // The messages must match word for word. If the tree was decoded, refusal is still empty,
        // so any message from the direct reader counts as a failure.
        if (error.what() != refusal) return ::testing::AssertionFailure() << "refused: " << error.what();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ConfigWriting, BytesAreTheLibrarysPrettyPrinting) {
    SequentialUuidGenerator uuids;
    const AppConfig rich = modeltest::richConfiguration(uuids);
    Randomness random(0xd0c5'7e47);
    for (int round = 0; round < 300; ++round) {
        // Every round starts from the rich configuration, so changes do not pile up over the
        // rounds.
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
        // The template joins the list for a moment so that one loop adjusts it with the Docks; it
        // is moved back afterwards.
        expected.docks.push_back(expected.defaults);
        for (DockConfig& dock : expected.docks) {
            if (dock.behavior.hideDelay == 0.8) dock.behavior.hideDelay = DockBehavior().hideDelay;
        }
        expected.defaults = expected.docks.back();
        expected.docks.pop_back();
        ASSERT_EQ(decodeAppConfig(bytes), expected) << "round " << round;
        // The same bytes also go through both readers, which tests the direct one on escapes and
        // awkward numbers.
        ASSERT_TRUE(decodesAsTheTree(bytes)) << "round " << round;
    }
}

TEST(ConfigWriting, WrittenTextsReadBackAsTheirTrees) {
    SequentialUuidGenerator uuids;
    AppConfig config = modeltest::richConfiguration(uuids);
    // The largest 64-bit value without a sign. It does not fit a signed integer, so both readers
    // must handle it as unsigned.
    config.docks[0].behavior.spaceID = 18446744073709551615ull;
    // 0.8 is replaced on reading, and both readers have to do this alike.
    config.docks[1].behavior.hideDelay = 0.8;
    const std::string seed = encodeAppConfig(config);
    EXPECT_TRUE(decodesAsTheTree(seed));
    // dump() without an argument puts everything on one line, so the direct reader cannot depend
    // on the writer's line breaks and indentation.
    EXPECT_TRUE(decodesAsTheTree(json::parse(seed).dump()));  // other whitespace

    const auto replaced = [&seed](std::string_view from, std::string_view to) {
        std::string text = seed;
        // Only the first match is changed. If the text is missing, the check below reports it and
        // replace then throws for a position past the end, so a change in the rich configuration
        // cannot pass unnoticed.
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each text differs from the seed in one place. Whether it is read or refused is not stated
    // here; both readers just have to agree, down to the message.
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

    // Small changes anywhere: other values, types, keys, order and broken syntax.
    const std::string alphabet = "0123456789-.e\"\\{}[],: \nntfalsruxyzAZ\xc3\xa9";
    std::mt19937_64 engine(0x5e7'c0de);
    const auto below = [&engine](std::size_t bound) { return static_cast<std::size_t>(engine() % bound); };
    for (int round = 0; round < 1500; ++round) {
        std::string text = seed;
        // One or two edits, where the raw JSON test makes up to four; the texts stay closer to a
        // document that can be decoded.
        const std::size_t edits = 1 + below(2);
        for (std::size_t i = 0; i < edits; ++i) {
            const std::size_t at = below(text.size());
            const char byte = alphabet[below(alphabet.size())];
            switch (below(3)) {
                case 0: text[at] = byte; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
                case 2: text.erase(at, 1); break;
            }
        }
        // The seed of the engine is fixed, so the round number alone leads back to the failing
        // text.
        ASSERT_TRUE(decodesAsTheTree(text)) << "round " << round;
    }
}
