/*
 * Builds the pane's column of blocks from the store's config and the connected displays, and turns
 * clicks into store changes. The constructor makes the long-lived parts once (layout, map box,
 * Dock settings group) and then calls refresh(), which throws away the other blocks and builds
 * them again in order. What to show is decided by DocksPaneRules; the code here lays it out and
 * wires the buttons. None of the user's actions calls refresh() itself, so the blocks show a
 * change at the next call of it. Click handlers keep ids or copies, because a handler runs long
 * after the refresh that made it.
 */
#include "VeskaDock/settings/DocksPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/settings/DisplayArrangement.h"
#include "VeskaDock/settings/DockSettingsGroup.h"
#include "VeskaDock/settings/DocksPaneRules.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

constexpr int mapHeight = 176;

// The rounded plate under the map.
class MapBox final : public QWidget {
protected:
    // The tint is 5% of the text colour and is read from the palette at each paint, so it follows
    // a change of palette.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.05f);
        painter.fillPath(shape, colour);
    }
};

// The returned label has no parent until a layout takes it in. It wraps by default; the
// constructor turns that off for the one line over the map. The text is dimmed through the label's
// own palette, to 60% of its normal colour.
QLabel* hint(const std::string& text, double points) {
    auto* label = new QLabel(QString::fromStdString(text));
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

// map_ is left out of the initialiser list and made in the body, so nothing may use it before
// that. environment_ and wallpapers_ are references and must outlive the pane.
DocksPane::DocksPane(const SettingsEnvironment& environment, WallpaperCache& wallpapers, Selected selected,
                     Select select, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      wallpapers_(wallpapers),
      selected_(std::move(selected)),
      select_(std::move(select)),
      layout_(new QVBoxLayout(this)),
      group_(new DockSettingsGroup(
          {environment.store, environment.scheduler, environment.permissions, environment.permissionName})),
      mapBox_(new MapBox) {
    setObjectName(QStringLiteral("docksPane"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(14);
    // The pane owns both widgets directly, since clearBlocks() takes them out of the layout at
    // each refresh and they must live on until they are added again.
    group_->setParent(this);
    mapBox_->setParent(this);
    auto* mapLayout = new QVBoxLayout(mapBox_);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    // The running samples are asked for once, here, and an unset function gives an empty list.
    // Later refreshes change the map's inputs but not these pictures.
    map_ = new DisplayArrangement(wallpapers_, environment_.itemPicture,
                                  environment_.runningSamples ? environment_.runningSamples() : std::vector<QImage>{},
                                  mapHeight);
    // The hint stands in the map's top trailing corner, above the tiles rather than over
    // them, so that it never hides a display's name.
    mapHint_ = hint(L("Click a display to change its Dock"), 11);
    mapHint_->setObjectName(QStringLiteral("mapHint"));
    mapHint_->setWordWrap(false);
    mapHint_->setContentsMargins(10, 8, 10, 0);
    mapLayout->addWidget(mapHint_, 0, Qt::AlignRight);
    mapLayout->addWidget(map_);
    // Must come last: refresh() uses map_, mapHint_ and group_ without checking them.
    refresh();
}

std::optional<DisplayInfo> DocksPane::current() const {
    // An unset selected_ counts as no selection, because calling an empty std::function would
    // throw.
    return DocksPaneRules::current(environment_.store.config(), environment_.displays.displays(),
                                   selected_ ? selected_() : std::nullopt);
}

// Empties the layout in two steps. Deleting a layout item frees the item but not its widget, so
// mapBox_ and group_ survive; the widgets recorded in blocks_ are then deleted one by one. A block
// already destroyed elsewhere reads as null through its QPointer, and deleting null does nothing.
void DocksPane::clearBlocks() {
    while (QLayoutItem* item = layout_->takeAt(0)) delete item;
    for (const QPointer<QWidget>& block : blocks_) delete block.data();
    blocks_.clear();
}

void DocksPane::refresh() {
    // A reference into the store, while the displays are a snapshot used for the whole rebuild.
    const zavorovu::AppConfig& config = environment_.store.config();
    const std::vector<DisplayInfo> displays = environment_.displays.displays();
    const std::optional<DisplayInfo> shown = current();
    const bool selects = DocksPaneRules::mapSelects(config, displays.size());
    clearBlocks();
    // Puts a block in the layout and marks it for deletion at the next refresh. Widgets that must
    // survive, mapBox_ and group_, are added to the layout directly and must never go through
    // here.
    const auto keep = [this](QWidget* block) {
        blocks_.emplace_back(block);
        layout_->addWidget(block);
        return block;
    };

    // 1. One list for every display, or one each.
    if (displays.size() >= 2) {
        auto* picker = new QWidget;
        auto* segments = new QHBoxLayout(picker);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(0);
        const std::array modes{zavorovu::ItemsMode::shared, zavorovu::ItemsMode::separate};
        const std::array labels{L("Same on every display"), L("Different per display")};
        // modes and labels are read by the same index, so they must stay in the same order: index
        // 0 is shared in both, and in the object name.
        for (std::size_t index = 0; index < modes.size(); ++index) {
            auto* button = new QPushButton(QString::fromStdString(labels[index]));
            button->setObjectName(index == 0 ? QStringLiteral("sharedMode") : QStringLiteral("separateMode"));
            button->setCheckable(true);
            button->setChecked(config.itemsMode == modes[index]);
            connect(button, &QPushButton::clicked, this, [this, mode = modes[index]] { chooseItemsMode(mode); });
            segments->addWidget(button);
        }
        auto* group = new SettingsGroup(std::nullopt);
        group->addRow(new SettingsRow(L("Docks"),
                                      config.itemsMode == zavorovu::ItemsMode::shared
                                          ? L("Same apps and settings everywhere. Change one Dock, and every display "
                                              "follows.")
                                          : L("Each display keeps its own apps and settings."),
                                      false, picker));
        keep(group);
    }

    // 2. The map.
    DisplayArrangement::Inputs inputs;
    inputs.displays = displays;
    // Both functions hold the store and not the config or a Dock, so each call looks at the config
    // as it is then.
    inputs.dockFor = [&store = environment_.store](const DisplayInfo& display) {
        return DocksPaneRules::displayDock(store.config(), display);
    };
    inputs.hidden = [&store = environment_.store](const zavorovu::DockConfig& dock) {
        return !store.displayAllowed(dock);
    };
    // Without this the map gets no selected display and no click handler. Two displays in shared
    // mode, for instance, show a map that can't be clicked, and the hint is hidden by the same
    // flag.
    if (selects && shown) {
        inputs.selected = shown->id;
        inputs.select = [this](const DisplayInfo& display) {
            if (select_) select_(display.id);
        };
    }
    map_->setInputs(std::move(inputs));
    mapHint_->setVisible(selects);
    layout_->addWidget(mapBox_);

    // 2b. The Focus filter in force, which decides over the Docks it names.
    if (const auto& focus = environment_.store.focusSelection()) {
        auto* group = new SettingsGroup(std::nullopt);
        group->setObjectName(QStringLiteral("focusFilter"));
        group->addRow(new SettingsRow(L("专注模式 Dock"), DocksPaneRules::focusSummary(*focus), false, nullptr));
        keep(group);
    }

    // 3. The Dock of the display shown, or a way to give it one.
    group_->setVisible(false);
    if (shown) {
        if (const zavorovu::DockConfig* dock = DocksPaneRules::displayDock(config, *shown)) {
            group_->showDock(*dock, DocksPaneRules::groupTitle(config, displays.size(), *shown), displays.size());
            // group_ remains a child of the pane while it is out of the layout, so it is hidden
            // first and shown again only when there is a Dock to fill it.
            group_->setVisible(true);
            // Added before group_, so the row that brings the Dock back stands above its settings.
            if (!environment_.store.displayAllowed(*dock)) keep(hiddenDockRow(*dock));
            layout_->addWidget(group_);
        } else {
            auto* add = new QPushButton(QString::fromStdString(L("Add a Dock")));
            add->setObjectName(QStringLiteral("addDock"));
            // The display is copied into the handler because shown ends with this call.
            connect(add, &QPushButton::clicked, this, [this, display = *shown] { addDock(display); });
            auto* group = new SettingsGroup(std::nullopt);
            group->addRow(new SettingsRow(LF("No Dock on %@", shown->name), std::nullopt, false, add));
            keep(group);
        }
    }

    // 4. Docks of displays that are not connected.
    const std::vector<zavorovu::DockConfig> away = DocksPaneRules::disconnected(config, displays);
    if (!away.empty()) {
        auto* group = new SettingsGroup(L("Not connected"));
        for (std::size_t index = 0; index < away.size(); ++index) {
            auto* forget = new QPushButton(QString::fromStdString(L("Forget")));
            // Reading front() relies on disconnected() having kept only Docks for which
            // singleDisplayID gives an id.
            connect(forget, &QPushButton::clicked, this,
                    [&store = environment_.store, display = away[index].displayIDs.front()] {
                        store.forgetDisplay(display);
                    });
            // The flag is true for every row but the last: three Docks give true, true, false.
            group->addRow(new SettingsRow(away[index].name, L("Its Dock comes back when you connect it again."),
                                          index + 1 < away.size(), forget));
        }
        keep(group);
    }

    // 5. The footer.
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(
        hint(L("Drag apps onto a Dock to keep them. Drag an icon to move it, or off the Dock to remove it."), 12), 1);
    // A true answer also means that shown has a value and that its display has a Dock, which the
    // handler's capture below dereferences without a check.
    if (DocksPaneRules::offersApplyToAll(config, shown)) {
        auto* apply = new QPushButton(QString::fromStdString(L("Apply to All Displays")));
        apply->setObjectName(QStringLiteral("applyToAll"));
        apply->setFlat(true);
        apply->setCursor(Qt::PointingHandCursor);
        apply->setToolTip(QString::fromStdString(L("Use this Dock's position, size and hiding on every display")));
        // Keeps the id and looks the Dock up again at the click. If that Dock is gone by then,
        // nothing happens.
        connect(apply, &QPushButton::clicked, this, [this, id = DocksPaneRules::displayDock(config, *shown)->id] {
            for (const zavorovu::DockConfig& dock : environment_.store.config().docks)
                if (dock.id == id) return applyToAll(dock);
        });
        row->addWidget(apply);
    }
    keep(footer);
    layout_->addStretch(0);
    // The first emission comes from the constructor, before a caller can have connected to it, so
    // the owner must take the initial height by itself.
    emit contentChanged();
}

// The caller must hand the returned group to keep(), which gives it a place and an end.
QWidget* DocksPane::hiddenDockRow(const zavorovu::DockConfig& dock) {
    auto* show = new QPushButton(QString::fromStdString(L("显示这个 Dock")));
    show->setObjectName(QStringLiteral("showDock"));
    connect(show, &QPushButton::clicked, this, [this, id = dock.id] { showDock(id); });
    auto* group = new SettingsGroup(std::nullopt);
    group->addRow(new SettingsRow(L(texts::dockHidden), L("这个 Dock 现在不在屏幕上。"), false, show));
    return group;
}

void DocksPane::showDock(const zavorovu::Uuid& dockID) {
    // A request of the settings window: it decides for this Dock over a Focus filter.
    environment_.store.revealDock(dockID, true);
}

void DocksPane::chooseItemsMode(zavorovu::ItemsMode mode) {
    DockStore& store = environment_.store;
    // Choosing the mode already in force leaves the store untouched, so it adds no undo step.
    if (store.config().itemsMode == mode) return;
    const std::optional<DisplayInfo> shown = current();
    const zavorovu::DockConfig* dock = shown ? DocksPaneRules::displayDock(store.config(), *shown) : nullptr;
    if (mode == zavorovu::ItemsMode::shared && dock) {
        // The mode and the look of the Dock shown everywhere: one step to undo.
        const zavorovu::DockConfig source = *dock;
        // Works from a copy, since dock points into the very config that is being changed.
        store.mutate([&source](zavorovu::AppConfig& config) { DocksPaneRules::shareFrom(config, source); }, source.id);
        return;
    }
    // Reached when going to separate, or to shared with no Dock to copy from; then only the mode
    // is set and no look is spread.
    store.setItemsMode(mode, dock ? std::optional(dock->id) : std::nullopt);
}

// Does nothing when no planner is set or when the planner returns no Dock.
void DocksPane::addDock(const DisplayInfo& display) {
    if (!environment_.planDock) return;
    std::optional<zavorovu::DockConfig> planned = environment_.planDock(display);
    if (!planned) return;
    DockStore& store = environment_.store;
    zavorovu::DockConfig made = DocksPaneRules::newDock(std::move(*planned), store.config().itemsMode, store.uuids());
    // The display is no longer left to the system Dock, in the same step as the new Dock:
    // a Dock that cannot be made leaves the preference as it was.
    store.createDock(std::move(made), [id = display.id](zavorovu::AppConfig& config) {
        // Erased only if it names this display; a preference for another display stays.
        if (zavorovu::AppPreferences::macOSDockDisplay(config.preferences) == id)
            config.preferences.erase(std::string(zavorovu::PreferenceKeys::macOSDockDisplay));
    });
}

void DocksPane::applyToAll(const zavorovu::DockConfig& source) {
    // Leaves the items mode alone, unlike shareFrom(), which chooseItemsMode() uses.
    environment_.store.mutate([&source](zavorovu::AppConfig& config) { DocksPaneRules::applyToAll(config, source); });
}

}  // namespace veskadock
