#pragma once

#include "ZavoRovu/foundation/RawValues.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/Edge.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// How a folder or folder-stack item's icon is drawn.
enum class StackIconMode { folder, stack };
// How a stack's browser lays out its entries.
enum class StackContentLayout { automatic, fan, grid, list };
// The sorts a stack offers; the listing also takes "manual", which has no case here.
enum class StackSortOption { name, added, created, modified, kind, size };

template <>
struct RawValues<StackIconMode> {
    static constexpr std::array cases{std::pair{StackIconMode::folder, std::string_view("folder")},
                                      std::pair{StackIconMode::stack, std::string_view("stack")}};
};
template <>
struct RawValues<StackContentLayout> {
    static constexpr std::array cases{std::pair{StackContentLayout::automatic, std::string_view("automatic")},
                                      std::pair{StackContentLayout::fan, std::string_view("fan")},
                                      std::pair{StackContentLayout::grid, std::string_view("grid")},
                                      std::pair{StackContentLayout::list, std::string_view("list")}};
};
template <>
struct RawValues<StackSortOption> {
    static constexpr std::array cases{std::pair{StackSortOption::name, std::string_view("name")},
                                      std::pair{StackSortOption::added, std::string_view("added")},
                                      std::pair{StackSortOption::created, std::string_view("created")},
                                      std::pair{StackSortOption::modified, std::string_view("modified")},
                                      std::pair{StackSortOption::kind, std::string_view("kind")},
                                      std::pair{StackSortOption::size, std::string_view("size")}};
};

namespace StackSortWords {
// The order of a reference list as the user left it.
inline constexpr std::string_view manual = "manual";
}  // namespace StackSortWords

// One listing of a folder or of a stack's references, as the browser and the stack icon
// ask for it. Equal requests list the same rows, so the stack icon keys its pictures by it.
struct BrowserReadRequest {
    std::optional<std::string> directory;  // absent: the references are listed
    std::vector<std::string> references;
    bool hidden = false;
    std::string sort;
    std::string query;
    bool reverse = false;
    bool foldersFirst = false;

    friend bool operator==(const BrowserReadRequest&, const BrowserReadRequest&) = default;
    friend auto operator<=>(const BrowserReadRequest&, const BrowserReadRequest&) = default;
};

// The icon mode, layout and folder of an item, from its kind, target and options.
StackIconMode stackIconMode(const DockItem& item);
StackContentLayout stackLayout(const DockItem& item);
// The folder a browser of the item lists; absent where it lists its references (or
// nothing). A folder stack lists a folder only with "contents" = "true".
std::optional<std::string> stackDirectory(const DockItem& item);
// The item's reference list: its target, then its files, empty ones left out.
std::vector<std::string> stackReferences(const DockItem& item);
// The request of the item's own listing: its folder or references with its stored sort
// ("name" for a folder, "manual" for references when none is stored) and options, no search.
BrowserReadRequest stackReadRequest(const DockItem& item);

// The one distinct non-empty path among the item's target and files; none when it names
// none or more than one.
std::optional<std::string> singleItemPath(const DockItem& item);

// The folder a file drop on the item goes into, by the rule of folder drops: a folder's
// target, else the one distinct non-empty path among target and files; tilde-expanded,
// absolute, without NUL, standardized, and not an ".app" bundle.
std::optional<std::string> folderDropTargetPath(const DockItem& item);
std::optional<std::string> folderDropTargetPath(std::string_view path);

// "." and ".." resolved by the text, repeated and trailing slashes dropped, links not
// followed: "/a/./b/../c/" -> "/a/c". For absolute paths.
std::string standardizedPath(std::string_view path);

// The layout a browser of `count` entries uses on a Dock at `edge`.
StackContentLayout presented(StackContentLayout layout, std::int64_t count, Edge edge);

}  // namespace zavorovu

template <>
struct std::hash<zavorovu::BrowserReadRequest> {
    std::size_t operator()(const zavorovu::BrowserReadRequest& request) const noexcept;
};
