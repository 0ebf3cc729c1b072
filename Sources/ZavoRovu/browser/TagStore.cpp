/*
 * Keeps an item's tags in one extended attribute, joined by commas on writing and split again on
 * reading. Both directions open the item first and work on its descriptor. Tags are not checked
 * here, so one that holds a comma would come back as two.
 */
#include "ZavoRovu/browser/TagStore.h"

#include <fcntl.h>

#include <cerrno>

namespace zavorovu {
namespace {

// O_NONBLOCK keeps the open from waiting for a writer when the item is a FIFO.
FileDescriptor openItem(FileSystem& fileSystem, const std::string& path) {
    // O_PATH cannot carry attributes; a folder opens read-only like a file.
    return FileDescriptor(fileSystem, fileSystem.open(AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

}  // namespace

std::vector<std::string> ExtendedAttributeTagStore::tags(const std::string& path) {
    FileDescriptor item = openItem(fileSystem_, path);
    std::string value;
    try {
        value = fileSystem_.attribute(item.get(), std::string(attributeName));
    } catch (const std::system_error& error) {
        // ENODATA means the attribute is absent, which is simply no tags; other errors go to the
        // caller.
        if (error.code().value() == ENODATA) return {};
        throw;
    }
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= value.size()) {
        // A missing comma is clamped to the end, so the last piece is taken and the loop then
        // stops. Empty pieces are skipped: "a,,b" gives a and b.
        const std::size_t end = std::min(value.find(',', start), value.size());
        if (end > start) result.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

void ExtendedAttributeTagStore::setTags(const std::string& path, const std::vector<std::string>& tags) {
    FileDescriptor item = openItem(fileSystem_, path);
    if (tags.empty()) {
        try {
            fileSystem_.removeAttribute(item.get(), std::string(attributeName));
        } catch (const std::system_error& error) {
            // An attribute that is already absent is the wanted outcome.
            if (error.code().value() != ENODATA) throw;
        }
        return;
    }
    std::string value;
    for (const std::string& tag : tags) {
        if (!value.empty()) value += ',';
        value += tag;
    }
    fileSystem_.setAttribute(item.get(), std::string(attributeName), value);
}

}  // namespace zavorovu
