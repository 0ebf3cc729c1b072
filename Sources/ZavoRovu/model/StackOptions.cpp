#include "ZavoRovu/model/StackOptions.h"

#include "ZavoRovu/model/ItemOptionKeys.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zavorovu {
namespace {

const std::string* option(const DockItem& item, std::string_view key) {
    const auto found = item.options.find(std::string(key));
    return found == item.options.end() ? nullptr : &found->second;
}

bool isTrue(const DockItem& item, std::string_view key) {
    const std::string* value = option(item, key);
    return value && *value == "true";
}

bool endsWithApp(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return extension == "app";
}

}  // namespace

std::string standardizedPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string_view part : parts) result.append("/").append(part);
    return result.empty() ? std::string("/") : result;
}

StackIconMode stackIconMode(const DockItem& item) {
    if (const std::string* value = option(item, ItemOptionKeys::displayAs))
        if (const auto mode = fromRawValue<StackIconMode>(*value)) return *mode;
    return item.kind == ItemKind::folderStack ? StackIconMode::stack : StackIconMode::folder;
}

std::optional<std::string> stackDirectory(const DockItem& item) {
    if (item.kind == ItemKind::folder) return item.target.empty() ? std::nullopt : std::optional(item.target);
    if (item.kind == ItemKind::folderStack && isTrue(item, ItemOptionKeys::contents)) return folderDropTargetPath(item);
    return std::nullopt;
}

StackContentLayout stackLayout(const DockItem& item) {
    if (const std::string* value = option(item, ItemOptionKeys::layout))
        if (const auto layout = fromRawValue<StackContentLayout>(*value)) return *layout;
    return stackDirectory(item) ? StackContentLayout::automatic : StackContentLayout::list;
}

std::vector<std::string> stackReferences(const DockItem& item) {
    std::vector<std::string> references;
    if (!item.target.empty()) references.push_back(item.target);
    for (const std::string& file : item.files)
        if (!file.empty()) references.push_back(file);
    return references;
}

BrowserReadRequest stackReadRequest(const DockItem& item) {
    BrowserReadRequest request;
    request.directory = stackDirectory(item);
    request.references = stackReferences(item);
    request.hidden = isTrue(item, ItemOptionKeys::hidden);
    const std::string* sort = option(item, ItemOptionKeys::sort);
    request.sort = sort ? *sort : std::string(request.directory ? "name" : StackSortWords::manual);
    request.reverse = isTrue(item, ItemOptionKeys::reverse);
    request.foldersFirst = isTrue(item, ItemOptionKeys::foldersFirst);
    return request;
}

std::optional<std::string> folderDropTargetPath(std::string_view path) {
    std::string expanded(path);
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') return std::nullopt;
        expanded = std::string(home) + std::string(path.substr(1));
    }
    if (!expanded.starts_with('/') || expanded.find('\0') != std::string::npos) return std::nullopt;
    std::string folder = standardizedPath(expanded);
    if (endsWithApp(folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> singleItemPath(const DockItem& item) {
    std::optional<std::string> single;
    auto consider = [&](const std::string& path) {
        if (path.empty() || path == single) return true;
        if (single) return false;
        single = path;
        return true;
    };
    if (!consider(item.target)) return std::nullopt;
    for (const std::string& file : item.files)
        if (!consider(file)) return std::nullopt;
    return single;
}

std::optional<std::string> folderDropTargetPath(const DockItem& item) {
    if (item.kind == ItemKind::folder) return folderDropTargetPath(item.target);
    const auto single = singleItemPath(item);
    if (!single) return std::nullopt;
    return folderDropTargetPath(*single);
}

StackContentLayout presented(StackContentLayout layout, std::int64_t count, Edge edge) {
    switch (layout) {
        case StackContentLayout::automatic:
            return count <= 10 && edge == Edge::bottom ? StackContentLayout::fan : StackContentLayout::grid;
        case StackContentLayout::fan:
            return edge == Edge::left || edge == Edge::right ? StackContentLayout::grid : StackContentLayout::fan;
        case StackContentLayout::grid: return StackContentLayout::grid;
        case StackContentLayout::list: return StackContentLayout::list;
    }
    return layout;
}

}  // namespace zavorovu

std::size_t std::hash<zavorovu::BrowserReadRequest>::operator()(
    const zavorovu::BrowserReadRequest& request) const noexcept {
    std::size_t seed = 0;
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    const std::hash<std::string> text;
    combine(request.directory ? 1 : 0);
    if (request.directory) combine(text(*request.directory));
    combine(request.references.size());
    for (const std::string& reference : request.references) combine(text(reference));
    combine(request.hidden);
    combine(text(request.sort));
    combine(text(request.query));
    combine(request.reverse);
    combine(request.foldersFirst);
    return seed;
}
