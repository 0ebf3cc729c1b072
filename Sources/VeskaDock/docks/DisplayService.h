#pragma once

#include <functional>
#include <vector>

#include <QObject>

#include "VeskaDock/docks/DisplayInfo.h"

namespace veskadock {

// The published list of the displays on which Docks may appear. Main thread only.
class DisplayService final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::vector<DisplayInfo>()>;

    // With a reader, the displays come from it instead of the screens; the first
    // refresh runs at once.
    explicit DisplayService(Reader readDisplays = {}, QObject* parent = nullptr);

    const std::vector<DisplayInfo>& displays() const { return displays_; }

    // Reads the displays now and publishes the list when it differs.
    void refresh();

signals:
    // Emitted before the list is assigned, with the new list.
    void displaysChanged(const std::vector<DisplayInfo>& value);

private:
    void publish(std::vector<DisplayInfo> displays);

    Reader readDisplays_;
    std::vector<DisplayInfo> displays_;
};

}  // namespace veskadock
