/*
 * Checks at which slots a dropped application or file may be inserted into a dock. A slot is a gap
 * between entries, numbered from 0 before the first entry up to the entry count after the last,
 * and a Range holds the first and last allowed slot, both included.
 */
#include "ZavoRovu/rules/DockDropInsertion.h"

#include <gtest/gtest.h>

namespace zavorovu {
namespace {

using Entry = DockDropInsertion::Entry;
using Range = DockDropInsertion::Range;

Entry fixed(ItemKind kind) { return {kind, false}; }
// Entries made at run time still take up an index: with one fixed and two running applications
// before a file, the file slots start at 3.
Entry dynamic(ItemKind kind) { return {kind, true}; }

TEST(DockDropInsertion, SlotsForApplicationsAndFiles) {
    const auto finder = fixed(ItemKind::finder), app = fixed(ItemKind::app), file = fixed(ItemKind::file),
               folder = fixed(ItemKind::folder), divider = fixed(ItemKind::divider), trash = fixed(ItemKind::trash),
               running = dynamic(ItemKind::app), dynamicFile = dynamic(ItemKind::file);
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::optional<Range> applications, files;
    };
    // In the typical dock, applications go after the file manager and up to the divider, slots 1
    // to 3, and files go from behind the divider up to the Trash, slots 4 to 6. Having no allowed
    // slot gives no range at all, which differs from Range{0, 0}, the single slot of an empty
    // dock.
    const std::vector<Case> cases = {
        {"a typical Dock", {finder, app, app, divider, file, folder, trash}, Range{1, 3}, Range{4, 6}},
        {"no divider: files follow the applications", {finder, app, file, trash}, Range{1, 2}, Range{2, 3}},
        {"running applications end the applications", {app, running, running, file}, Range{0, 1}, Range{3, 4}},
        {"a dynamic file is no file slot", {app, dynamicFile, trash}, Range{0, 1}, Range{2, 2}},
        {"files never past the Trash", {app, trash, file}, Range{0, 1}, Range{1, 1}},
        {"an empty Dock", {}, Range{0, 0}, Range{0, 0}},
        {"only a file manager", {finder}, Range{1, 1}, Range{1, 1}},
        {"a file manager, then a divider", {finder, divider, file}, Range{1, 1}, Range{2, 3}},
        {"a divider first", {divider, finder, file}, Range{0, 0}, Range{1, 3}},
        {"a file manager made at run time", {dynamic(ItemKind::finder), app}, std::nullopt, Range{1, 2}},
        {"applications on both sides of a divider",
         {finder, app, divider, app, folder, trash},
         Range{1, 2},
         Range{3, 5}},
        {"no divider and no Trash", {app, app, file}, Range{0, 2}, Range{2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockDropInsertion::allowedSlots(c.entries, true), c.applications);
        EXPECT_EQ(DockDropInsertion::allowedSlots(c.entries, false), c.files);
    }
}

}  // namespace
}  // namespace zavorovu
