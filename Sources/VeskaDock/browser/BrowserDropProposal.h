#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/browser/BrowserReferenceOrder.h"

namespace veskadock {

enum class BrowserDropOperation { none, copy, move };

// Where files dropped into a browser go, and what the drag is told the drop does.
struct BrowserDropProposal {
    // The folder entry that takes them, as listed; none: the browser itself.
    std::optional<std::string> target;
    // Where they go among the references; only for a reference list that inserts.
    std::optional<zavorovu::BrowserReferenceInsertion> insertion;
    BrowserDropOperation operation = BrowserDropOperation::copy;
    // On an entry (which is then drawn as the target) rather than between entries.
    bool onEntry = false;

    friend bool operator==(const BrowserDropProposal&, const BrowserDropProposal&) = default;
};

// What the rules look at of the browser a drop is over.
struct BrowserDropSite {
    const std::vector<zavorovu::BrowserEntry>& entries;
    // The browser lists a stack's references, not a folder.
    bool referenceMode = false;
    // The reference list takes drops at a position.
    bool inserts = false;
    // What drops may do now; none given: copy. None refuses every drop.
    std::function<BrowserDropOperation()> operation{};
    // The standard path with every link resolved; none given, or empty back: the path as
    // it is.
    std::function<std::string(const std::string&)> resolve{};
};

// The answer to files dropped at `index` (0 to the number of entries, which is after the
// last one), `on` that entry or before it; `local`: dragged from this very browser.
// None: refused. `urls` are "file:" URLs of this machine, 1 to 128 of them.
std::optional<BrowserDropProposal> dropProposal(const std::vector<std::string>& urls, long index, bool on, bool local,
                                                const BrowserDropSite& site);

}  // namespace veskadock
