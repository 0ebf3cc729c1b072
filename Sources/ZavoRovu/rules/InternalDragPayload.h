#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ZavoRovu/foundation/Uuid.h"

namespace zavorovu {

// Where a drag that reaches a Dock was started. Only a drag of this process may carry
// an internal payload: the texts are plain and any other application could put them
// on a drag to move or remove items.
enum class DragOrigin { thisProcess, elsewhere };

// The plain-text form in which an item or a whole Dock travels during a drag inside the
// application: "veskadock:" + item id, "veskadock-dock:" + Dock id.
struct InternalDragPayload {
    enum class Kind { item, dock };

    Kind kind = Kind::item;
    Uuid id;

    static InternalDragPayload item(const Uuid& id) { return {Kind::item, id}; }
    static InternalDragPayload dock(const Uuid& id) { return {Kind::dock, id}; }

    // The payload a dropped text stands for; none for any other text and for every text
    // of a drag that did not start in this process.
    static std::optional<InternalDragPayload> parse(std::string_view text, DragOrigin origin);

    // The text put on the drag.
    std::string text() const;

    friend bool operator==(const InternalDragPayload&, const InternalDragPayload&) = default;
};

}  // namespace zavorovu
