#include "ZavoRovu/foundation/SearchFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavorovu {
namespace {

TEST(SearchFolding, CaseAndDiacriticsFoldAwayWithoutALocale) {
    struct Case {
        std::string text;
        std::string folded;
    };
    const std::vector<Case> cases = {
        {"Hello World", "hello world"},
        {"CAFÉ", "cafe"},
        // Decomposed input folds the same as composed.
        {"Cafe\u0301", "cafe"},
        {"Ångström", "angstrom"},
        {"Straße", "strasse"},
        // No Turkish rule: the dotted capital I is a plain i.
        {"İstanbul", "istanbul"},
        {"ΣΊΣΥΦΟΣ", "σισυφοσ"},
        {"日本語", "日本語"},
        // Widths and ligatures fold as the menus' type-select folds them.
        {"ＡＢＣ", "abc"},
        {"\uFB01le", "file"},
        {"한국", "한국"},
        {"", ""},
        // An invalid byte is one replacement character.
        {std::string("a\xff"
                     "B",
                     3),
         "a\uFFFDb"},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode::searchFolded(c.text), c.folded) << c.text;
}

TEST(SearchFolding, ContainmentIgnoresCaseAndAccentsOnBothSides) {
    struct Case {
        std::string text;
        std::string query;
        bool contained;
    };
    const std::vector<Case> cases = {
        {"Le Café de Flore", "cafe", true},
        {"le cafe de flore", "CAFÉ", true},
        {"Résumé.pdf", "resume", true},
        {"Notes", "", true},
        {"Notes", "notez", false},
        {"", "a", false},
        {"MASSE", "maße", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::containsFolded(c.text, c.query), c.contained) << c.text << " / " << c.query;
    }
}

}  // namespace
}  // namespace zavorovu
