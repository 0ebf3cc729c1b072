#include "VeskaDock/store/DockStore.h"

#include "VeskaDock/store/CustomIconFiles.h"
#include "VeskaDock/store/ImageDownloader.h"

namespace veskadock {

void DockStore::refreshIcons() { setIcons(CustomIconFiles(directory_, file_.backups().files()).list()); }

std::string DockStore::saveIcon(std::string_view bytes, std::string_view extension) {
    std::string path = CustomIconFiles(directory_, file_.backups().files()).save(bytes, extension);
    refreshIcons();
    return path;
}

platform::Task<std::string> DockStore::downloadImage(platform::Scheduler& scheduler, HttpClient& client,
                                                     std::string url) {
    return ImageDownloader(scheduler, client).download(std::move(url));
}

}  // namespace veskadock
