/*
 * Reads the board's files and sends them one of three ways: into a stack's reference list, into a
 * folder as a move, or into a folder as a copy. The reference list is edited before perform
 * returns, while moves and copies are queued with FileActions and their callbacks carry the
 * completion. The checks in perform set the store's message first and complete after it, with
 * nothing queued.
 */
#include "VeskaDock/browser/BrowserPaste.h"

#include <algorithm>
#include <set>

#include <QPointer>

#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

void addReferences(const std::vector<std::string>& paths, const BrowserPasteReferences& target, DockStore& store) {
    const zavorovu::DockItem* item = nullptr;
    for (const auto& dock : store.config().docks)
        if (dock.id == target.dock)
            for (const auto& candidate : dock.items)
                if (candidate.id == target.item) item = &candidate;
    if (!item || item->kind != zavorovu::ItemKind::folderStack) {
        store.setMessage(L("目标组件已不存在或不能添加文件引用"));
        return;
    }
    const std::vector<std::string> listed = zavorovu::stackReferences(*item);
    // The set starts with the listed paths and takes each new one, so a path is added once at
    // most: with a listed, pasting a, b, b adds only b.
    std::set<std::string> known(listed.begin(), listed.end());
    std::vector<std::string> added;
    for (const std::string& path : paths)
        if (known.insert(path).second) added.push_back(path);
    // The store tells its own refusal (validation's, or a backup that failed); a
    // refused edit is never reported as done.
    const std::string before = store.message();
    // Finds the item again by its ids, because the edit works on the config it is handed; new
    // paths go behind the existing files and the stack's target stays as it was.
    const bool taken = store.mutate([&](zavorovu::AppConfig& config) {
        for (auto& dock : config.docks)
            if (dock.id == target.dock)
                for (auto& candidate : dock.items)
                    if (candidate.id == target.item)
                        candidate.files.insert(candidate.files.end(), added.begin(), added.end());
    });
    if (!taken) {
        // An unchanged message means the store gave no reason there, so its save error is shown if
        // it has one.
        if (store.message() == before && !store.saveError().empty()) store.setMessage(store.saveError());
        return;
    }
    store.setMessage(
        LF("已添加 %@ 个文件引用。", zavorovu::decimal::formatInteger(static_cast<std::int64_t>(added.size()))));
}

}  // namespace

void BrowserPaste::perform(Pasteboard& board, const BrowserPasteTarget& target, DockStore& store, FileActions& actions,
                           BrowserCutSession* cutSession, std::function<void()> completion) {
    // Holds completion by reference, so it may be called only before completion is moved into a
    // queued callback below.
    const auto complete = [&completion] {
        if (completion) completion();
    };
    std::vector<std::string> paths;
    try {
        paths = BrowserClipboard::fileURLs(board);
    } catch (const std::exception& error) {
        store.setMessage(zavorovu::failureText(error));
        return complete();
    }
    if (store.fileOperations().fileOperationsClosing()) {
        store.setMessage(L("正在退出，请重新打开后粘贴"));
        return complete();
    }
    if (const auto* references = std::get_if<BrowserPasteReferences>(&target)) {
        addReferences(paths, *references, store);
        return complete();
    }
    const std::string& folder = std::get<BrowserPasteFolder>(target).path;
    if (!folder.starts_with('/') || folder.find('\0') != std::string::npos) {
        store.setMessage(L("一次最多处理 128 个本机文件"));
        return complete();
    }
    if (cutSession)
        if (auto grant = cutSession->matching(paths, board)) {
            // Copied out first because the grant itself moves into the callback, which needs it to
            // consume the session.
            const std::vector<BrowserCutEntry> entries = grant->entries;
            actions.enqueuePasteMove(entries, folder,
                                     [session = QPointer<BrowserCutSession>(cutSession), grant = std::move(*grant),
                                      completion = std::move(completion)](FileActions::Moved moved) {
                                         std::set<std::string> sources;
                                         // Only the sources reported as moved are consumed; the
                                         // QPointer is null if the session was destroyed
                                         // meanwhile.
                                         for (const auto& [from, to] : moved) sources.insert(from);
                                         if (session) session->consume(grant, sources);
                                         if (completion) completion();
                                     });
            return;
        }
    // Reached without a cut session, or when it grants no match for these paths on this board.
    actions.enqueuePasteCopy(paths, folder, [completion = std::move(completion)](std::vector<std::string>) {
        if (completion) completion();
    });
}

}  // namespace veskadock
