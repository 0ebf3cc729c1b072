#pragma once

#include <string>
#include <vector>

namespace zavorovu {
class FileSystem;
class FileTransferControl;
}  // namespace zavorovu

namespace veskadock {

class ArchiveLibrary;

// Writes a zip archive of `items` to the new file `archive` (created exclusively, synced
// before it returns), each item at the archive's top level under its own name, folders
// with everything below them, links as links. Everything is read and written through
// `fileSystem`; the items are only read. Sockets, devices and FIFOs have no contents to
// keep and are left out. With a control the progress goes there, and a cancellation
// stops the writing between two blocks with CancellationError; any failure throws and
// leaves the partial file for the caller to remove. Without `library` (it cannot be
// loaded) nothing is created and the failure names the library.
void writeZipArchive(const std::vector<std::string>& items, const std::string& archive,
                     zavorovu::FileTransferControl* control, zavorovu::FileSystem& fileSystem,
                     const ArchiveLibrary& library);

}  // namespace veskadock
