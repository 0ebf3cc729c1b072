#pragma once

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// The item whose editor the settings window should open.
struct ItemEditorRequest {
    zavorovu::Uuid dock;
    zavorovu::Uuid item;

    friend bool operator==(const ItemEditorRequest&, const ItemEditorRequest&) = default;
};

}  // namespace veskadock
