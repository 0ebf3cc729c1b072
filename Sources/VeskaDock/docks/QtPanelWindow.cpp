#include "VeskaDock/docks/QtPanelWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "Platform/Modifiers.h"
#include "Platform/QtCoordinates.h"
#include "Platform/WindowLevels.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {

using zavorovu::Rect;
namespace geo = panelGeometry;

namespace {

// Every desktop, in _NET_WM_DESKTOP.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// The local files a drag carries, as the bytes of their paths; none while a drag that
// lists addresses has not handed them over yet: a source refuses a request stamped
// before it owned the drag.
std::optional<std::vector<std::string>> draggedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    // A Dock item dragged in the application lists its own address: no files to take.
    // The bars' edit-item type (DockBarRules::editItemDropType), which this folder cannot name.
    if (data->hasFormat(QStringLiteral("application/x-veskadock-edit-item"))) return files;
    const QByteArray list = data->data(QStringLiteral("text/uri-list"));
    const auto addresses =
        zavorovu::uriListEntries(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
    if (addresses.empty()) return std::nullopt;
    for (const std::string_view address : addresses) {
        if (files.size() == PanelWindow::DragEvent::maximumFiles) break;
        if (auto path = zavorovu::localFilePath(address)) files.push_back(std::move(*path));
    }
    return files;
}

}  // namespace

// The pointer events of an Alt-click the panel took through the root: the grab reports
// the press, the moves and the release on the root window, where Qt has no window to give
// them to. They are handed to the panel's window as if it had been pressed, so the panel
// sees the whole click or drag, also where the pointer leaves it, as with any press.
class QtPanelWindow::OptionClicks final : public QAbstractNativeEventFilter {
public:
    OptionClicks(QtPanelWindow& owner, xcb_window_t root) : owner_(owner), root_(root) {}

    bool pressing() const { return pressing_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* generic = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t kind = generic->response_type & 0x7f;
        if (kind != XCB_BUTTON_PRESS && kind != XCB_BUTTON_RELEASE && kind != XCB_MOTION_NOTIFY) return false;
        // The three share one layout.
        auto* event = reinterpret_cast<xcb_button_press_event_t*>(generic);
        QWindow* window = owner_.widget()->windowHandle();
        if (event->event != root_ || !window) return false;
        const double ratio = window->devicePixelRatio();
        const QRect frame = window->geometry();
        const QPoint origin(static_cast<int>(std::lround(frame.x() * ratio)),
                            static_cast<int>(std::lround(frame.y() * ratio)));
        const QRect pixels(origin, QSize(static_cast<int>(std::lround(frame.width() * ratio)),
                                         static_cast<int>(std::lround(frame.height() * ratio))));
        const QPoint at(event->root_x, event->root_y);
        if (!pressing_) {
            if (kind != XCB_BUTTON_PRESS || !pixels.contains(at)) return false;
            pressing_ = true;
        }
        event->event = static_cast<xcb_window_t>(owner_.widget()->winId());
        event->child = XCB_WINDOW_NONE;
        event->event_x = static_cast<std::int16_t>(at.x() - origin.x());
        event->event_y = static_cast<std::int16_t>(at.y() - origin.y());
        event->same_screen = 1;
        if (kind == XCB_BUTTON_RELEASE && event->detail >= 1 && event->detail <= 5) {
            constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                              XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
            const auto released = static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (event->detail - 1));
            if ((event->state & buttons & ~released) == 0) {
                pressing_ = false;
                // Let go outside: the pointer left without a leave while the grab held it.
                if (!pixels.contains(at)) owner_.scheduleOptionClicksRelease();
            }
        }
        return false;
    }

private:
    QtPanelWindow& owner_;
    xcb_window_t root_;
    bool pressing_ = false;
};

// The top-level widget; it tells its owner of moves. Pointer events are routed where
// they enter the window, before any widget of it sees them (each event once), and go on
// to the widgets unless the owner consumes them.
class QtPanelWidget final : public QWidget {
public:
    explicit QtPanelWidget(QtPanelWindow& owner) : owner_(owner) {}

protected:
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        owner_.windowMoved();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        return (watched == windowHandle() && owner_.filter(watched, event)) || QWidget::eventFilter(watched, event);
    }

