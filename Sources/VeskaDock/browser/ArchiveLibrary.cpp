#include "VeskaDock/browser/ArchiveLibrary.h"

namespace veskadock {

namespace {

void bindArchive(const zavorovu::SharedLibrary& library, ArchiveFunctions& functions) {
#define VESKADOCK_ARCHIVE_BIND(name) library.bind(functions.name, #name);
    VESKADOCK_ARCHIVE_FUNCTIONS(VESKADOCK_ARCHIVE_BIND)
#undef VESKADOCK_ARCHIVE_BIND
}

}  // namespace

const ArchiveLibrary& ArchiveLibrary::system() {
    // Never destroyed: a compress on a worker may still run while the process exits.
    static const ArchiveLibrary* const instance = new ArchiveLibrary(soname);
    return *instance;
}

ArchiveLibrary::ArchiveLibrary(std::string soname) : library_(std::move(soname), bindArchive) {}

}  // namespace veskadock
