#pragma once

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/model/StackOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// One row of a stack browser, identified by its path.
struct BrowserEntry {
    std::string path;  // absolute, no trailing slash
    std::string name;  // the last component, extension included
    bool directory = false;
    FileTime modified;  // distantPast when none is known
    std::int64_t size = 0;
    std::optional<FileTime> added;    // never known here: Linux keeps no date of adding
    std::optional<FileTime> created;  // read only for the "created" sort

    // The first instant of year 1, standing for "no date".
    static constexpr FileTime distantPast{-62135596800, 0};

    const std::string& id() const { return path; }
    friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};

// The listing and the one rename of the stack browser. Both run on any thread.
class BrowserFiles {
public:
    // Asked at the listing's checkpoints; true stops it with CancellationError.
    using Cancelled = std::function<bool()>;

    // The rows of a folder's children (`request.directory`) or of the references, filtered
    // by the search text, without hidden names unless asked, sorted, reversed and with
    // folders first as asked. A folder that cannot be listed throws its system error; an
    // item whose properties cannot be read is listed with none.
    static std::vector<BrowserEntry> entries(const BrowserReadRequest& request, FileSystem& fileSystem,
                                             const Cancelled& cancelled = {});

    // Gives the item at `path` the name `name` in its folder and returns its new path (the
    // same path when the name is its own). Never replaces anything: a taken name, a
    // dangling link included, is refused, and so is a file system that cannot promise it.
    static std::string rename(const std::string& path, const std::string& name, FileSystem& fileSystem);

    // Whether a name may be given: not empty, not "." or "..", no "/", ":" or NUL.
    static bool acceptableName(std::string_view name);
};

namespace BrowserTexts {
inline constexpr std::string_view invalidName = "请输入有效的文件名";
inline constexpr std::string_view nameTaken = "已有同名文件，未覆盖";
}  // namespace BrowserTexts

}  // namespace zavorovu