private:
    QtPanelWindow& owner_;
};

// What the panel says to the X server, on Qt's own connection so that it reaches the
// server in order with Qt's requests for the same window (the states before the map).
class QtPanelWindow::X11 {
public:
    explicit X11(xcb_connection_t* connection) : connection_(connection) {
        const char* names[] = {"_NET_WM_STATE",
                               "_NET_WM_STATE_STICKY",
                               "_NET_WM_STATE_SKIP_TASKBAR",
                               "_NET_WM_STATE_SKIP_PAGER",
                               "_NET_WM_STATE_ABOVE",
                               "_NET_WM_STATE_BELOW",
                               "_NET_WM_DESKTOP",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_DOCK"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t index = 0; index < std::size(names); ++index)
            cookies[index] =
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(names[index])), names[index]);
        xcb_atom_t* atoms[] = {&state, &sticky, &skipTaskbar, &skipPager, &above, &below, &desktop, &type, &dock};
        for (std::size_t index = 0; index < std::size(names); ++index) {
            auto* reply = xcb_intern_atom_reply(connection_, cookies[index], nullptr);
            *atoms[index] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
    }

    // The states of an unmapped window, which the window manager reads when it maps it.
    void writeStates(xcb_window_t window, const std::vector<xcb_atom_t>& states) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    }
    // A dock window: no frame, no focus, above normal windows; the window manager reads
    // the type when it maps the window.
    void writeDockType(xcb_window_t window) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
    }
    void writeDesktop(xcb_window_t window, std::optional<std::uint32_t> value) {
        if (value)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &*value);
        else
            xcb_delete_property(connection_, window, desktop);
    }
    // Asks the window manager to change the state of a mapped window.
    void sendState(xcb_window_t window, bool add, xcb_atom_t which) {
        send(window, state, {add ? 1u : 0u, which, 0, 1, 0});
    }
    void sendDesktop(xcb_window_t window, std::uint32_t value) { send(window, desktop, {value, 1, 0, 0, 0}); }

    // Input only inside `rectangles` (window pixels); nothing: the whole window.
    void setInputShape(xcb_window_t window, const std::optional<std::vector<xcb_rectangle_t>>& rectangles) {
        if (!rectangles) {
            xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
        } else {
            xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window,
                                 0, 0, static_cast<std::uint32_t>(rectangles->size()), rectangles->data());
        }
    }

    // Alt with the left button: window managers bind it on their frames to move a window,
    // and the outermost passive grab is the one that takes a press, so the frame's comes
    // before any the panel makes. One on the root comes before the frame's. A panel holds
    // it only while the pointer is over it: elsewhere Alt-drag stays the window manager's.
    // Caps Lock and Num Lock (Mod2 in every XKB keymap) are grabbed with it, as the window
    // manager does. The server keeps one such grab per connection, and panels overlap (a
    // child over its parent), so the grab goes only when the last panel lets it go. False
    // when another client holds the grab on the root: the window manager, or someone for
    // a moment; the panel asks again at the pointer's next move.
    bool holdOptionClicks(bool hold) {
        static std::map<xcb_connection_t*, int> holders;
        int& count = holders[connection_];
        if (!hold) {
            if (count > 0 && --count == 0) {
                for (const std::uint16_t modifiers : optionClickModifiers)
                    xcb_ungrab_button(connection_, XCB_BUTTON_INDEX_1, root_, modifiers);
                flush();
            }
            return true;
        }
        if (count > 0) return ++count, true;
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t modifiers : optionClickModifiers)
            cookies.push_back(xcb_grab_button_checked(
                connection_, 0, root_,
                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_BUTTON_INDEX_1,
                modifiers));
        bool held = true;
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                held = false;
                std::free(error);
            }
        if (!held) {
            // Ungrabbing what another client holds leaves it alone.
            for (const std::uint16_t modifiers : optionClickModifiers)
                xcb_ungrab_button(connection_, XCB_BUTTON_INDEX_1, root_, modifiers);
            flush();
            return false;
        }
        count = 1;
        return true;
    }

