#pragma once

#include <functional>

#include <QObject>

#include "ZavoRovu/model/DockItem.h"

namespace veskadock {

// A diagnostic hook that the item context-menu code calls when an item's menu opens, when
// it is set; nothing in the application sets it. The store owns it and hands it out as
// `store.menus()`. Plain: it announces nothing. Main thread only.
class DockMenuProbeState final : public QObject {
    Q_OBJECT

public:
    using Probe = std::function<void(const zavorovu::DockItem& item)>;

    explicit DockMenuProbeState(QObject* parent = nullptr);

    const Probe& contextMenuOpenProbe() const { return contextMenuOpenProbe_; }
    void setContextMenuOpenProbe(Probe probe);

private:
    Probe contextMenuOpenProbe_;
};

}  // namespace veskadock
