// Bounded random input for the decoder and the validator: mutations of a valid
// document and plain random bytes, from a fixed seed. Whatever comes in must end in a
// configuration or in one of the two refusals; a configuration that validates must
// encode and read back as itself.

#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ModelTestSupport.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace zavorovu;
using nlohmann::json;

namespace {

// Raw engine output only: distributions differ between standard libraries.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t next() { return engine_(); }
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }
    bool oneIn(std::size_t n) { return below(n) == 0; }

private:
    std::mt19937_64 engine_;
};

std::string seedDocument() {
    SequentialUuidGenerator uuids;
    AppConfig config = modeltest::richConfiguration(uuids);
    config.docks.resize(2);
    for (auto& dock : config.docks) dock.items.resize(4);
    config.defaults.items.resize(2);
    return encodeAppConfig(config);
}

const char* const fragments[] = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "1.5",
    "0.8",
    "1e400",
    "-0",
    "18446744073709551616",
    "\"kind\"",
    "\"unknown\"",
    "\"floating\"",
    "\"*\"",
    "\\u0000",
    "\\ud800",
    "\xff",
    "\xc3",
    "{\"a\":1,\"a\":2}",
    "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
};

std::string mutateBytes(std::string text, Dice& dice) {
    const std::size_t edits = 1 + dice.below(4);
    for (std::size_t i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = dice.below(text.size());
        switch (dice.below(5)) {
            case 0: text[at] = static_cast<char>(dice.next()); break;
            case 1: text.erase(at, 1 + dice.below(16)); break;
            case 2: text.insert(at, fragments[dice.below(std::size(fragments))]); break;
            case 3: text.insert(at, text.substr(dice.below(text.size()), dice.below(64))); break;
            case 4: text.resize(at); break;
        }
    }
    return text;
}

json randomValue(Dice& dice) {
    switch (dice.below(10)) {
        case 0: return nullptr;
        case 1: return dice.oneIn(2);
        case 2: return static_cast<std::int64_t>(dice.next());
        case 3: return dice.next();
        case 4: return static_cast<double>(static_cast<std::int64_t>(dice.below(4001)) - 2000) / 8.0;
        case 5: return json::array({"a", 1});
        case 6: return json::object();
        case 7: {
            const char* texts[] = {"", "app", "unknown", "floating", "hidden", "click", "6400", "512", "*", "名字"};
            return texts[dice.below(std::size(texts))];
        }
        case 8: return 0.8;
        default: return static_cast<std::int64_t>(dice.below(300)) - 10;
    }
}

// Replaces, removes or adds one value somewhere in the tree.
void mutateTree(json& node, Dice& dice) {
    if ((node.is_object() || node.is_array()) && !node.empty() && !dice.oneIn(4)) {
        const std::size_t index = dice.below(node.size());
        auto child = node.begin();
        std::advance(child, static_cast<std::ptrdiff_t>(index));
        if (dice.oneIn(8)) {
            if (node.is_object())
                node.erase(child.key());
            else
                node.erase(index);
            return;
        }
        mutateTree(*child, dice);
        return;
    }
    if (node.is_object() && dice.oneIn(2)) {
        const char* keys[] = {
            "glassEffect", "spaceID", "kind", "id", "gap", "previewLabels", "globalShortcutModifiers"};
        node[keys[dice.below(std::size(keys))]] = randomValue(dice);
        return;
    }
    node = randomValue(dice);
}

// Decodes, validates and round-trips one input; anything but the two refusals
// escapes and fails the test. Sets `accepted` when the input validated.
void exercise(const std::string& bytes, bool& accepted) {
    accepted = false;
    SequentialUuidGenerator uuids;
    AppConfig decoded;
    try {
        decoded = decodeAppConfig(bytes, uuids);
    } catch (const ConfigCodingError&) {
        return;
    }
    AppConfig validated;
    try {
        validated = decoded.validated();
    } catch (const ConfigError&) {
        return;
    }
    accepted = true;
    ASSERT_EQ(validated.validated(), validated);
    // A stored hide delay of 0.8, the old default, reads back as the current one.
    AppConfig expected = validated;
    const auto readBack = [](DockConfig& dock) {
        if (dock.behavior.hideDelay == 0.8) dock.behavior.hideDelay = 0.1;
    };
    readBack(expected.defaults);
    for (DockConfig& dock : expected.docks) readBack(dock);
    ASSERT_EQ(decodeAppConfig(encodeAppConfig(validated), uuids), expected);
}

}  // namespace

TEST(ConfigFuzz, MutatedDocumentsAndRandomBytes) {
    const std::string seed = seedDocument();
    const json seedTree = json::parse(seed);
    Dice dice(0x5eed'c0f1'9u);
    std::size_t accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        switch (round % 3) {
            case 0: input = mutateBytes(seed, dice); break;
            case 1: {
                json tree = seedTree;
                const std::size_t edits = 1 + dice.below(3);
                for (std::size_t i = 0; i < edits; ++i) mutateTree(tree, dice);
                input = tree.dump(dice.oneIn(2) ? -1 : 2, ' ', false, json::error_handler_t::replace);
                break;
            }
            case 2:
                input.resize(dice.below(256));
                for (char& c : input) c = static_cast<char>(dice.next());
                if (dice.oneIn(2) && !input.empty()) input[0] = '{';
                break;
        }
        bool valid = false;
        exercise(input, valid);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "round " << round << " input: " << input.substr(0, 400);
            return;
        }
        accepted += valid ? 1 : 0;
    }
    // Many mutated documents must stay readable, or the round trip is never tested.
    EXPECT_GT(accepted, 150u);
}