private:
    static constexpr std::uint16_t optionClickModifiers[] = {
        XCB_MOD_MASK_1, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK, XCB_MOD_MASK_1 | XCB_MOD_MASK_2,
        XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

public:
    xcb_window_t root() const { return root_; }

    void flush() { xcb_flush(connection_); }

    xcb_atom_t state = XCB_ATOM_NONE, sticky = XCB_ATOM_NONE, skipTaskbar = XCB_ATOM_NONE, skipPager = XCB_ATOM_NONE,
               above = XCB_ATOM_NONE, below = XCB_ATOM_NONE, desktop = XCB_ATOM_NONE, type = XCB_ATOM_NONE,
               dock = XCB_ATOM_NONE;

private:
    void send(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        for (std::size_t index = 0; index < data.size(); ++index) event.data.data32[index] = data[index];
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

QtPanelWindow::QtPanelWindow(platform::Displays& displays, Options options)
    : displays_(displays), options_(std::move(options)), widget_(std::make_unique<QtPanelWidget>(*this)) {
    widget_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::NoDropShadowWindowHint);
    widget_->setAttribute(Qt::WA_TranslucentBackground);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    widget_->setFocusPolicy(Qt::NoFocus);
    widget_->setMouseTracking(true);
    widget_->setWindowTitle(options_.title);
    auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 && x11->connection()) x11_ = std::make_unique<X11>(x11->connection());
    widget_->winId();
    if (auto* handle = widget_->windowHandle()) {
        handle->installEventFilter(widget_.get());
        if (x11_) {
            QObject::connect(
                handle, &QWindow::xChanged, widget_.get(), [this] { keepWindowAtFrame(); }, Qt::QueuedConnection);
            QObject::connect(
                handle, &QWindow::yChanged, widget_.get(), [this] { keepWindowAtFrame(); }, Qt::QueuedConnection);
        }
    }
    // A display that goes away takes the window's screen with it, with no move; a shift
    // of the layout in Qt's coordinates moves the window off its frame.
    screensChanged_ = displays_.addScreenParametersObserver([this] {
        if (framed_ && !closed_ && widget_->geometry() != qtRect(frame_)) {
            widget_->setGeometry(qtRect(frame_));
            updateInputShape();
        }
        updateScreen();
    });
}

QtPanelWindow::~QtPanelWindow() {
    releaseOptionClicks();
    setContent(nullptr);
}

QWidget* QtPanelWindow::widget() const { return widget_.get(); }

std::uint32_t QtPanelWindow::nativeWindow() const { return x11_ ? static_cast<std::uint32_t>(widget_->winId()) : 0; }

bool QtPanelWindow::isMapped() const { return widget_->isVisible(); }

QRect QtPanelWindow::qtRect(const Rect& screenRect) const {
    return platform::qtGlobalRect(platform::globalCoordinatesOf(displays_), screenRect);
}

zavorovu::Point QtPanelWindow::screenPoint(const QPointF& global) const {
    return platform::screenPointOf(platform::globalCoordinatesOf(displays_), global);
}

void QtPanelWindow::setFrame(const Rect& frame) {
    if (closed_) return;
    const bool moved = frame.x != frame_.x || frame.y != frame_.y;
    frame_ = frame;
    framed_ = true;
    frameRestores_ = 0;
    widget_->setGeometry(qtRect(frame));
    placeContent();
    updateInputShape();
    if (moved) windowMoved();
}

void QtPanelWindow::windowMoved() {
    moveObservers_.forEach([](const auto& observer) {
        observer();
        return true;
    });
    updateScreen();
}

void QtPanelWindow::updateScreen() {
    std::optional<platform::DisplayNumber> best;
    double bestArea = 0;
    for (const auto& screen : displays_.screens()) {
        const Rect common = geo::intersection(screen.frame, frame_);
        const double area = common.w * common.h;
        if (area > bestArea) {
            bestArea = area;
            best = screen.number;
        }
    }
    if (best == screen_) return;
    screen_ = best;
    screenObservers_.forEach([](const auto& observer) {
        observer();
        return true;
    });
}

