/*
 * Builds the texts a screen reader speaks for the switcher, and tells it when the selection moves.
 * The label functions only join strings; switcherAccessibleElements pairs the model's state with
 * the frames a paint left in the hits and gives one flat list. announceSwitcherSelection asks the
 * window for such a list through AccessibleSource and uses the selected element's position in it
 * as the child number of the window's Qt accessible interface, so both must keep the same order.
 */
#include "VeskaDock/switcher/SwitcherAccessibility.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

std::string switcherCardLabel(const SwitcherWindow& window) {
    std::vector<std::string> parts{window.title, window.appName};
    if (window.state) {
        switch (*window.state) {
            case SwitcherWindowState::minimized: parts.push_back(L("Minimized")); break;
            case SwitcherWindowState::hidden: parts.push_back(L("Hidden")); break;
            case SwitcherWindowState::fullScreen: parts.push_back(L("Full screen")); break;
        }
    }
    std::string label;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        // The separator waits until something has been written, so an empty title leaves no
        // leading comma: an untitled hidden window of "Editor" reads "Editor, Hidden".
        if (!label.empty()) label += ", ";
        label += part;
    }
    return label;
}

std::string switcherMoreLabel(int count, const std::string& displayName) {
    return LF("%@ more windows on %@", {std::to_string(count), displayName});
}

std::string switcherTileLabel(int number, const std::string& displayName) {
    return LF("Display %@, %@", {std::to_string(number), displayName});
}

std::string switcherKeyLabel(const std::vector<std::string>& keys, const std::string& label) {
    std::string joined;
    // The space after the last key also separates it from the label: "Ctrl" and "Tab" with "Next"
    // give "Ctrl Tab Next", and without keys the label stands alone.
    for (const std::string& key : keys) joined += key + " ";
    return joined + label;
}

std::string switcherInlineKeyLabel(const std::string& format, const std::string& key) {
    std::string label;
    std::size_t from = 0;
    // The search goes on in `format` behind the placeholder, not in the text built so far, so a
    // key that itself contains "%@" is not replaced again. "Press %@ to close" with "Esc" finds 6,
    // goes on from 8 and adds the tail " to close".
    for (std::size_t at = format.find("%@"); at != std::string::npos; at = format.find("%@", from)) {
        label += format.substr(from, at - from) + key;
        from = at + 2;
    }
    return label + format.substr(from);
}

std::string switcherChipLabel(const SwitcherLayout::Chip& chip) {
    // A chip with `after` comes first, whatever its range flag says: its key stands between the
    // two halves of a sentence. A range needs exactly two keys; with any other number it falls
    // through to the plain forms below.
    if (chip.after) return chip.text + (chip.keys.empty() ? std::string() : chip.keys.front()) + *chip.after;
    if (chip.range && chip.keys.size() == 2) return chip.keys[0] + "\u2013" + chip.keys[1] + " " + chip.text;
    if (chip.keys.empty()) return chip.text;
    return switcherKeyLabel(chip.keys, chip.text);
}

std::vector<AccessibleElement> switcherAccessibleElements(const SwitcherViewModel& model,
                                                                  const SwitcherPanelHits& hits) {
    using Role = AccessibleElement::Role;
    std::vector<AccessibleElement> elements;
    if (!model.state) return elements;
    const SwitcherState& state = *model.state;
    if (hits.search)
        elements.push_back({Role::searchField, L("Search windows on every display"), state.query, *hits.search});
    for (const auto& [name, frame] : hits.hints) elements.push_back({Role::label, name, {}, frame});
    for (const auto& [id, frame] : hits.tiles)
        if (const SwitcherDisplay* display = state.display(id))
            elements.push_back({Role::tile, switcherTileLabel(display->number, display->name), {}, frame});
    // The card hits carry indices into this list, and state.selection counts in it too.
    const std::vector<SwitcherItem> items = state.items();
    for (const auto& [index, frame] : hits.cards) {
        // An index beyond the items is skipped instead of being read past the end of the vector.
        if (index < 0 || index >= static_cast<int>(items.size())) continue;
        const SwitcherItem& item = items[static_cast<std::size_t>(index)];
        const SwitcherDisplay* display = state.display(item.display);
        // An item without a window stands for further windows of its display and is read as their
        // number.
        std::string name = item.window ? switcherCardLabel(*item.window)
                                       : switcherMoreLabel(item.more, display ? display->shortName : std::string());
        // Cards are the one kind of element given a selected flag here; announceSwitcherSelection
        // looks for it.
        elements.push_back({Role::button, std::move(name), {}, frame, index == state.selection});
    }
    for (const auto& [name, frame] : hits.footerKeys) elements.push_back({Role::label, name, {}, frame});
    if (hits.contentsNote) elements.push_back({Role::button, L("Turn On\u2026"), {}, *hits.contentsNote});
    for (const auto& [id, frame] : hits.targets)
        if (const SwitcherDisplay* display = state.display(id))
            elements.push_back({Role::button, display->name, {}, frame});
    return elements;
}

void announceSwitcherSelection(QWidget* window, const std::function<void(QAccessibleEvent*)>& send) {
    const auto* source = dynamic_cast<const AccessibleSource*>(window);
    // A null window, or one that is no AccessibleSource, leaves `source` null and ends the call on
    // the next line.
    QAccessibleInterface* container = source ? QAccessible::queryAccessibleInterface(window) : nullptr;
    if (!container) return;
    const std::vector<AccessibleElement> elements = source->accessibleElements();
    const auto selected = std::find_if(elements.begin(), elements.end(),
                                       [](const AccessibleElement& element) { return element.selected; });
    if (selected == elements.end()) return;
    QAccessibleInterface* card = container->child(static_cast<int>(selected - elements.begin()));
    if (!card) return;
    // Both events live on the stack, so `send` may use them during the call but must not keep the
    // pointers.
    QAccessibleEvent focus(card, QAccessible::Focus);
    QAccessibleEvent selection(card, QAccessible::Selection);
    for (QAccessibleEvent* event : {&focus, &selection}) {
        if (send)
            send(event);
        else
            QAccessible::updateAccessibility(event);
    }
}

}  // namespace veskadock
