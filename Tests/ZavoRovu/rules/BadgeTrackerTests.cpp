/*
 * Feeds one tracker a run of badge samples and checks after each whether the path rose and which
 * badge text is kept. Every step starts from the state the previous one left, so the rows cannot
 * be reordered or run alone.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ZavoRovu/rules/BadgeTracker.h"

using namespace zavorovu;

TEST(BadgeTrackerTable, RisesAndRemovals) {
    BadgeTracker tracker;
    const std::set<std::string> mail = {"/mail"};
    struct Step {
        const char* name;
        std::map<std::string, std::string> values;
        // An incomplete sample keeps a badge it does not mention; a complete one removes it.
        bool complete;
        std::set<std::string> active;
        std::optional<std::string> badge;
        bool rose;
    };
    // The first 3 only sets the base; then 3 to 5 is a rise and 5 to 4 is not. A change to or from
    // text that is no number also counts, as with 12 to 99+ and 99+ to 2.
    const std::vector<Step> steps = {
        {"first sample 3", {{"/mail", "3"}}, true, mail, "3", false},
        {"then 5", {{"/mail", "5"}}, true, mail, "5", true},
        {"then 4", {{"/mail", "4"}}, true, mail, "4", false},
        {"then 0", {{"/mail", "0"}}, true, mail, std::nullopt, false},
        {"12 after no badge", {{"/mail", " 12\n"}}, true, mail, "12", true},
        {"99+ after 12 is no number", {{"/mail", "99+"}}, true, mail, "99+", true},
        {"back to a number", {{"/mail", "2"}}, true, mail, "2", true},
        {"the same again", {{"/mail", "2"}}, true, mail, "2", false},
        {"an incomplete sample without it", {}, false, mail, "2", false},
        {"a complete one without it", {}, true, mail, std::nullopt, false},
        {"an empty label", {{"/mail", "7"}}, true, mail, "7", true},
        {"inactive", {{"/mail", "9"}}, true, {}, std::nullopt, false},
        {"back: a first sample again", {{"/mail", "9"}}, true, mail, "9", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto rose = tracker.apply(step.values, step.complete, step.active);
        EXPECT_EQ(rose.contains("/mail"), step.rose);
        const auto found = tracker.badges.find("/mail");
        // A path without a badge must be missing from the map, not stored as "0".
        EXPECT_EQ(found == tracker.badges.end() ? std::nullopt : std::optional(found->second), step.badge);
    }
}