void QtPanelWindow::setAlpha(double alpha) {
    alpha_ = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
    if (compositor_) widget_->setWindowOpacity(alpha_);
    updateMapping();
    updateInputShape();
}

bool QtPanelWindow::wantsMapped() const { return orderedIn_ && !closed_ && (compositor_ || alpha_ > 0); }

void QtPanelWindow::updateMapping() {
    const bool mapped = widget_->isVisible();
    const bool wanted = wantsMapped();
    if (mapped == wanted) return;
    if (!wanted) {
        releaseOptionClicks();
        widget_->hide();
        return;
    }
    if (x11_) {
        // A withdrawn window has no states; the window manager reads these when it maps it.
        const auto window = static_cast<xcb_window_t>(widget_->winId());
        std::vector<xcb_atom_t> states{x11_->skipTaskbar, x11_->skipPager};
        const bool sticky = behavior_ & panelBehavior::canJoinAllSpaces;
        if (sticky) states.push_back(x11_->sticky);
        if (level_ > platform::windowLevels::normal) states.push_back(x11_->above);
        if (level_ < platform::windowLevels::normal) states.push_back(x11_->below);
        x11_->writeDockType(window);
        x11_->writeStates(window, states);
        x11_->writeDesktop(window, sticky ? std::optional(allDesktops) : desktop_);
        x11_->flush();
    }
    widget_->setWindowOpacity(compositor_ ? alpha_ : 1.0);
    widget_->show();
    // Showing names the window's own transient owner; a parent panel's replaces it.
    if (transientOwner_) writeTransientOwner();
    updateInputShape();
}

void QtPanelWindow::orderFront() {
    if (closed_) return;
    compositor_ = options_.compositorRunning && options_.compositorRunning();
    orderedIn_ = true;
    updateMapping();
}

void QtPanelWindow::orderOut() {
    orderedIn_ = false;
    updateMapping();
}

void QtPanelWindow::setLevel(std::int32_t level) {
    const std::int32_t previous = std::exchange(level_, level);
    if (!x11_ || !widget_->isVisible()) return;
    const auto window = static_cast<xcb_window_t>(widget_->winId());
    const bool wasAbove = previous > platform::windowLevels::normal, isAbove = level > platform::windowLevels::normal;
    const bool wasBelow = previous < platform::windowLevels::normal, isBelow = level < platform::windowLevels::normal;
    if (wasAbove != isAbove) x11_->sendState(window, isAbove, x11_->above);
    if (wasBelow != isBelow) x11_->sendState(window, isBelow, x11_->below);
    x11_->flush();
}

void QtPanelWindow::setBehavior(std::uint32_t behavior) {
    const bool wasSticky = behavior_ & panelBehavior::canJoinAllSpaces;
    behavior_ = behavior;
    const bool sticky = behavior_ & panelBehavior::canJoinAllSpaces;
    if (!x11_ || !widget_->isVisible() || wasSticky == sticky) return;
    const auto window = static_cast<xcb_window_t>(widget_->winId());
    x11_->sendState(window, sticky, x11_->sticky);
    if (sticky)
        x11_->sendDesktop(window, allDesktops);
    else if (desktop_)
        x11_->sendDesktop(window, *desktop_);
    x11_->flush();
}

void QtPanelWindow::setPinnedDesktop(std::optional<std::uint32_t> desktop) {
    desktop_ = desktop;
    if (!x11_ || !widget_->isVisible() || !desktop || (behavior_ & panelBehavior::canJoinAllSpaces)) return;
    x11_->sendDesktop(static_cast<xcb_window_t>(widget_->winId()), *desktop);
    x11_->flush();
}

void QtPanelWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    updateInputShape();
}

void QtPanelWindow::setInputRegion(const std::optional<Rect>& region) {
    inputRegion_ = region;
    updateInputShape();
}

// Qt may take the origin of a window that the window manager is still taking on from
// inside its frame, (0, 0), and keep it while the window stays where it was put: a
// drag's positions over the window are then read from that origin and miss its widgets.
// Put at its frame again, the window tells Qt where it is. A window manager that holds
// it elsewhere is let be after two tries.
void QtPanelWindow::keepWindowAtFrame() {
    QWindow* window = widget_->windowHandle();
    if (!x11_ || !framed_ || closed_ || !window || !widget_->isVisible()) return;
    const QRect wanted = qtRect(frame_);
    if (window->geometry() == wanted || frameRestores_ >= 2) return;
    ++frameRestores_;
    window->setGeometry(wanted);
}

