#pragma once

#include <functional>
#include <string>
#include <variant>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

class BrowserCutSession;
class DockStore;
class FileActions;
class Pasteboard;

// Where a browser pastes: the folder it shows, or the reference list of a folder stack.
struct BrowserPasteFolder {
    std::string path;
};
struct BrowserPasteReferences {
    zavorovu::Uuid dock;
    zavorovu::Uuid item;
};
using BrowserPasteTarget = std::variant<BrowserPasteFolder, BrowserPasteReferences>;

// Pastes the files on the board: into a folder they move while the board still holds
// our cut of exactly them, else they are copied; into a reference list their paths
// are added and no file is touched. The outcome goes to the store's message, and
// `completion` runs once on the main thread after it was set.
namespace BrowserPaste {

void perform(Pasteboard& board, const BrowserPasteTarget& target, DockStore& store, FileActions& actions,
             BrowserCutSession* cutSession, std::function<void()> completion);

}  // namespace BrowserPaste

}  // namespace veskadock
