/*
 * Stores custom and fetched item icons as files and removes those that nothing shows any more. A
 * fetched site icon is written to disk first, then put into a copy of the configuration, which
 * becomes current only after it has been saved; a failure takes the new file away again. Before an
 * icon is deleted, the current configuration and the undo and redo steps are searched for it, and
 * the full sweep searches the backups as well. The published icon list is refreshed after files
 * are added or removed.
 */
#include "VeskaDock/store/DockStore.h"

#include <exception>
#include <set>

#include "VeskaDock/store/CustomIconFiles.h"
#include "VeskaDock/store/ImageDownloader.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemPreparation.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock {

namespace {

// The icon files a configuration shows; with `customOnly`, leaving out fetched site
// icons, which come back by themselves when their file is gone.
void collectIcons(const zavorovu::AppConfig& config, std::set<std::string>& icons, bool customOnly = false) {
    const std::string fetched(zavorovu::ItemOptionKeys::faviconTarget);
    auto add = [&](const zavorovu::DockItem& item) {
        if (!item.icon.empty() && !(customOnly && item.options.contains(fetched))) icons.insert(item.icon);
    };
    for (const zavorovu::DockConfig& dock : config.docks)
        for (const zavorovu::DockItem& item : dock.items) add(item);
    for (const zavorovu::DockItem& item : config.defaults.items) add(item);
}

// The pointer leads into the given configuration and is good only until its docks or items are
// reassigned or resized. Null means that the Dock or the item is not there.
zavorovu::DockItem* findItem(zavorovu::AppConfig& config, const zavorovu::Uuid& dockID, const zavorovu::Uuid& itemID) {
    for (zavorovu::DockConfig& dock : config.docks) {
        if (dock.id != dockID) continue;
        for (zavorovu::DockItem& item : dock.items)
            if (item.id == itemID) return &item;
    }
    return nullptr;
}

}  // namespace

void DockStore::refreshIcons() { setIcons(CustomIconFiles(directory_, file_.backups().files()).list()); }

// The list is refreshed only after the save has succeeded; if saving throws, the published list
// stays as it was.
std::string DockStore::saveIcon(std::string_view bytes, std::string_view extension) {
    std::string path = CustomIconFiles(directory_, file_.backups().files()).save(bytes, extension);
    refreshIcons();
    return path;
}

void DockStore::applyFetchedFavicon(std::string_view bytes, const zavorovu::Uuid& dockID,
                                    const zavorovu::DockItem& requested) {
    // Edits go to a copy, so config_ is untouched until the file is saved.
    zavorovu::AppConfig candidate = config_;
    zavorovu::DockItem* item = findItem(candidate, dockID, requested.id);
    // The item may have been removed or changed since the icon was requested. This is checked
    // before anything is written, so a late answer leaves no file behind.
    if (!item || !zavorovu::acceptsFaviconRequest(*item, requested, false)) return;
    const std::string faviconTarget(zavorovu::ItemOptionKeys::faviconTarget);
    // Must be read before the option is set below, after which any icon here would look fetched.
    // An icon without the option was not fetched and is not considered for deletion.
    const bool replacesFetched = !item->icon.empty() && item->options.contains(faviconTarget);
    const std::string replaced = replacesFetched ? item->icon : std::string();

    // A "favicon.ico" is often a PNG: no extension is given, so the file is named by
    // the format found in it.
    const std::string path = saveIcon(bytes, {});
    item->icon = path;
    item->options.insert_or_assign(faviconTarget, requested.target);
    std::vector<zavorovu::BackupCleanupProblem> problems;
    try {
        // This reassigns the object that item points into, so item must not be used from here on.
        candidate = candidate.validated();
        if (zavorovu::synchronizeDisplayItems(candidate, config_, std::nullopt, uuids_))
            candidate = candidate.validated();
        problems = file_.save(candidate, pendingBackupDate_ ? *pendingBackupDate_ : clock_.now(), clock_.calendar());
    } catch (...) {
        // Nothing refers to the new file, and nothing ever will.
        file_.backups().files().removeIgnoringErrors(path);
        refreshIcons();
        throw;
    }
    // The copy began as config_, so edits still waiting to be saved are already in the file just
    // written. Cancelling only now leaves the waiting save in place when this one fails.
    pendingSave_.cancel();
    pendingBackupDate_.reset();
    assignConfig(std::move(candidate));
    setSaveError(std::string());
    reportBackupCleanup(problems);

    if (replaced.empty() || replaced == path) return;
    // The superseded icon goes unless an undo or redo step still shows it.
    std::set<std::string> used;
    // config_ already holds the new icon, so the old path is found here only if another item
    // shares it.
    collectIcons(config_, used);
    for (const zavorovu::AppConfig& step : undoStack_) collectIcons(step, used);
    for (const zavorovu::AppConfig& step : redoStack_) collectIcons(step, used);
    const CustomIconFiles icons(directory_, file_.backups().files());
    // The slash keeps the match to files inside the folder: for a folder "/a/icons", the path
    // "/a/icons-old/x.png" does not match and is left alone.
    if (used.contains(replaced) || !replaced.starts_with(icons.folder() + "/")) return;
    file_.backups().files().removeIgnoringErrors(replaced);
    refreshIcons();
}

// Gathers the icons still needed and hands them to the sweep as the set to keep. Backups add only
// icons that were not fetched, so a site icon known only to a backup does not hold its file.
void DockStore::sweepIcons() {
    std::set<std::string> used;
    collectIcons(config_, used);
    for (const zavorovu::AppConfig& step : undoStack_) collectIcons(step, used);
    for (const zavorovu::AppConfig& step : redoStack_) collectIcons(step, used);
    bool keepNamed = false;
    for (const zavorovu::ConfigBackupRecord& record : file_.backups().records(clock_.calendar())) {
        try {
            collectIcons(file_.backups().load(record.url), used, true);
        } catch (const std::exception&) {
            // What that backup would bring back is unknown: its icons may be any.
            keepNamed = true;
        }
    }
    // The list is refreshed only when the sweep returns something.
    if (!CustomIconFiles(directory_, file_.backups().files()).sweep(used, keepNamed).empty()) refreshIcons();
}

platform::Task<std::string> DockStore::downloadImage(platform::Scheduler& scheduler, HttpClient& client,
                                                     std::string url) {
    return ImageDownloader(scheduler, client).download(std::move(url));
}

}  // namespace veskadock
