#pragma once

#include <atomic>
#include <map>
#include <string>

#include <QColor>

#include "Platform/IconProvider.h"

namespace platform::sim {

// Icons the test chooses. A themed icon is a square filled with the colour given for
// its name (grey for a name it was not given); files decode from disk as everywhere.
class SimIcons final : public IconProvider {
public:
    IconSource sourceForFile(const std::string& path) const override;
    IconSource trash(bool full) const override;
    IconSource fileManager() const override { return {{}, "system-file-manager"}; }
    bool trashHasItems() const override { return trashFull_; }
    QImage renderThemed(const std::string& name, int pixels) const override;
    QImage decodeFile(const std::string& path, int pixels, const ImageLimits& limits) const override;

    void setSource(const std::string& path, IconSource source) { sources_[path] = std::move(source); }
    void setColor(const std::string& name, QColor color) { colors_[name] = color; }
    void setTrashFull(bool full) { trashFull_ = full; }

    int themedRenders() const { return themedRenders_; }
    int fileDecodes() const { return fileDecodes_; }

private:
    std::map<std::string, IconSource> sources_;
    std::map<std::string, QColor> colors_;
    bool trashFull_ = false;
    mutable std::atomic<int> themedRenders_{0};
    mutable std::atomic<int> fileDecodes_{0};
};

}  // namespace platform::sim
