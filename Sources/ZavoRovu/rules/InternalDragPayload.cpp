/*
 * Writes a drag payload as prefixed text and reads it back with the same prefixes, refusing a
 * foreign drag before its text is looked at.
 */
#include "ZavoRovu/rules/InternalDragPayload.h"

namespace zavorovu {

namespace {

constexpr std::string_view kDockPrefix = "veskadock-dock:";
constexpr std::string_view kItemPrefix = "veskadock:";

std::optional<Uuid> uuidAfter(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    return Uuid::parse(text.substr(prefix.size()));
}

}  // namespace

std::optional<InternalDragPayload> InternalDragPayload::parse(std::string_view text, DragOrigin origin) {
    if (origin != DragOrigin::thisProcess) return std::nullopt;
    // Neither prefix begins the other, as they part at '-' and ':', so the order of these two
    // tests is free.
    if (auto id = uuidAfter(text, kDockPrefix)) return dock(*id);
    if (auto id = uuidAfter(text, kItemPrefix)) return item(*id);
    return std::nullopt;
}

std::string InternalDragPayload::text() const {
    std::string result(kind == Kind::dock ? kDockPrefix : kItemPrefix);
    result += id.text();
    return result;
}

}  // namespace zavorovu
