/*
 * Decides where files dropped on a browser would go and which operation the drag shows, without
 * moving anything itself. The checks run from general to special: position, URLs, allowed
 * operation, then a drop on a folder entry, then the reference list, and last the browser as a
 * whole. The first case that fits gives the answer, and an empty result refuses the drop.
 */
#include "VeskaDock/browser/BrowserDropProposal.h"

#include <algorithm>
#include <set>

#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {

std::optional<BrowserDropProposal> dropProposal(const std::vector<std::string>& urls, long index, bool on, bool local,
                                                const BrowserDropSite& site) {
    const auto count = static_cast<long>(site.entries.size());
    // An index equal to the count is valid and means after the last entry; with 3 entries, 0 to 3
    // pass.
    if (index < 0 || index > count) return std::nullopt;
    std::vector<std::string> paths;
    try {
        paths = zavorovu::BrowserMetadata::validate(urls);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const BrowserDropOperation operation = site.operation ? site.operation() : BrowserDropOperation::copy;
    if (operation == BrowserDropOperation::none) return std::nullopt;
    // Both sides of the containment test go through this, so a link that leads back into the
    // dropped folder is recognized. An unresolvable path is compared in its standard form.
    const auto resolved = [&](const std::string& path) {
        std::string standard = zavorovu::standardizedPath(path);
        if (!site.resolve) return standard;
        std::string real = site.resolve(standard);
        return real.empty() ? standard : real;
    };

    if (on && index < count && site.entries[static_cast<std::size_t>(index)].directory) {
        const zavorovu::BrowserEntry& entry = site.entries[static_cast<std::size_t>(index)];
        const std::string target = resolved(entry.path);
        // A folder never goes into itself or into a folder inside it; "/A/B" into its
        // sibling "/A/Bc" does.
        for (const std::string& path : paths) {
            const std::string dropped = resolved(path);
            if (dropped == target || target.starts_with(dropped == "/" ? dropped : dropped + "/")) return std::nullopt;
        }
        // Files dropped on a folder entry are copied into it, whatever other operation the site
        // offers and even for a local drag.
        return BrowserDropProposal{entry.path, std::nullopt, BrowserDropOperation::copy, true};
    }
    if (site.referenceMode) {
        if (!site.inserts) return BrowserDropProposal{std::nullopt, std::nullopt, operation, false};
        if (local) {
            // A drag within the list only reorders what it lists.
            std::set<std::string> listed;
            for (const auto& entry : site.entries) listed.insert(entry.path);
            if (!std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
                    return listed.contains(path) || listed.contains(zavorovu::standardizedPath(path));
                }))
                return std::nullopt;
        }
        // With 3 entries, index 1 means before the second entry and index 3 after the third. An
        // empty list has no neighbour to name, so the end is used.
        const zavorovu::BrowserReferenceInsertion insertion =
            index < count
                ? zavorovu::BrowserReferenceInsertion::before(site.entries[static_cast<std::size_t>(index)].path)
            : count == 0 ? zavorovu::BrowserReferenceInsertion::end()
                         : zavorovu::BrowserReferenceInsertion::after(site.entries.back().path);
        return BrowserDropProposal{std::nullopt, insertion, local ? BrowserDropOperation::move : operation, false};
    }
    return BrowserDropProposal{std::nullopt, std::nullopt, operation, false};
}

}  // namespace veskadock
