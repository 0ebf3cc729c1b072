/*
 * Checks whether a component of a given kind may be added to a Dock or put in place of one of its
 * items, and which message explains a refusal. A table of Dock contents is run through
 * ComponentInsertion::availability, the verdicts' messages are compared with the source texts and
 * with a translated table, and require is shown to turn a refusal into a ConfigError with the same
 * message.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/operations/ComponentAvailability.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"

using namespace zavorovu;
using opstest::makeDock;
using opstest::makeItem;

namespace {

using Case = ComponentAvailability::Case;

// One row of the table. The Dock it describes holds one folder, the Trash if withTrash is set, and
// the fillers.
struct AvailabilityCase {
    const char* name;
    std::size_t fillers;  // app items besides the trash and the folder
    bool withTrash;
    ItemKind kind;
    // With none the component is added, which raises the item count; the others name the item it
    // takes the place of.
    enum { none, replaceTrash, replaceFolder, replaceGone } replacing;
    Case expected;
};

}  // namespace

TEST(ComponentAvailability, AdmitsAndRefusesByTheFixedRules) {
    // The limit is 256 items. 254 fillers and the folder make 255, so one more fits; 255 fillers
    // and the folder make 256, so the next is refused. A second Trash is reported as already
    // present even when the Dock is also full, and a replacement is admitted in a full Dock
    // because the count does not grow.
    const AvailabilityCase cases[] = {
        {"add to an empty Dock", 0, false, ItemKind::app, AvailabilityCase::none, Case::available},
        {"256th item", 254, false, ItemKind::app, AvailabilityCase::none, Case::available},
        {"257th item", 255, false, ItemKind::app, AvailabilityCase::none, Case::full},
        {"second Trash", 0, true, ItemKind::trash, AvailabilityCase::none, Case::alreadyPresent},
        {"second Trash in a full Dock", 254, true, ItemKind::trash, AvailabilityCase::none, Case::alreadyPresent},
        {"same kind in a full Dock", 254, true, ItemKind::folder, AvailabilityCase::replaceFolder, Case::available},
        {"other kind in a full Dock", 254, true, ItemKind::app, AvailabilityCase::replaceFolder, Case::available},
        {"Trash for the Trash", 0, true, ItemKind::trash, AvailabilityCase::replaceTrash, Case::available},
        {"Trash for a folder beside a Trash", 0, true, ItemKind::trash, AvailabilityCase::replaceFolder,
         Case::alreadyPresent},
        {"Trash for a folder", 0, false, ItemKind::trash, AvailabilityCase::replaceFolder, Case::available},
        {"replacing an item that is gone", 0, true, ItemKind::folder, AvailabilityCase::replaceGone, Case::missingItem},
    };
    for (const auto& c : cases) {
        SequentialUuidGenerator uuids;
        DockConfig dock = makeDock(uuids, "Dock", {});
        const DockItem folder = makeItem(uuids, ItemKind::folder, "Folder", "/f");
        dock.items.push_back(folder);
        // Stays empty when the row has no Trash, so replaceTrash needs withTrash; otherwise the
        // row would silently test adding instead of replacing.
        std::optional<Uuid> trashID;
        if (c.withTrash) {
            dock.items.push_back(makeItem(uuids, ItemKind::trash, "Trash"));
            trashID = dock.items.back().id;
        }
        for (std::size_t i = 0; i < c.fillers; ++i) dock.items.push_back(makeItem(uuids, ItemKind::app, "App"));
        std::optional<Uuid> replacing;
        if (c.replacing == AvailabilityCase::replaceTrash) replacing = trashID;
        if (c.replacing == AvailabilityCase::replaceFolder) replacing = folder.id;
        // A newly drawn id that was given to none of the Dock's items.
        if (c.replacing == AvailabilityCase::replaceGone) replacing = uuids.next();

        const ComponentAvailability verdict = ComponentInsertion::availability(c.kind, &dock, replacing);
        EXPECT_EQ(verdict.verdict(), c.expected) << c.name;
        EXPECT_EQ(verdict.isAvailable(), c.expected == Case::available) << c.name;
        if (c.expected == Case::alreadyPresent) {
            EXPECT_EQ(verdict.presentKind(), ItemKind::trash) << c.name;
        }
    }
    // The Dock is passed by pointer so that a missing one can be expressed as null; this gets a
    // verdict of its own.
    EXPECT_EQ(ComponentInsertion::availability(ItemKind::app, nullptr, std::nullopt),
              ComponentAvailability::missingDock());
}

TEST(ComponentAvailability, MessagesAreTheLocalizedSourceTexts) {
    EXPECT_EQ(ComponentAvailability::available().message(), std::nullopt);
    EXPECT_EQ(ComponentAvailability::missingDock().message(), "这个 Dock 已移除，请选择其他 Dock。");
    EXPECT_EQ(ComponentAvailability::missingItem().message(), "这个组件已移除，请重新选择。");
    EXPECT_EQ(ComponentAvailability::full().message(), "每个 Dock 最多 256 个组件。");
    // The text is the same for both kinds: it names the Trash even when the verdict carries an
    // app.
    for (ItemKind kind : {ItemKind::trash, ItemKind::app}) {
        EXPECT_EQ(ComponentAvailability::alreadyPresent(kind).message(), "每个 Dock 只能有一个废纸篓。");
    }

    // The texts go through the bundle's table.
    struct Table final : LocalizationResources {
        // Translates a single text, enough to show that message() looks its text up at call time.
        std::optional<std::string> localizedString(std::string_view key) const override {
            if (key == "每个 Dock 最多 256 个组件。") return std::string("At most 256 items per Dock.");
            return std::nullopt;
        }
        std::optional<std::string> resourceData(std::string_view, std::string_view) const override {
            return std::nullopt;
        }
    };
    installLocalizationResources(std::make_shared<Table>());
    const auto translated = ComponentAvailability::full().message();
    // The installed table is shared by the whole process, so it is replaced before the test ends;
    // left in place, it would change the message that the checks above expect on a repeated run.
    installLocalizationResources(nullptr);
    EXPECT_EQ(translated, "At most 256 items per Dock.");
}

TEST(ComponentAvailability, RequireThrowsTheVerdictsMessage) {
    SequentialUuidGenerator uuids;
    DockConfig dock = makeDock(uuids, "Dock", {}, {makeItem(uuids, ItemKind::trash, "Trash")});
    EXPECT_NO_THROW(ComponentInsertion::require(ItemKind::app, &dock, std::nullopt));
    try {
        ComponentInsertion::require(ItemKind::trash, &dock, std::nullopt);
        // Reached only when require returns normally. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "a second Trash was admitted";
    } catch (const ConfigError& error) {
        EXPECT_EQ(error.message(), "每个 Dock 只能有一个废纸篓。");
    }
}