void QtPanelWindow::updateInputShape() {
    if (!x11_ || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    const auto window = static_cast<xcb_window_t>(widget_->winId());
    std::optional<std::vector<xcb_rectangle_t>> rectangles;
    // A transparent window takes no clicks, as on a desktop where clicks pass through
    // what is not drawn.
    if (ignoresMouse_ || alpha_ <= 0) {
        rectangles.emplace();
    } else if (inputRegion_) {
        rectangles.emplace();
        const Rect region = geo::intersection(*inputRegion_, frame_);
        if (!geo::isEmpty(region)) {
            const QRect window = qtRect(frame_);
            const QRect inside = qtRect(region).translated(-window.topLeft());
            const double ratio = widget_->devicePixelRatioF();
            rectangles->push_back(xcb_rectangle_t{static_cast<std::int16_t>(std::lround(inside.x() * ratio)),
                                                  static_cast<std::int16_t>(std::lround(inside.y() * ratio)),
                                                  static_cast<std::uint16_t>(std::lround(inside.width() * ratio)),
                                                  static_cast<std::uint16_t>(std::lround(inside.height() * ratio))});
        }
    }
    x11_->setInputShape(window, rectangles);
    x11_->flush();
}

void QtPanelWindow::setContentFrame(const Rect& frame) {
    contentFrame_ = frame;
    placeContent();
}

void QtPanelWindow::placeContent() {
    if (!content_) return;
    // Window coordinates grow upward from the bottom-left corner; Qt's grow downward.
    const QRect window = qtRect(frame_);
    content_->setGeometry(static_cast<int>(std::lround(contentFrame_.x)),
                          static_cast<int>(std::lround(window.height() - contentFrame_.maxY())),
                          static_cast<int>(std::lround(contentFrame_.w)),
                          static_cast<int>(std::lround(contentFrame_.h)));
}

void QtPanelWindow::setContent(QWidget* content) {
    // The content belongs to whoever set it; the previous one is given back unparented.
    if (content_ && content_ != content) {
        content_->hide();
        content_->setParent(nullptr);
    }
    content_ = content;
    if (!content_) return;
    content_->setParent(widget_.get());
    content_->setMouseTracking(true);
    placeContent();
    content_->show();
}

void QtPanelWindow::addChild(PanelWindow* child) {
    if (!child || std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    children_.push_back(child);
    if (auto* panel = dynamic_cast<QtPanelWindow*>(child)) panel->setTransientOwner(nativeWindow());
}

void QtPanelWindow::removeChild(PanelWindow* child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return;
    children_.erase(found);
    if (auto* panel = dynamic_cast<QtPanelWindow*>(child)) panel->setTransientOwner(0);
}

void QtPanelWindow::setTransientOwner(std::uint32_t owner) {
    if (owner == transientOwner_) return;
    transientOwner_ = owner;
    writeTransientOwner();
}

void QtPanelWindow::writeTransientOwner() {
    if (!x11_ || closed_) return;
    if (QWindow* window = widget_->windowHandle()) platform::x11::setTransientFor(*window, transientOwner_);
}

platform::Cancellable QtPanelWindow::addMoveObserver(std::function<void()> observer) {
    return moveObservers_.add(std::move(observer));
}

platform::Cancellable QtPanelWindow::addScreenObserver(std::function<void()> observer) {
    return screenObservers_.add(std::move(observer));
}

void QtPanelWindow::close() {
    closed_ = true;
    orderedIn_ = false;
    releaseOptionClicks();
    widget_->hide();
}

bool QtPanelWindow::filter(QObject*, QEvent* event) {
    using platform::PointerEventType;
    const auto type = event->type();
    if (type == QEvent::Expose) {
        // The window manager learns of shape changes only once it manages the window, so
        // a shape set while it was taking the window on is set again once it shows.
        updateInputShape();
        keepWindowAtFrame();
        return false;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop) {
        // Watched only: the widgets decide what the drag's source is told.
        reportDrag(event);
        return false;
    }
    if (type == QEvent::Enter || (type == QEvent::MouseMove && !static_cast<const QMouseEvent*>(event)->buttons())) {
        // A pointer that came in while another window held it is seen first by its moves.
        takeOptionClicks();
    } else if (type == QEvent::Leave) {
        // Qt tells of the leave the grab makes too; the click it belongs to keeps the grab.
        if (!optionClicks_ || !optionClicks_->pressing()) releaseOptionClicks();
    }
    if (!eventHandler_) return false;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const auto button = mouse->button();
    const int number = button == Qt::LeftButton    ? platform::leftMouseButton
                       : button == Qt::RightButton ? platform::rightMouseButton
                       : button == Qt::NoButton    ? 0
                                                   : platform::middleMouseButton;
    platform::PointerEvent pointer{.location = screenPoint(mouse->globalPosition()),
                                   .modifiers = platform::modifierFlags(mouse->modifiers())};
    if (type == QEvent::MouseMove) {
        const auto held = mouse->buttons();
        pointer.type = held & Qt::LeftButton    ? PointerEventType::leftMouseDragged
                       : held & Qt::RightButton ? PointerEventType::rightMouseDragged
                       : held != Qt::NoButton   ? PointerEventType::otherMouseDragged
                                                : PointerEventType::mouseMoved;
    } else {
        const bool down = type != QEvent::MouseButtonRelease;
        pointer.buttonNumber = number;
        pointer.clickCount = type == QEvent::MouseButtonDblClick ? 2 : 1;
        if (number == platform::leftMouseButton)
            pointer.type = down ? PointerEventType::leftMouseDown : PointerEventType::leftMouseUp;
        else if (number == platform::rightMouseButton)
            pointer.type = down ? PointerEventType::rightMouseDown : PointerEventType::rightMouseUp;
        else
            pointer.type = down ? PointerEventType::otherMouseDown : PointerEventType::otherMouseUp;
    }
    pointer.timestamp = static_cast<double>(mouse->timestamp()) / 1000;
    return eventHandler_(pointer);
}

void QtPanelWindow::takeOptionClicks() {
    if (!x11_ || optionClicks_ || closed_ || !widget_->isVisible()) return;
    if (!x11_->holdOptionClicks(true)) return;
    optionClicks_ = std::make_unique<OptionClicks>(*this, x11_->root());
    QCoreApplication::instance()->installNativeEventFilter(optionClicks_.get());
}

void QtPanelWindow::releaseOptionClicks() {
    if (!optionClicks_) return;
    x11_->holdOptionClicks(false);
    QCoreApplication::instance()->removeNativeEventFilter(optionClicks_.get());
    optionClicks_.reset();
}

void QtPanelWindow::scheduleOptionClicksRelease() {
    // Not from inside the filter, which the release would destroy.
    QMetaObject::invokeMethod(
        widget_.get(),
        [this] {
            if (optionClicks_ && !optionClicks_->pressing()) releaseOptionClicks();
        },
        Qt::QueuedConnection);
}

void QtPanelWindow::reportDrag(QEvent* event) {
    DragEvent drag;
    const auto type = event->type();
    if (type == QEvent::DragLeave) {
        dragFiles_.reset();
        drag.phase = DragEvent::Phase::leave;
        if (dragHandler_) dragHandler_(drag);
        return;
    }
    const auto* drop = static_cast<const QDropEvent*>(event);
    drag.phase = type == QEvent::DragEnter  ? DragEvent::Phase::enter
                 : type == QEvent::DragMove ? DragEvent::Phase::move
                                            : DragEvent::Phase::drop;
    if (!dragHandler_) return;
    if (type == QEvent::DragEnter || !dragFiles_) dragFiles_ = draggedFiles(drop->mimeData());
    drag.files = dragFiles_.value_or(std::vector<std::string>{});
    drag.location = screenPoint(widget_->mapToGlobal(drop->position()));
    if (type == QEvent::Drop) dragFiles_.reset();
    dragHandler_(drag);
}

}  // namespace veskadock
