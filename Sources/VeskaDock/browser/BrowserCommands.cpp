/*
 * Turns a command word and the selected paths into calls on the clipboard, the cut session, the
 * file actions, the store or the hooks of the surrounding browser. Clipboard and inspector words
 * first ask their context for permission and do nothing when it is denied. Cut, duplicate and
 * rename finish later, so their callbacks carry copies of what they need instead of this object.
 * Outcomes of the clipboard words reach the user as store messages. An unknown word does nothing.
 */
#include "VeskaDock/browser/BrowserCommands.h"

#include <QPointer>

#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ItemPreparation.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

BrowserCommands::BrowserCommands(DockStore& store, FileActions& actions, BrowserClipboardContext clipboard,
                                 BrowserInteractionContext interaction, BrowserCutSession* cutSession, Browser browser)
    : store_(store),
      actions_(actions),
      clipboard_(std::move(clipboard)),
      interaction_(std::move(interaction)),
      cutSession_(cutSession),
      browser_(std::move(browser)) {}

void BrowserCommands::reload() const {
    if (browser_.reload) browser_.reload();
}

void BrowserCommands::command(const std::string& word, const std::vector<std::string>& paths) {
    // The rename branch relies on this when it takes the first path.
    if (paths.empty()) return;
    const std::string count = zavorovu::decimal::formatInteger(static_cast<std::int64_t>(paths.size()));
    std::vector<std::string> urls;
    for (const std::string& path : paths) urls.push_back(BrowserClipboard::fileURL(path));

    if (word == "cut") {
        // Permission is asked anew for each command, and it also covers a missing board, so the
        // pointer may be dereferenced below.
        if (!clipboard_.permits() || !cutSession_) return;
        cutSession_->cut(
            paths, *clipboard_.pasteboard,
            [store = QPointer<DockStore>(&store_), count](std::optional<std::string> failure) {
                // The answer can come after the worker has read the files, by when the store may
                // be gone; the guarded pointer then drops the message.
                if (store) store->setMessage(failure ? *failure : LF("已剪切 %@ 个项目；粘贴到文件夹时移动。", count));
            });
    } else if (word == "copy" || word == "copyPath") {
        if (!clipboard_.permits()) return;
        try {
            if (word == "copy") {
                BrowserClipboard::copy(paths, *clipboard_.pasteboard);
                store_.setMessage(LF("已复制 %@ 个文件引用，可粘贴到访达。", count));
            } else {
                BrowserClipboard::copyPaths(paths, *clipboard_.pasteboard);
                store_.setMessage(L("已拷贝路径。"));
            }
        } catch (const std::exception& error) {
            // Both clipboard writes report a refusal by throwing, so the success message above is
            // reached only after the board took the content.
            store_.setMessage(zavorovu::failureText(error));
        }
    } else if (word == "information" || word == "tags" || word == "openWith") {
        if (!interaction_.permits(BrowserNativeAction::inspect, urls)) return;
        const InspectorMode mode = word == "information" ? InspectorMode::information
                                   : word == "tags"      ? InspectorMode::tags
                                                         : InspectorMode::openWith;
        if (browser_.inspect) browser_.inspect(mode, urls);
    } else if (word == "duplicate") {
        // Settled now rather than when the copies are done: the user may have moved to another
        // folder by then, but the copies belong to the list they were made from.
        const bool references = !browser_.directory || !browser_.directory();
        // The browser may be gone by the time the copies are made.
        actions_.enqueueDuplicate(
            paths, [store = QPointer<DockStore>(&store_), dock = browser_.dock, item = browser_.item, references,
                    reload = browser_.reload](std::vector<std::string> copies) {
                // Copies made from a reference list join it.
                if (store && references && !copies.empty())
                    store->editItem(dock, item, [&](zavorovu::DockItem& stack) {
                        // Appended at the end, in the order reported. A browser that lists a
                        // folder skips this edit and only reloads, because its entries come from
                        // the folder.
                        stack.files.insert(stack.files.end(), copies.begin(), copies.end());
                    });
                if (reload) reload();
            });
    } else if (word == "rename") {
        if (!browser_.askName) return;
        // A name fits one file, so with several paths selected only the first is renamed.
        const std::string path = paths.front();
        // The name comes later; the browser may be gone by then, the file verbs not.
        browser_.askName(path, [actions = &actions_, path, renamed = browser_.fileRenamed,
                                reload = browser_.reload](std::string name) {
            // The hooks are copied into this second callback because the rename, too, may report
            // after the dispatch has returned. `fileRenamed` runs before the reload.
            actions->rename(path, name, [renamed, reload](std::string from, std::string to) {
                if (renamed) renamed(from, to);
                if (reload) reload();
            });
        });
    } else if (word == "reveal") {
        if (browser_.reveal) browser_.reveal(paths);
    } else if (word == "trash") {
        if (browser_.trashSelection) browser_.trashSelection(paths);
    } else if (word == "remove") {
        // Only the item's references are edited in this branch; no file action is called. The
        // reload then shows the shortened list.
        const std::set<std::string> removed(paths.begin(), paths.end());
        store_.editItem(browser_.dock, browser_.item,
                        [&](zavorovu::DockItem& item) { zavorovu::removeBrowserReferences(item, removed); });
        reload();
    }
}

}  // namespace veskadock
