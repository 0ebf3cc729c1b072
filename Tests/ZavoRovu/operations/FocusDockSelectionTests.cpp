/*
 * Checks how a focus selection limits which Docks are visible, and when the permission
 * introduction is due. A FocusDockSelection holds an optional set of allowed Docks plus sets of
 * shown and hidden ones. It is asked about one Dock through displayAllowed and temporarilyShows,
 * or applied to a whole configuration to get the one to present. The introduction check is
 * independent of this and reads a single entry from a string map.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/operations/FocusDockSelection.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"
#include "ZavoRovu/operations/PermissionExperience.h"

using namespace zavorovu;
using opstest::makeDock;

TEST(FocusDockSelection, WhatASelectionRestricts) {
    SequentialUuidGenerator uuids;
    const Uuid a = uuids.next(), b = uuids.next(), c = uuids.next();

    const FocusDockSelection none;
    EXPECT_TRUE(none.isUnrestricted());
    EXPECT_EQ(none.normalized(), std::nullopt);
    EXPECT_TRUE(none.referencedIDs().empty());

    // An empty allowed set is not the same as an absent one: absent means no restriction, while
    // empty permits no Dock at all. Normalizing therefore drops only the selection without any
    // restriction and must keep this one.
    const FocusDockSelection nothingAllowed(std::set<Uuid>{}, {}, {});
    EXPECT_FALSE(nothingAllowed.isUnrestricted());
    EXPECT_EQ(nothingAllowed.normalized(), nothingAllowed);
    EXPECT_NE(nothingAllowed, none);

    const FocusDockSelection mixed(std::set<Uuid>{a}, {b}, {c});
    EXPECT_EQ(mixed.referencedIDs(), (std::set<Uuid>{a, b, c}));
    // Hiding a single Dock already counts as a restriction, so normalizing keeps the selection
    // even without an allowed set.
    EXPECT_EQ(FocusDockSelection(std::nullopt, {}, {c}).normalized()->hidden, std::set<Uuid>{c});
}

TEST(FocusDockSelection, DisplayAllowedAndTemporarilyShownTable) {
    SequentialUuidGenerator uuids;
    DockConfig dock = makeDock(uuids, "Dock", {});
    const Uuid id = dock.id;
    const Uuid other = uuids.next();
    struct Case {
        const char* name;
        std::optional<std::set<Uuid>> allowed;
        std::set<Uuid> shown;
        std::set<Uuid> hidden;
        bool enabled;
        bool globallyHidden;
        bool individuallyHidden;
        bool allowedExpected;
        bool showsExpected;
    };
    // Being hidden, or missing from an allowed set, rules a Dock out even if it is also listed as
    // shown. Otherwise shown overrides both the disabled state and the individual hide request,
    // but not the global one. temporarilyShows looks only at the selection, so with everything
    // hidden it still answers true while displayAllowed answers false.
    const Case cases[] = {
        {"no restriction", std::nullopt, {}, {}, true, false, false, true, false},
        {"no restriction, disabled", std::nullopt, {}, {}, false, false, false, false, false},
        {"no restriction, hidden by request", std::nullopt, {}, {}, true, false, true, false, false},
        {"everything hidden wins over shown", std::nullopt, {id}, {}, true, true, false, false, true},
        {"shown and hidden", std::nullopt, {id}, {id}, true, false, false, false, false},
        {"shown outside allowed", std::set<Uuid>{other}, {id}, {}, true, false, false, false, false},
        {"shown while disabled", std::nullopt, {id}, {}, false, false, false, true, true},
        {"shown while hidden by request", std::set<Uuid>{id}, {id}, {}, true, false, true, true, true},
        {"allowed and enabled", std::set<Uuid>{id}, {}, {}, true, false, false, true, false},
        {"allowed but disabled", std::set<Uuid>{id}, {}, {}, false, false, false, false, false},
        {"empty allowed hides all", std::set<Uuid>{}, {}, {}, true, false, false, false, false},
        {"hidden", std::nullopt, {}, {id}, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        const FocusDockSelection selection(c.allowed, c.shown, c.hidden);
        // The rows share one Dock so that its id stays valid in their sets; enabled is therefore
        // set again for every row.
        dock.enabled = c.enabled;
        EXPECT_EQ(selection.displayAllowed(dock, c.globallyHidden, c.individuallyHidden), c.allowedExpected) << c.name;
        EXPECT_EQ(selection.temporarilyShows(id), c.showsExpected) << c.name;
    }
}

TEST(FocusDockSelection, ApplyingOnlyEnablesShownDocks) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    for (const char* name : {"shown", "hidden", "plain"}) {
        config.docks.push_back(makeDock(uuids, name, {}));
        config.docks.back().enabled = false;
    }
    config.docks.push_back(makeDock(uuids, "on", {}));
    // The second Dock is both shown and hidden, and the fourth is enabled but hidden. Neither may
    // change: hidden cancels shown, and applying a selection does not switch off a Dock that is
    // on. Of the three disabled Docks, only the first gets enabled.
    const FocusDockSelection selection(std::nullopt, {config.docks[0].id, config.docks[1].id},
                                       {config.docks[1].id, config.docks[3].id});
    const AppConfig presented = selection.applying(config);
    AppConfig expected = config;
    expected.docks[0].enabled = true;
    EXPECT_EQ(presented, expected);
}

TEST(PermissionExperience, OnlyTheRecordedVersionEndsTheIntroduction) {
    using Map = std::map<std::string, std::string>;
    EXPECT_TRUE(PermissionExperience::needsIntroduction(Map{}));
    // The stored text has to equal 1 exactly. A higher number or a leading space brings the
    // introduction back, just like a missing entry.
    EXPECT_TRUE(PermissionExperience::needsIntroduction(Map{{"permissionIntroduction", "2"}}));
    EXPECT_TRUE(PermissionExperience::needsIntroduction(Map{{"permissionIntroduction", " 1"}}));
    EXPECT_TRUE(PermissionExperience::needsIntroduction(Map{{"other", "1"}}));
    EXPECT_FALSE(PermissionExperience::needsIntroduction(Map{{"permissionIntroduction", "1"}}));
}
