#pragma once

// A Dock's bar content on the simulated desktop, in virtual time, with its panel and hover.

#include "VeskaDock/bar/DockBarContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "../docks/DockCoordinatorTestSupport.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/hover/DockIconResizing.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock::test {

using zavorovu::DockConfig;
using zavorovu::ItemKind;
using zavorovu::Point;
using zavorovu::Rect;

// Counts the events of one type an object gets.
class EventCounter final : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

// An item menu that records its openings.
class RecordingAnchor final : public DockMenuAnchor {
public:
    RecordingAnchor(std::vector<std::string>& opened, std::string entry) : opened_(opened), entry_(std::move(entry)) {}
    bool openMenu(const platform::PointerEvent& event, std::optional<Point> at) override {
        EXPECT_FALSE(at) << "at the icon, not at the press";
        EXPECT_EQ(event.type, platform::PointerEventType::leftMouseDown);
        opened_.push_back(entry_);
        return true;
    }

private:
    std::vector<std::string>& opened_;
    std::string entry_;
};

// The bars of the coordinator's entries on the simulated desktop, with the pointer where
// the test puts it and a frame of the display every sixtieth of a second.
class DockBarContentTest : public DockCoordinatorTest {
protected:
    DockBarContentTest() {
        icons.setColor("red", Qt::red);
        entryParts = [this](const std::string& key, DockPanel& panel, PanelState& state) {
            DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                     &cache,    [this] { return mouse; }};
            services.itemDrag = [this](const ItemDragRequest& request) {
                ++drags;
                return itemDrag ? itemDrag(request) : DockDirectDrag::Outcome::cancelled;
            };
            services.frameClock = &desktop.frameClock();
            if (recordMenus)
                services.itemMenuAnchor = [this](DockBarContent&, const std::string& entry) {
                    return std::make_unique<RecordingAnchor>(openedMenus, entry);
                };
            if (removable) {
                services.itemRemoval.dockFrames = [this] {
                    std::vector<Rect> frames;
                    for (const std::string& key : keys()) frames.push_back(entry(key).state->restingFrame);
                    return frames;
                };
                services.itemRemoval.leftButtonDown = [this] { return buttonDown; };
                services.itemRemoval.applicationWindows = [this] { return applicationWindows; };
                services.itemRemoval.removalLabel = [this](std::optional<Point> at) { label = at; };
                services.removalShrink = [this](const QImage& image, Point at, double size) {
                    shrinks.push_back({at, size});
                    EXPECT_FALSE(image.isNull()) << "the icon as it was shown";
                };
                services.itemRemoval.escape = [this](std::function<void()> pressed) -> std::function<void()> {
                    escape = std::move(pressed);
                    return [this] { escape = nullptr; };
                };
                services.itemRemoval.finishKeys = [this](std::function<void()> pressed) -> std::function<void()> {
                    finish = std::move(pressed);
                    return [this] { finish = nullptr; };
                };
            }
            return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
        };
    }

    void startWith(const std::function<void(DockConfig&)>& change) {
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            d.style.magnification = true;
            d.style.magnificationScale = 2;
            for (int i = 0; i < 3; ++i) {
                const std::string path = "/apps/" + std::to_string(i) + ".desktop";
                icons.setSource(path, {{}, "red"});
                d.items.emplace_back(ItemKind::app, "App " + std::to_string(i), path, zavorovu::ItemsMode::separate,
                                     uuids);
            }
            if (change) change(d);
        }}));
        settle();
    }

    // Virtual time, and the display's frames in it.
    void settle(double seconds = 2) {
        const double end = scheduler.uptime() + seconds;
        while (scheduler.uptime() + frame < end) {
            scheduler.advance(frame);
            desktop.frameClock().tickAll();
        }
        if (end > scheduler.uptime()) scheduler.advance(end - scheduler.uptime());
    }
    static constexpr double frame = 1.0 / 60;
    // Time enough for the pose to ease all the way to where it goes.
    static constexpr double easing = 0.5;

    DockCoordinator::Entry& only() { return entry(keys().front()); }
    // The entries the bar's primary clicks reach, in order.
    void recordClicks(std::vector<std::string>& clicks) {
        bar().view().activatePrimary = [&clicks](const DockRenderedItem& entry, PrimaryActivation,
                                                 platform::ModifierFlags) { clicks.push_back(entry.id); };
    }
    DockBarContent& bar() { return dynamic_cast<DockBarContent&>(*only().content); }
    DockBarHover& hover() { return dynamic_cast<DockBarHover&>(*only().hover); }

    std::vector<Rect> iconRects() {
        std::vector<Rect> rects;
        const auto frame = bar().view().presentedStripScreenFrame();
        if (!frame) return rects;
        for (const auto& cell : bar().view().strip()->model().cells())
            rects.push_back(StripCellGeometry::toScreen(*frame, cell->presentedRect));
        return rects;
    }

    // A left-button event on the bar at a screen point.
    QPointF localOf(Point at) {
        const Rect& view = bar().view().panel()->view;
        return {at.x - view.minX(), view.maxY() - at.y};
    }
    QPointF globalOf(Point at) { return bar().view().mapToGlobal(localOf(at)); }
    void send(QEvent::Type type, Point at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF local = localOf(at);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, button, held, modifiers);
        QApplication::sendEvent(&bar().view(), &event);
    }
    std::vector<zavorovu::Uuid> itemIDs() const { return itemsOf(store->config().docks.front()); }
    static std::vector<zavorovu::Uuid> itemsOf(const DockConfig& dock) {
        std::vector<zavorovu::Uuid> ids;
        for (const auto& item : dock.items) ids.push_back(item.id);
        return ids;
    }

    std::function<DockDirectDrag::Outcome(const ItemDragRequest&)> itemDrag;
    // Where removed icons vanished, and their sizes.
    std::vector<std::pair<Point, double>> shrinks;
    int drags = 0;
    // The desktop of the removal zone, when the test gives one.
    bool removable = false;
    // Items have menus, and the entries whose menus opened are listed.
    bool recordMenus = false;
    std::vector<std::string> openedMenus;
    bool buttonDown = true;
    // The application's other windows on screen.
    std::vector<Rect> applicationWindows;
    std::optional<Point> label;
    std::function<void()> escape;
    // Return or keypad Enter pressed, while a drag watches them.
    std::function<void()> finish;
    platform::sim::SimIcons icons;
    platform::InlineSerialQueue iconQueue{scheduler, "bar.icons"};
    IconCache cache{icons, scheduler, iconQueue};
    Point mouse{-1000, -1000};
};

// Without magnification, so that the icons stay where they rest under the pointer.
inline void unmagnified(DockConfig& dock) { dock.style.magnification = false; }

}  // namespace veskadock::test
