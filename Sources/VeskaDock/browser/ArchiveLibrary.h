#pragma once

#include "ZavoRovu/foundation/SharedLibrary.h"

#include <archive.h>
#include <archive_entry.h>

namespace veskadock {

// The functions of libarchive that the zip writer calls, with the library's own types.
#define VESKADOCK_ARCHIVE_FUNCTIONS(X)       \
    X(archive_write_new)                     \
    X(archive_write_set_format_zip)          \
    X(archive_write_set_bytes_in_last_block) \
    X(archive_write_open)                    \
    X(archive_write_header)                  \
    X(archive_write_data)                    \
    X(archive_write_finish_entry)            \
    X(archive_write_close)                   \
    X(archive_write_fail)                    \
    X(archive_write_free)                    \
    X(archive_set_error)                     \
    X(archive_entry_new)                     \
    X(archive_entry_free)                    \
    X(archive_entry_pathname)                \
    X(archive_entry_set_pathname)            \
    X(archive_entry_set_filetype)            \
    X(archive_entry_set_perm)                \
    X(archive_entry_set_mtime)               \
    X(archive_entry_set_size)                \
    X(archive_entry_set_symlink)

struct ArchiveFunctions {
#define VESKADOCK_ARCHIVE_SLOT(name) decltype(&::name) name = nullptr;
    VESKADOCK_ARCHIVE_FUNCTIONS(VESKADOCK_ARCHIVE_SLOT)
#undef VESKADOCK_ARCHIVE_SLOT
};

// libarchive, opened when the first archive is written: a start that compresses nothing
// maps neither it nor the compressors and XML parser it brings.
class ArchiveLibrary {
public:
    static constexpr const char* soname = "libarchive.so.13";

    // The process's one.
    static const ArchiveLibrary& system();

    // Opened by another name, as a test asks for a library that is not there.
    explicit ArchiveLibrary(std::string soname);

    // Throws zavorovu::LibraryUnavailable.
    const ArchiveFunctions& functions() const { return library_.functions(); }
    const std::string& name() const { return library_.soname(); }

private:
    zavorovu::LazyLibrary<ArchiveFunctions> library_;
};

}  // namespace veskadock
