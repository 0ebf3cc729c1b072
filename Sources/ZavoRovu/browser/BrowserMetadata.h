#pragma once

#include "ZavoRovu/browser/TagStore.h"
#include "ZavoRovu/fileops/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// What the inspector shows of one item.
struct BrowserFileInformation {
    std::string url;   // as it was given
    std::string path;  // the local path it names
    std::string kind;
    bool directory = false;
    bool symbolicLink = false;
    std::optional<std::int64_t> size;  // regular files only
    std::optional<FileTime> created;
    std::optional<FileTime> modified;
    std::vector<std::string> tags;
    std::optional<bool> readable;
    std::optional<bool> writable;

    const std::string& id() const { return path; }
    friend bool operator==(const BrowserFileInformation&, const BrowserFileInformation&) = default;
};

// The outcome of a tag change: the items written and read back, in input order, and why
// each other item failed. Items that had the asked tags already are in neither.
struct BrowserTagResult {
    std::vector<std::string> changed;
    std::map<std::string, std::string> failures;

    friend bool operator==(const BrowserTagResult&, const BrowserTagResult&) = default;
};

// The batch check of the browser's file operations, the facts of one item, and its tags.
class BrowserMetadata {
public:
    static constexpr std::size_t batchLimit = 128;
    static constexpr std::size_t tagLimit = 64;
    static constexpr std::size_t tagBytesLimit = 255;

    // 1 to 128 "file:" URLs of this machine without NUL; returns their paths, in order.
    static std::vector<std::string> validate(const std::vector<std::string>& urls);
    static BrowserFileInformation read(const std::string& url, FileSystem& fileSystem, TagStore& tags);
    // Trimmed, empty ones dropped, one per canonical form; refused beyond the limits, or
    // with NUL, a line break or a comma (the separator of the stored list).
    static std::set<std::string> normalizedTags(const std::vector<std::string>& tags);
    static BrowserTagResult editTags(const std::vector<std::string>& urls, const std::vector<std::string>& adding,
                                     const std::vector<std::string>& removing, TagStore& tags);
};

namespace BrowserMetadataTexts {
inline constexpr std::string_view batch = "一次最多处理 128 个本机文件";
inline constexpr std::string_view tagLimits = "标签最多 64 个，每个不超过 255 字节，不能包含换行";
inline constexpr std::string_view addAndRemove = "不能同时添加和移除同一标签";
inline constexpr std::string_view notSaved = "文件系统未保存标签，请检查权限或磁盘支持";
inline constexpr std::string_view unknownKind = "未知类型";
inline constexpr std::string_view folderKind = "文件夹";
inline constexpr std::string_view linkKind = "符号链接";
inline constexpr std::string_view fileKind = "%@ 文件";
}  // namespace BrowserMetadataTexts

}  // namespace zavorovu
