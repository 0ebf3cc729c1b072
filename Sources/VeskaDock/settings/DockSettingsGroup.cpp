/*
 * Builds the settings rows of one Dock and keeps their controls in step with the store. showDock
 * asks DockGroupRows for the rows, rebuilds the widgets if the rows, the title or the Dock have
 * changed, and then lets refresh copy the current values in. In the other direction, each
 * control's slot edits the store directly, and the sliders report to an EditGesture first.
 * Programmatic updates must not come back as edits, so refresh blocks signals where needed or
 * relies on signals that Qt sends for user actions alone.
 */
#include "VeskaDock/settings/DockSettingsGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/settings/EditGesture.h"
#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/settings/SettingsCaption.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using Control = DockGroupRows::Control;

namespace {

// The order ties three things together: the labels in makeControl, the buttons in edges_ and the
// comparison in refresh. A Dock on an edge not listed here leaves all the buttons unchecked.
constexpr std::array edgeChoices{zavorovu::Edge::left, zavorovu::Edge::bottom, zavorovu::Edge::right};
// The position is the index in the combo box, so the labels added in makeControl must keep this
// order.
constexpr std::array glassChoices{zavorovu::DockGlassEffect::system, zavorovu::DockGlassEffect::clear,
                                  zavorovu::DockGlassEffect::frosted};
// The magnification slider counts hundredths.
constexpr int magnificationSteps = 100;

// "Small", the slider, "Large".
QWidget* sliderBetween(QSlider* slider, int width, QWidget* after = nullptr) {
    // The layout makes the slider and the optional trailing widget children of the holder, which
    // then goes into the row as a single control.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    slider->setFixedWidth(width);
    layout->addWidget(settingsCaption(L("Small")));
    layout->addWidget(slider);
    layout->addWidget(settingsCaption(L("Large")));
    if (after) {
        layout->addSpacing(6);
        layout->addWidget(after);
    }
    return holder;
}

QCheckBox* switchBox(const std::string& label) {
    // The box has no text of its own, because the row shows the title; the accessible name gives
    // it to screen readers.
    auto* box = new QCheckBox;
    box->setAccessibleName(QString::fromStdString(label));
    return box;
}

}  // namespace

