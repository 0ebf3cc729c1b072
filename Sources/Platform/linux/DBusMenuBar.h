#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QStringList>

#include "Platform/MenuBar.h"

class QDBusMessage;

namespace platform::x11 {

class ClientWindows;

// A label without its access-key marks: "_File" is "File", "__" one underscore.
std::string withoutAccessKeys(const std::string& label);
// The key and the model's modifiers of an exported shortcut (the keys of one chord, the
// modifiers "Control", "Alt", "Shift" and "Super" first); none for anything else, a
// sequence of several chords among them.
std::optional<std::pair<std::string, ModifierFlags>> shortcutOf(const std::vector<QStringList>& chords);

// The most children of one item a layout is read with; one with more is refused.
constexpr std::size_t layoutChildLimit = 1024;

// What a GetLayout reply of an exporter gives: the visible rows below `menu` (a reply to
// a read one level deep), or the item `element` itself (none deep); `refused` for a reply
// that is not of the layout's shape or is of another item, `unavailable` for an item hidden.
MenuBar::Result<std::vector<MenuBar::Item>> layoutRows(const QDBusMessage& reply, const MenuBar::Element& menu);
MenuBar::Result<MenuBar::Item> layoutItem(const QDBusMessage& reply, const MenuBar::Element& element);

// The menus applications export on the session bus (com.canonical.dbusmenu), found
// through the properties their windows carry (_KDE_NET_WM_APPMENU_SERVICE_NAME and
// _KDE_NET_WM_APPMENU_OBJECT_PATH): read with GetLayout, filled with AboutToShow and
// chosen with the "clicked" Event. Any thread; the calls block for their time-outs.
class DBusMenuBar final : public MenuBar {
public:
    static inline const char* menuInterface = "com.canonical.dbusmenu";

    // `clients` outlives the reader.
    DBusMenuBar(QDBusConnection bus, const ClientWindows& clients);

    bool exports(std::int32_t pid) override;
    Result<Element> menuBar(std::int32_t pid, double timeout) override;
    Result<std::vector<Item>> rows(const Element& menu, double timeout) override;
    Result<Item> item(const Element& element, double timeout) override;
    Error aboutToShow(const Element& menu, double timeout) override;
    Result<std::int32_t> owner(const Element& element, double timeout) override;
    Error press(const Element& item, double timeout) override;

private:
    std::optional<QDBusMessage> call(const Element& element, const char* method, const QList<QVariant>& arguments,
                                     double timeout, Error& error);

    QDBusConnection bus_;
    const ClientWindows& clients_;
};

}  // namespace platform::x11
