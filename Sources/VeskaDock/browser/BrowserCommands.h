#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/BrowserInteractionContext.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

class DockStore;
class FileActions;

// The one entry of the browser's file verbs: the context menu, the keys and the Edit
// actions hand it a command word and the selected paths in the order shown. Open,
// preview, share and paste never come here. Main thread only.
class BrowserCommands {
public:
    enum class InspectorMode { information, tags, openWith };

    // What the browser around the dispatch does for it.
    struct Browser {
        zavorovu::Uuid dock;
        zavorovu::Uuid item;
        // The folder listed; none while the browser lists the item's file references.
        std::function<std::optional<std::string>()> directory;
        std::function<void(InspectorMode, std::vector<std::string> urls)> inspect;
        // Asks for a new name for the file now named so, as the file's own path says;
        // `answer` gets the name typed, and is never called when the user cancels.
        std::function<void(const std::string& path, std::function<void(std::string)> answer)> askName;
        std::function<void(const std::vector<std::string>& paths)> reveal;
        // Selects the paths and asks whether to move them to the Trash.
        std::function<void(const std::vector<std::string>& paths)> trashSelection;
        std::function<void(const std::string& from, const std::string& to)> fileRenamed;
        std::function<void()> reload;
    };

    BrowserCommands(DockStore& store, FileActions& actions, BrowserClipboardContext clipboard,
                    BrowserInteractionContext interaction, BrowserCutSession* cutSession, Browser browser);

    void command(const std::string& word, const std::vector<std::string>& paths);

private:
    void reload() const;

    DockStore& store_;
    FileActions& actions_;
    BrowserClipboardContext clipboard_;
    BrowserInteractionContext interaction_;
    BrowserCutSession* cutSession_;
    Browser browser_;
};

}  // namespace veskadock