// The parameter has been moved from by the time the gestures are made, so they read the member.
// environment_ must therefore be declared before them.
DockSettingsGroup::DockSettingsGroup(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      sizeGesture_(std::make_unique<EditGesture>(environment_.store, environment_.scheduler)),
      magnificationGesture_(std::make_unique<EditGesture>(environment_.store, environment_.scheduler)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("dockSettingsGroup"));
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Defined here, where EditGesture is a complete type, as unique_ptr needs one to delete it.
DockSettingsGroup::~DockSettingsGroup() = default;

// Null for a row that is not shown. For the edge and both sliders this is the holder around the
// controls, not the button or slider itself.
QWidget* DockSettingsGroup::control(Control control) const {
    const auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : found->second;
}

void DockSettingsGroup::showDock(const zavorovu::DockConfig& dock, const std::optional<std::string>& title,
                                 std::size_t screenCount) {
    // The inputs refer to the Dock and the configuration without copying them and are used within
    // this call. Without a permission service the permission counts as not granted.
    const DockGroupRows::Inputs inputs{dock, environment_.store.config(),
                                       environment_.permissions ? environment_.permissions->accessibility() : false,
                                       screenCount, environment_.permissionName};
    std::vector<DockGroupRows::Row> rows = DockGroupRows::rows(inputs);
    // If the rows are the same, the widgets stay, which keeps the focus and a slider drag alive
    // while the store changes. A different Dock needs new widgets even with equal rows, because
    // the slots hold the Dock's id.
    if (!group_ || rows != rows_ || title != title_ || dock.id != dockID_) {
        rows_ = std::move(rows);
        title_ = title;
        // The id must be set before rebuild, since makeControl copies it into the slots.
        dockID_ = dock.id;
        rebuild(dock);
    }
    refresh(dock);
}

void DockSettingsGroup::rebuild(const zavorovu::DockConfig& dock) {
    // A gesture on the control that goes ends with it.
    sizeGesture_ = std::make_unique<EditGesture>(environment_.store, environment_.scheduler);
    magnificationGesture_ = std::make_unique<EditGesture>(environment_.store, environment_.scheduler);
    // All pointers to the old controls are dropped before the group that owns them is deleted.
    // makeControl fills in just those whose rows exist, so the rest stay null and refresh passes
    // over them.
    controls_.clear();
    edges_.clear();
    scope_ = nullptr;
    size_ = magnification_ = nullptr;
    glass_ = nullptr;
    magnify_ = nullptr;
    delete group_;
    group_ = new SettingsGroup(title_);
    for (const DockGroupRows::Row& row : rows_) {
        QWidget* made = makeControl(row.control);
        controls_[row.control] = made;
        group_->addRow(new SettingsRow(row.title, row.subtitle, row.divider, made));
    }
    layout_->addWidget(group_);
    (void)dock;
}

QWidget* DockSettingsGroup::makeControl(Control control) {
    DockStore& store = environment_.store;
    // The slots run long after this call, so they keep a copy of the id rather than a reference to
    // a Dock. The store is held by reference and must outlive the controls.
    const zavorovu::Uuid dock = dockID_;
    switch (control) {
        case Control::scope: {
            scope_ = new QComboBox;
            const bool one = DockGroupRows::speaksOfOneDock(store.config());
            scope_->addItem(QString::fromStdString(one ? L("Only from this display") : L("Only from its own display")));
            scope_->addItem(QString::fromStdString(L("From all displays")));
            // Sent when the user picks an entry, not when refresh sets the index. The Dock and its
            // item are looked up at that moment, because either may have gone since the row was
            // built.
            connect(scope_, &QComboBox::activated, this, [&store, dock](int index) {
                const zavorovu::DockConfig* found = nullptr;
                for (const zavorovu::DockConfig& candidate : store.config().docks)
                    if (candidate.id == dock) found = &candidate;
                const zavorovu::DockItem* item = found ? DockGroupRows::openApps(*found) : nullptr;
                if (!item) return;
                store.editItem(dock, item->id, [index](zavorovu::DockItem& changed) {
                    // The text matches what scopeOn reads: the first entry stores "true" and the
                    // second "false", so an explicit choice of all displays is written too.
                    changed.options.insert_or_assign(std::string(zavorovu::DockItem::displayOnlyOption),
                                                     index == 0 ? "true" : "false");
                });
            });
            return scope_;
        }
        case Control::edge: {
            auto* holder = new QWidget;
            auto* layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            const std::array labels{L("Left"), L("Bottom"), L("Right")};
            for (std::size_t index = 0; index < edgeChoices.size(); ++index) {
                auto* button = new QPushButton(QString::fromStdString(labels[index]));
                button->setCheckable(true);
                layout->addWidget(button);
                edges_.push_back(button);
                // The edge is captured by value for each button, as the loop index is gone when
                // the click comes.
                connect(button, &QPushButton::clicked, this, [&store, dock, edge = edgeChoices[index]] {
                    store.editDockSettings(dock,
                                           [edge](zavorovu::DockConfig& changed) { changed.placement.edge = edge; });
                });
            }
            return holder;
        }
        case Control::size: {
            size_ = new QSlider(Qt::Horizontal);
            size_->setRange(int(zavorovu::DockStyle::iconSizeMinimum), int(zavorovu::DockStyle::iconSizeMaximum));
            size_->setAccessibleName(QString::fromStdString(L("Dock size")));
            // The press and the release mark the two ends of one drag for the gesture. The slots
            // reach it through the member, so they use the one made by the latest rebuild.
            connect(size_, &QSlider::sliderPressed, this, [this] { sizeGesture_->press(); });
            connect(size_, &QSlider::sliderReleased, this, [this] { sizeGesture_->release(); });
            connect(size_, &QSlider::valueChanged, this, [this, &store, dock](int value) {
                // A change while the handle is not held, as from the keyboard or the wheel, has no
                // press or release around it. The gesture hears of it through key() instead,
                // before the edit reaches the store.
                if (!size_->isSliderDown()) sizeGesture_->key();
                const double stored = DockGroupRows::storedIconSize(value);
                store.editDockSettings(dock,
                                       [stored](zavorovu::DockConfig& changed) { changed.style.iconSize = stored; });
            });
            return sliderBetween(size_, 180);
        }
        case Control::glass: {
            glass_ = new QComboBox;
            for (const char* label : {"Follow System", "Clear", "Frosted"})
                glass_->addItem(QString::fromStdString(L(label)));
            connect(glass_, &QComboBox::activated, this, [&store, dock](int index) {
                // Choosing the first entry yields an empty optional, so the edit clears the Dock's
                // own setting.
                const auto stored = DockGroupRows::storedGlass(glassChoices[std::size_t(index)]);
                store.editDockSettings(dock,
                                       [stored](zavorovu::DockConfig& changed) { changed.style.glassEffect = stored; });
            });
            return glass_;
        }
        case Control::magnification: {
            magnification_ = new QSlider(Qt::Horizontal);
            // Hundredths, as a QSlider holds whole numbers: the scale runs from 1.10 to 2.50.
            magnification_->setRange(110, 250);
            magnification_->setAccessibleName(QString::fromStdString(L("Dock magnification size")));
            magnify_ = switchBox(L("Magnification"));
            connect(magnification_, &QSlider::sliderPressed, this, [this] { magnificationGesture_->press(); });
            connect(magnification_, &QSlider::sliderReleased, this, [this] { magnificationGesture_->release(); });
            connect(magnification_, &QSlider::valueChanged, this, [this, &store, dock](int value) {
                if (!magnification_->isSliderDown()) magnificationGesture_->key();
                // The stored value is coarser than the slider: dragging to 137 stores 1.35. The
                // handle stays at 137 while it is held, since refresh leaves a pressed slider
                // alone.
                const double stored = DockGroupRows::storedMagnification(double(value) / magnificationSteps);
                store.editDockSettings(
                    dock, [stored](zavorovu::DockConfig& changed) { changed.style.magnificationScale = stored; });
            });
            // The switch and the scale are separate settings, so turning magnification off keeps
            // the chosen scale for later.
            connect(magnify_, &QCheckBox::clicked, this, [&store, dock](bool on) {
                store.editDockSettings(dock, [on](zavorovu::DockConfig& changed) { changed.style.magnification = on; });
            });
            return sliderBetween(magnification_, 130, magnify_);
        }
        case Control::indicators: {
            QCheckBox* box = switchBox(L("Show indicators for open apps"));
            connect(box, &QCheckBox::clicked, this, [&store](bool on) { store.setRunningIndicators(on); });
            return box;
        }
        case Control::trashFull: {
            QCheckBox* box = switchBox(L("Show when Trash is full"));
            connect(box, &QCheckBox::clicked, this, [&store](bool on) { store.setShowTrashFullIcon(on); });
            return box;
        }
        case Control::autoHide: {
            QCheckBox* box = switchBox(L("Automatically hide and show the Dock"));
            connect(box, &QCheckBox::clicked, this, [&store, dock](bool on) {
                store.editDockSettings(dock, [on](zavorovu::DockConfig& changed) {
                    // Goes through the Dock's display mode, whereas refresh reads the state of the
                    // box from behavior.autoHide.
                    changed.setDisplayMode(on ? zavorovu::DockDisplayMode::automatic
                                              : zavorovu::DockDisplayMode::persistent);
                });
            });
            return box;
        }
        case Control::hideFullscreen: {
            QCheckBox* box = switchBox(L("Hide the Dock in full screen"));
            connect(box, &QCheckBox::clicked, this, [&store, dock](bool on) {
                store.editDockSettings(dock,
                                       [on](zavorovu::DockConfig& changed) { changed.behavior.hideFullscreen = on; });
            });
            return box;
        }
        case Control::peek: {
            QCheckBox* box = switchBox(L("Show it when the pointer arrives"));
            connect(box, &QCheckBox::clicked, this, [&store](bool on) { store.setPeekOnDisplayEntry(on); });
            return box;
        }
        case Control::permission: {
            auto* button = new QPushButton(QString::fromStdString(L("Allow…")));
            // The service pointer is copied into the slot and may be null, in which case a click
            // does nothing.
            connect(button, &QPushButton::clicked, this, [permissions = environment_.permissions] {
                if (permissions) permissions->enableAccessibility();
            });
            return button;
        }
    }
    return nullptr;
}

// Copies stored values into whichever controls exist. It runs after each showDock, including one
// caused by an edit from these same controls.
void DockSettingsGroup::refresh(const zavorovu::DockConfig& dock) {
    const auto& preferences = environment_.store.config().preferences;
    if (scope_) {
        const QSignalBlocker blocker(scope_);
        const zavorovu::DockItem* item = DockGroupRows::openApps(dock);
        scope_->setCurrentIndex(item && DockGroupRows::scopeOn(*item) ? 0 : 1);
    }
    for (std::size_t index = 0; index < edges_.size(); ++index)
        edges_[index]->setChecked(dock.placement.edge == edgeChoices[index]);
    // Moving a slider that the user holds would pull the handle away from the pointer, so it is
    // left alone until a refresh after the release. Otherwise the blocker is essential: setValue
    // sends valueChanged, whose slot would write to the store again.
    if (size_ && !size_->isSliderDown()) {
        const QSignalBlocker blocker(size_);
        size_->setValue(int(std::lround(dock.style.iconSize)));
    }
    if (glass_) {
        const QSignalBlocker blocker(glass_);
        const auto shown = DockGroupRows::shownGlass(dock.style.glassEffect);
        // A Dock without a glass setting shows as the system choice, index 0.
        glass_->setCurrentIndex(int(std::find(glassChoices.begin(), glassChoices.end(), shown) - glassChoices.begin()));
    }
    if (magnification_) {
        if (!magnification_->isSliderDown()) {
            const QSignalBlocker blocker(magnification_);
            magnification_->setValue(int(std::lround(dock.style.magnificationScale * magnificationSteps)));
        }
        // Enabled or disabled even during a drag, unlike the value. magnify_ needs no check of its
        // own, because both pointers are set in the same case and cleared together.
        magnification_->setEnabled(dock.style.magnification);
        magnify_->setChecked(dock.style.magnification);
    }
    // Setting a box from code sends no clicked signal, so no blocker is needed. A row that is not
    // shown gives a null control, which the cast passes on, and the value is skipped.
    const auto check = [this](Control control, bool on) {
        if (auto* box = qobject_cast<QCheckBox*>(this->control(control))) box->setChecked(on);
    };
    check(Control::indicators, DockGroupRows::indicatorsOn(preferences));
    check(Control::trashFull, DockGroupRows::trashFullOn(preferences));
    check(Control::autoHide, dock.behavior.autoHide);
    check(Control::hideFullscreen, dock.behavior.hideFullscreen);
    check(Control::peek, DockGroupRows::peekOn(preferences));
}

}  // namespace veskadock
