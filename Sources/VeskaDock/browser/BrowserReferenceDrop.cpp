/*
 * Works out the new reference list on a copy of the store's config, validates that copy whole, and
 * only then puts it in place through one store edit. A ConfigError thrown on the way becomes the
 * store's message and leaves the stored config untouched. Dropped, listed and visible paths meet
 * in BrowserReferenceOrder, which decides the resulting order.
 */
#include "VeskaDock/browser/BrowserReferenceDrop.h"

#include <optional>

#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace BrowserReferenceDrop {
namespace {

namespace Keys = zavorovu::ItemOptionKeys;

// Null when the dock or the item is gone. The pointer leads into the given config, so it is valid
// only while that config's docks and items stay in place.
zavorovu::DockItem* findItem(zavorovu::AppConfig& config, const zavorovu::Uuid& dock, const zavorovu::Uuid& item) {
    for (auto& each : config.docks) {
        if (each.id != dock) continue;
        for (auto& candidate : each.items)
            if (candidate.id == item) return &candidate;
        return nullptr;
    }
    return nullptr;
}

}  // namespace

bool perform(const std::vector<std::string>& urls, const zavorovu::BrowserReferenceInsertion& at, bool local,
             const std::vector<std::string>& visible, const zavorovu::Uuid& dock, const zavorovu::Uuid& item,
             DockStore& store) {
    std::vector<std::string> changedList;
    std::optional<zavorovu::AppConfig> validated;
    try {
        if (store.fileOperations().fileOperationsClosing())
            throw zavorovu::ConfigError::invalid(zavorovu::L(quittingText));
        const std::vector<std::string> paths = zavorovu::BrowserMetadata::validate(urls);
        zavorovu::AppConfig config = store.config();
        zavorovu::DockItem* target = findItem(config, dock, item);
        if (!target) throw zavorovu::ConfigError::invalid(zavorovu::L(itemGoneText));
        // A stack that lists a folder has no references to order; one whose folder
        // option names no single folder lists, and so orders, its references.
        if (target->kind != zavorovu::ItemKind::folderStack || zavorovu::stackDirectory(*target))
            throw zavorovu::ConfigError::invalid(zavorovu::L(notReferencesText));
        const std::vector<std::string> current = zavorovu::stackReferences(*target);
        std::vector<std::string> dragged;
        dragged.reserve(paths.size());
        // Standardized so that different spellings of one path can compare equal when the order is
        // worked out.
        for (const std::string& path : paths) dragged.push_back(zavorovu::standardizedPath(path));
        changedList = zavorovu::BrowserReferenceOrder::applying(current, visible, dragged, at, local);
        // A drop that changes nothing succeeds early, so it neither switches the stack to manual
        // order nor saves nor sets a message.
        if (changedList == current) return true;
        // The list is stored in two parts, the first path as the target and the rest as files: a,
        // b, c becomes target a and files b, c. An empty list clears both, and the check keeps
        // begin() + 1 from passing the end.
        target->target = changedList.empty() ? std::string() : changedList.front();
        target->files.assign(changedList.empty() ? changedList.end() : changedList.begin() + 1, changedList.end());
        // Any other sort, a reversal or folders placed first would override the order just stored.
        target->options[std::string(Keys::sort)] = std::string(zavorovu::StackSortWords::manual);
        target->options[std::string(Keys::reverse)] = "false";
        target->options[std::string(Keys::foldersFirst)] = "false";
        // Validated inside the try, so a refusal is reported here before the store is asked to
        // change.
        validated = config.validated();
    } catch (const zavorovu::ConfigError& error) {
        store.setMessage(error.message());
        return false;
    }
    // The store may still refuse (a failed before-change backup): then nothing is said
    // to have happened.
    if (!store.mutate([&validated](zavorovu::AppConfig& config) { config = *validated; })) return false;
    store.flush();
    store.setMessage(zavorovu::L(local ? reorderedText : addedText));
    return true;
}

}  // namespace BrowserReferenceDrop
}  // namespace veskadock
