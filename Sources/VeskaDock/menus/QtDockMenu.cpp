/*
 * Turns dock menu rows into the actions of a Qt menu, descending into submenus, and can swap the
 * rows of an existing menu for new ones. Browser rows build on both: they are added before any
 * profile is known, then the profile submenu is refilled when the listing reports. The function
 * handed back keeps the listing alive, so hold it for as long as updates are wanted.
 */
#include "VeskaDock/menus/QtDockMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace veskadock {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void addDockMenuItems(QMenu& menu, const std::vector<DockMenuItem>& items) {
    for (const DockMenuItem& item : items) {
        if (item.kind == DockMenuItem::Kind::separator) {
            menu.addSeparator();
            continue;
        }
        if (item.hidden || startsWith(item.title, menuMarkers::alternate)) continue;
        const bool diamond = startsWith(item.title, menuMarkers::diamond);
        const std::string title =
            diamond ? std::string(menuMarks::diamond) + " " + item.title.substr(menuMarkers::diamond.size())
                    : item.title;
        if (item.submenu) {
            QMenu* submenu = menu.addMenu(QString::fromStdString(title));
            submenu->setEnabled(item.enabled);
            addDockMenuItems(*submenu, item.submenu->items);
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(title));
        // A row without an action is disabled even when marked enabled, since choosing it would do
        // nothing.
        action->setEnabled(item.enabled && !item.sectionHeader && item.action);
        if (item.on) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The connection keeps its own copy of the action, so the rows may be gone by the time one
        // is chosen.
        if (item.action) QObject::connect(action, &QAction::triggered, &menu, [run = item.action] { run(); });
    }
}

void fillQMenu(QMenu& menu, const DockMenu& source) {
    // A submenu made by addMenu owns its menu action, so deleting the submenu removes both.
    // Actions and submenus with another parent are taken out but not deleted.
    for (QAction* action : menu.actions()) {
        menu.removeAction(action);
        if (QMenu* submenu = action->menu(); submenu && submenu->parent() == &menu)
            submenu->deleteLater();
        else if (action->parent() == &menu)
            action->deleteLater();
    }
    addDockMenuItems(menu, source.items);
}

std::function<void()> addBrowserProfileRows(QMenu& menu, const BrowserProfileRequest& request,
                                            const BrowserProfileListing::Read& read,
                                            const applicationWindowSections::OpenBrowserWindow& open) {
    const std::vector<DockMenuItem> items = applicationWindowSections::browserProfileItems(std::nullopt, open);
    addDockMenuItems(menu, items);
    const QList<QAction*> actions = menu.actions();
    // The profile submenu is expected as the last row; the guarded pointer turns null once that
    // menu is destroyed.
    QPointer<QMenu> profiles = actions.isEmpty() ? nullptr : actions.back()->menu();
    auto listing = std::make_shared<BrowserProfileListing>(read);
    listing->refresh(request);
    // A raw pointer, because a shared one held by the listing's own observer would form a cycle.
    const std::function<void()> stop = listing->observe([listing = listing.get(), profiles, open] {
        if (!profiles) return;
        const auto rows = applicationWindowSections::browserProfileItems(listing->result(), open);
        fillQMenu(*profiles, *rows.back().submenu);
    });
    return [listing, stop] {
        stop();
        listing->cancel();
    };
}

}  // namespace veskadock
