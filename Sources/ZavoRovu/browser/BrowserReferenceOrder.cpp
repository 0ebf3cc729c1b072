/*
 * Computes a new reference list from the stored list, the rows on screen and a drop. The three
 * lists are first cleaned of empty and repeated paths and checked against each other. The screen's
 * order is then laid over the stored list, the drop position is found in that merged list, and the
 * moving paths are taken out and put back as one block. Comparisons use canonical keys, while the
 * result carries the paths as they were spelled.
 */
#include "ZavoRovu/browser/BrowserReferenceOrder.h"

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <algorithm>
#include <unordered_set>

namespace zavorovu {
namespace {

// The paths and keys share their indexes, so both must grow together; the set serves the lookups.
struct Cleaned {
    std::vector<std::string> paths;
    std::vector<std::string> keys;  // canonical forms, alongside
    std::unordered_set<std::string> members;

    bool contains(const std::string& key) const { return members.contains(key); }
};

Cleaned cleaned(const std::vector<std::string>& list) {
    Cleaned result;
    for (const std::string& path : list) {
        if (path.empty()) continue;
        std::string key = unicode::canonicallyComposed(path);
        // The first spelling of a path wins and later equivalents are skipped.
        if (!result.members.insert(key).second) continue;
        result.paths.push_back(path);
        result.keys.push_back(std::move(key));
    }
    return result;
}

[[noreturn]] void refuse(std::string_view text) { throw ConfigError::invalid(L(text)); }

}  // namespace

std::vector<std::string> BrowserReferenceOrder::applying(const std::vector<std::string>& references,
                                                         const std::vector<std::string>& visible,
                                                         const std::vector<std::string>& dragged,
                                                         const BrowserReferenceInsertion& at, bool local) {
    const Cleaned r = cleaned(references), v = cleaned(visible), d = cleaned(dragged);
    if (d.paths.empty() || d.paths.size() > draggedLimit) refuse(BrowserReferenceTexts::listChanged);
    for (const std::string& key : v.keys)
        if (!r.contains(key)) refuse(BrowserReferenceTexts::listChanged);
    if (local)
        for (const std::string& key : d.keys)
            if (!v.contains(key)) refuse(BrowserReferenceTexts::draggedGone);

    // The screen's order over the whole list: visible paths in screen order, the rest in place.
    std::vector<std::string> w, wKeys;
    // Each visible key is known to be in the references and neither list repeats one, so this
    // index cannot run past the visible rows. References a, b, c, d with d, b on screen give a, d,
    // c, b.
    std::size_t next = 0;
    for (std::size_t i = 0; i < r.paths.size(); ++i) {
        if (v.contains(r.keys[i])) {
            w.push_back(v.paths[next]);
            wKeys.push_back(v.keys[next]);
            ++next;
        } else {
            w.push_back(r.paths[i]);
            wKeys.push_back(r.keys[i]);
        }
    }

    std::size_t n = w.size();
    if (at.kind != BrowserReferenceInsertion::Kind::end) {
        const std::string anchor = unicode::canonicallyComposed(at.path);
        const auto found = std::find(wKeys.begin(), wKeys.end(), anchor);
        if (at.path.empty() || found == wKeys.end()) refuse(BrowserReferenceTexts::anchorGone);
        n = std::size_t(found - wKeys.begin()) + (at.kind == BrowserReferenceInsertion::Kind::after ? 1 : 0);
    }

    std::vector<std::string> moving;
    std::unordered_set<std::string> movingKeys;
    if (local) {
        // Walking the visible rows makes the block keep screen order, whatever order the drag
        // listed.
        for (std::size_t i = 0; i < v.paths.size(); ++i)
            if (d.contains(v.keys[i])) moving.push_back(v.paths[i]), movingKeys.insert(v.keys[i]);
    } else {
        for (std::size_t i = 0; i < d.paths.size(); ++i)
            if (!r.contains(d.keys[i])) moving.push_back(d.paths[i]), movingKeys.insert(d.keys[i]);
    }
    if (moving.empty()) return r.paths;
    // A drop beside one of the moving rows has no fixed anchor, so the stored order is returned,
    // only cleaned.
    if (local && at.kind != BrowserReferenceInsertion::Kind::end &&
        movingKeys.contains(unicode::canonicallyComposed(at.path)))
        return r.paths;

    // Turns the position into one that holds once the moving rows are gone. In a, d, c, b, moving
    // a after c gives n = 3 but k = 2, and the result is d, c, a, b.
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!movingKeys.contains(wKeys[i])) ++k;
    std::vector<std::string> result;
    result.reserve(w.size() + moving.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        if (!movingKeys.contains(wKeys[i])) result.push_back(w[i]);
    result.insert(result.begin() + std::ptrdiff_t(k), moving.begin(), moving.end());
    return result;
}

}  // namespace zavorovu
