/*
 * Builds a snapshot of the displays from two sources, the RandR outputs read over our own
 * connection and the screens Qt reports, and answers the queries from it under `mutex_`. RandR
 * events and Qt signals do no reading themselves: they start the `settle_` timer, whose timeout
 * runs step(). That reads RandR again if an event asked for it, always reads Qt's screens, and
 * stops there when the joined snapshot equals the old one. Otherwise it announces the change
 * around the swap of the snapshot. The lock covers `snapshot_` alone; the last reading, the burst
 * state and the strut windows belong to the main thread.
 */
#include "Platform/linux/X11Displays.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include "Platform/linux/ReplyBatch.h"
#include "Platform/linux/Struts.h"

namespace platform::x11 {

namespace {

// How long RandR must stay quiet before a burst counts as over, and the longest a
// burst may hold the step back.
constexpr int settleMilliseconds = 40;
constexpr int longestBurstMilliseconds = 500;

// An EDID block is 128 bytes; a few extension blocks follow at most.
constexpr std::uint32_t edidLongs = 256;

zavorovu::Rect rectOf(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

// Pixels per second divided by the pixels of one scan, blanking included. A clock of 148500000
// with totals of 2200 by 1125 gives 60. An interlaced scan draws half the lines, so the result
// counts fields: 74250000 with the same totals uses 562.5 lines and gives 60 too.
double refreshRate(const xcb_randr_mode_info_t& mode) {
    double lines = mode.vtotal;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) lines *= 2;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) lines /= 2;
    // A mode without totals would divide by zero; 0 stands for an unknown rate.
    if (mode.htotal == 0 || lines == 0) return 0;
    return double(mode.dot_clock) / (double(mode.htotal) * lines);
}

}  // namespace

// The order matters: handlers first, then the event selection, then the first reading. A change
// that comes while the displays are being read still arrives as an event and leads to a step().
// Reading before selecting would leave a gap in which a change goes unnoticed.
X11Displays::X11Displays(XcbConnection& connection) : connection_(connection) {
    settle_.setSingleShot(true);
    // `context_` is the receiver of the Qt connections made here and in watch(), so they end when
    // it is destroyed and no signal reaches a dead object.
    QObject::connect(&settle_, &QTimer::timeout, &context_, [this] { step(); });

    // The server answers RandR 1.2 requests only to a client that said it knows them.
    auto* raw = connection_.raw();
    // Without the extension, or with a version below 1.2, `hasRandr_` stays false, readRandr()
    // gives nothing and the snapshot rests on Qt's screens alone.
    if (const auto base = connection_.extensionEventBase(&xcb_randr_id)) {
        auto version = connection_.reply<xcb_randr_query_version_reply_t>(xcb_randr_query_version(raw, 1, 5).sequence);
        hasRandr_ = version && (version->major_version > 1 || version->minor_version >= 2);
        if (hasRandr_) {
            edidAtom_ = connection_.atom("EDID");
            subscriptions_.emplace_back(
                connection_.onEvent(static_cast<std::uint8_t>(*base + XCB_RANDR_SCREEN_CHANGE_NOTIFY),
                                    [this](const xcb_generic_event_t&) { onRandrEvent(); }));
            subscriptions_.emplace_back(connection_.onEvent(
                static_cast<std::uint8_t>(*base + XCB_RANDR_NOTIFY), [this](const xcb_generic_event_t& event) {
                    // `u` is a union: `op` means something only for the output-property sub code,
                    // so the sub code is tested before the atom.
                    const auto& notify = reinterpret_cast<const xcb_randr_notify_event_t&>(event);
                    // Of the output properties only the EDID tells us anything.
                    if (notify.subCode == XCB_RANDR_NOTIFY_OUTPUT_PROPERTY && notify.u.op.atom != edidAtom_) return;
                    onRandrEvent();
                }));
            xcb_randr_select_input(raw, connection_.root(),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
            connection_.flush();
        }
    }

    // The cast fails when there is no application or one without a GUI; then no screen is watched
    // and readQtScreens() returns an empty list.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
            watch(screen);
            onQtChange();
        });
        QObject::connect(application, &QGuiApplication::screenRemoved, &context_, [this] { onQtChange(); });
        QObject::connect(application, &QGuiApplication::primaryScreenChanged, &context_, [this] { onQtChange(); });
        for (auto* screen : QGuiApplication::screens()) watch(screen);
    }

    // A failed first reading leaves `randr_` empty, which makeSnapshot() is still given. The
    // snapshot is written without the lock because no other thread can know the object before its
    // constructor ends.
    if (auto reading = readRandr()) randr_ = std::move(*reading);
    snapshot_ = makeSnapshot(randr_.outputs, randr_.primary, readQtScreens());
    connection_.setRootOrigin(snapshot_.rootOrigin);
}

// Members go in reverse order of declaration: the event subscriptions first, while the state their
// handlers use still exists, and the timer before `context_`.
X11Displays::~X11Displays() = default;

// The queries.

std::vector<Screen> X11Displays::screens() const {
    std::lock_guard lock(mutex_);
    return snapshot_.screens;
}

std::optional<GlobalCoordinates> X11Displays::globalCoordinates() const {
    std::lock_guard lock(mutex_);
    // Without screens there is no primary frame to flip around, and front() on an empty list would
    // be undefined. The frame and the root origin are taken under one lock, so both describe the
    // same layout.
    if (snapshot_.screens.empty()) return std::nullopt;
    return GlobalCoordinates(CoordinateFlip::forPrimaryFrame(snapshot_.screens.front().frame),
                             RootOffset(snapshot_.rootOrigin));
}

std::vector<DisplayNumber> X11Displays::onlineDisplays() const {
    std::lock_guard lock(mutex_);
    std::vector<DisplayNumber> online;
    for (const auto& display : snapshot_.online) online.push_back(display.number);
    return online;
}

bool X11Displays::isOnline(DisplayNumber display) const {
    std::lock_guard lock(mutex_);
    return snapshot_.find(display) != nullptr;
}

bool X11Displays::isInMirrorSet(DisplayNumber display) const {
    std::lock_guard lock(mutex_);
    const auto* found = snapshot_.find(display);
    return found && found->inMirrorSet;
}

std::optional<DisplayNumber> X11Displays::mirrorsDisplay(DisplayNumber display) const {
    std::lock_guard lock(mutex_);
    const auto* found = snapshot_.find(display);
    return found ? found->mirrors() : std::nullopt;
}

// A display missing from the snapshot is answered with itself, so the caller gets a number in
// every case; mirrorsDisplay() answers nothing for it.
DisplayNumber X11Displays::primaryDisplayInMirrorSet(DisplayNumber display) const {
    std::lock_guard lock(mutex_);
    const auto* found = snapshot_.find(display);
    return found ? found->mirrorSetPrimary : display;
}

Cancellable X11Displays::addReconfigurationCallback(ReconfigurationCallback callback) {
    // An empty function is turned away here, since calling it from step() would throw.
    if (!callback) return {};
    return callbacks_.add(std::move(callback));
}

Cancellable X11Displays::addScreenParametersObserver(std::function<void()> observer) {
    if (!observer) return {};
    return observers_.add(std::move(observer));
}

// Reading.

std::optional<X11Displays::RandrReading> X11Displays::readRandr(bool allowProbe) {
    // Nothing means "no new knowledge", not "no outputs": both callers then keep what `randr_`
    // held before.
    if (!hasRandr_ || !connection_.isConnected()) return std::nullopt;
    auto* raw = connection_.raw();
    const auto resourcesCookie = xcb_randr_get_screen_resources_current(raw, connection_.root());
    const auto primaryCookie = xcb_randr_get_output_primary(raw, connection_.root());
    auto resources = connection_.reply<xcb_randr_get_screen_resources_current_reply_t>(resourcesCookie.sequence);
    auto primary = connection_.reply<xcb_randr_get_output_primary_reply_t>(primaryCookie.sequence);
    if (!resources) return std::nullopt;
    // The output and CRTC requests below carry this time, which ties them to the configuration the
    // id lists came from.
    const xcb_timestamp_t timestamp = resources->config_timestamp;

    // A CRTC names its mode only by id, so the rates are worked out once per mode and looked up
    // from there.
    std::map<std::uint32_t, double> modeRates;
    const auto* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
    for (int index = 0; index < xcb_randr_get_screen_resources_current_modes_length(resources.get()); ++index)
        modeRates[modes[index].id] = refreshRate(modes[index]);

    // Every request goes out before the first reply is awaited: one round trip each kind.
    const auto* outputIds = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<unsigned int> infoSequences;
    std::vector<unsigned int> edidSequences;
    for (int index = 0; index < outputCount; ++index) {
        infoSequences.push_back(xcb_randr_get_output_info(raw, outputIds[index], timestamp).sequence);
        // The length counts units of four bytes: 256 of them are 1024 bytes, room for eight EDID
        // blocks of 128. The last two zeros ask the server neither to delete the property nor to
        // return its pending value.
        edidSequences.push_back(
            xcb_randr_get_output_property(raw, outputIds[index], edidAtom_, XCB_ATOM_ANY, 0, edidLongs, 0, 0).sequence);
    }
    const auto* crtcIds = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::vector<unsigned int> crtcSequences;
    for (int index = 0; index < crtcCount; ++index)
        crtcSequences.push_back(xcb_randr_get_crtc_info(raw, crtcIds[index], timestamp).sequence);

    struct Crtc {
        zavorovu::Rect frame;
        double refreshRate = 0;
    };
    std::map<std::uint32_t, Crtc> crtcs;
    for (int index = 0; index < crtcCount; ++index) {
        auto info = connection_.reply<xcb_randr_get_crtc_info_reply_t>(crtcSequences[std::size_t(index)]);
        // A CRTC that gave no answer or has no mode gets no entry, so an output that points to it
        // is later read as not driven.
        if (!info || info->mode == XCB_NONE) continue;
        const auto rate = modeRates.find(info->mode);
        // The index pairs the reply with its id, since the sequences were stored in the order of
        // `crtcIds`. A mode the resources did not list gets rate 0.
        crtcs[crtcIds[index]] = {{double(info->x), double(info->y), double(info->width), double(info->height)},
                                 rate == modeRates.end() ? 0.0 : rate->second};
    }

    RandrReading reading;
    for (int index = 0; index < outputCount; ++index) {
        auto info = connection_.reply<xcb_randr_get_output_info_reply_t>(infoSequences[std::size_t(index)]);
        // Both replies are taken before `info` is tested. Leaving the loop earlier would leave the
        // EDID reply unclaimed inside libxcb.
        auto edid = connection_.reply<xcb_randr_get_output_property_reply_t>(edidSequences[std::size_t(index)]);
        if (!info) continue;
        OutputReading output;
        output.id = outputIds[index];
        // The name in the reply is not zero-terminated, so its length has to come from the reply
        // as well.
        output.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                           std::size_t(std::max(0, xcb_randr_get_output_info_name_length(info.get()))));
        output.connected = info->connection == XCB_RANDR_CONNECTION_CONNECTED;
        output.widthMillimetres = info->mm_width;
        output.heightMillimetres = info->mm_height;
        // A CRTC without a mode drives nothing.
        if (const auto crtc = crtcs.find(info->crtc); info->crtc != XCB_NONE && crtc != crtcs.end()) {
            output.crtc = info->crtc;
            output.frame = crtc->second.frame;
            output.refreshRate = crtc->second.refreshRate;
        }
        // An output without the property answers with format 0, which leaves `edid` empty.
        if (edid && edid->format == 8) {
            const auto* bytes = xcb_randr_get_output_property_data(edid.get());
            output.edid.assign(bytes, bytes + std::max(0, xcb_randr_get_output_property_data_length(edid.get())));
        }
        reading.outputs.push_back(std::move(output));
    }
    if (primary && primary->output != XCB_NONE) reading.primary = primary->output;

    // The server keeps the connection state of its last probe, and some drivers (the
    // dummy one) only notice an output they were asked to drive at the next probe. An
    // output driven while said to be disconnected is probed once, then believed.
    std::set<DisplayNumber> driven;
    // Say output 66 is driven but called disconnected. The first pass does not find it in
    // `probed_`, records it and asks for a probe; the second pass finds it there and asks for
    // none, and neither do later readings while that state lasts.
    bool probe = false;
    for (const auto& output : reading.outputs) {
        if (output.crtc == 0 || output.connected) continue;
        driven.insert(output.id);
        if (!probed_.contains(output.id)) probe = true;
    }
    // The set is replaced, not added to: an output that was since connected or switched off is
    // forgotten and may be probed again later.
    probed_ = std::move(driven);
    if (probe && allowProbe) {
        // Unlike the "current" request above, this one makes the server probe its outputs. Its
        // reply is awaited but not used; the fresh state is read by the second pass, whose `false`
        // keeps the recursion to one level.
        connection_.reply<xcb_randr_get_screen_resources_reply_t>(
            xcb_randr_get_screen_resources(raw, connection_.root()).sequence);
        return readRandr(false);
    }
    return reading;
}

std::vector<QtScreenReading> X11Displays::readQtScreens() const {
    std::vector<QtScreenReading> readings;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return readings;
    for (const auto* screen : QGuiApplication::screens()) {
        readings.push_back({.name = screen->name().toStdString(),
                            .geometry = rectOf(screen->geometry()),
                            .availableGeometry = rectOf(screen->availableGeometry()),
                            .devicePixelRatio = screen->devicePixelRatio(),
                            .refreshRate = screen->refreshRate()});
    }
    if (ownStruts_) withoutOwnStruts(readings);
    return readings;
}

void X11Displays::withoutOwnStruts(std::vector<QtScreenReading>& screens) const {
    // Qt's available geometry is the window manager's work area, which counts our own
    // struts too; read the others' and take only those off.
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    auto list = connection_.property(connection_.root(), ewmh->_NET_CLIENT_LIST, XCB_ATOM_WINDOW);
    // Without a client list the others' struts are unknown, so Qt's areas are left as they were
    // read.
    if (!list) return;
    const RootSpace root{
        double(connection_.screen().width_in_pixels), double(connection_.screen().height_in_pixels), {}};
    std::vector<xcb_window_t> clients;
    for (const std::uint32_t window : XcbConnection::values32(list.get()))
        if (!ownStrutWindows_.contains(window)) clients.push_back(window);
    auto* raw = connection_.raw();
    // The requests of all windows are sent before any reply is awaited, so the wait does not grow
    // by a round trip per window.
    std::vector<std::pair<unsigned int, unsigned int>> sequences;
    for (const xcb_window_t window : clients)
        sequences.emplace_back(
            xcb_get_property(raw, 0, window, ewmh->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12).sequence,
            xcb_get_property(raw, 0, window, ewmh->_NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4).sequence);
    ReplyBatch batch(connection_);
    std::vector<StrutPartial> struts;
    for (const auto& [partialSequence, plainSequence] : sequences) {
        bool gone = false;
        auto partial = batch.property(partialSequence, gone);
        auto plain = batch.property(plainSequence, gone);
        std::optional<StrutPartial> strut;
        if (partial) strut = strutFromValues(XcbConnection::values32(partial.get()), root);
        // The partial strut, twelve values, wins; the older one of four values counts only when
        // the partial one is absent or unusable.
        if (!strut && plain) strut = strutFromValues(XcbConnection::values32(plain.get()), root);
        if (strut) struts.push_back(*strut);
    }
    // Unanswered, Qt's reading stands.
    if (batch.failed()) return;
    // The area is computed afresh from the full geometry. Starting from Qt's available area would
    // keep the space our own windows took from it.
    for (QtScreenReading& screen : screens) screen.availableGeometry = available(screen.geometry, struts, root);
}

void X11Displays::setOwnStrutWindows(const std::set<xcb_window_t>& windows) {
    // An unchanged set schedules nothing. After {5} a call with {} differs, so it goes on: the set
    // empties, but `ownStruts_` stays true.
    if (windows == ownStrutWindows_ && (ownStruts_ || windows.empty())) return;
    ownStrutWindows_ = windows;
    ownStruts_ = ownStruts_ || !windows.empty();
    // The new frames are not there on return; they come with the step() this schedules.
    onQtChange();
}

// Changes.

void X11Displays::watch(QScreen* screen) {
    // These signals lead to a step() that reuses the last RandR reading.
    const auto changed = [this] { onQtChange(); };
    QObject::connect(screen, &QScreen::geometryChanged, &context_, changed);
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context_, changed);
    QObject::connect(screen, &QScreen::refreshRateChanged, &context_, changed);
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, &context_, changed);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context_, changed);
}

void X11Displays::onRandrEvent() {
    // The deadline is set by the first event of a burst only; renewing it each time would let a
    // steady stream of events hold the step back forever.
    if (!randrPending_) {
        randrPending_ = true;
        burstDeadline_ = QDeadlineTimer(longestBurstMilliseconds);
    }
    // Each event of the burst puts the step off, up to the burst's deadline.
    const auto left = static_cast<int>(burstDeadline_.remainingTime());
    // Starting a running timer restarts it. Right after the first event 500 ms are left, so the
    // wait is 40; with 20 left it is 20, and past the deadline it is 0.
    settle_.start(std::clamp(left, 0, settleMilliseconds));
}

void X11Displays::onQtChange() {
    // A RandR step on its way reads Qt's screens too.
    if (randrPending_ || settle_.isActive()) return;
    // A zero timer fires once control is back in the event loop, so several Qt signals in a row
    // end in one step().
    settle_.start(0);
}

void X11Displays::step() {
    if (randrPending_) {
        // Cleared before the reading, so that an event handled from here on opens a new burst with
        // its own deadline.
        randrPending_ = false;
        if (auto reading = readRandr()) randr_ = std::move(*reading);
    }
    DisplaySnapshot next = makeSnapshot(randr_.outputs, randr_.primary, readQtScreens());
    DisplaySnapshot previous;
    {
        std::lock_guard lock(mutex_);
        previous = snapshot_;
    }
    if (next == previous) return;

    const auto changes = changesBetween(previous, next);
    // Runs without `mutex_` held: the mutex is not recursive, and a callback that asks for
    // screens() would otherwise block on its own thread.
    const auto deliver = [this](DisplayNumber display, DisplayChanges flags) {
        callbacks_.forEach([&](const ReconfigurationCallback& callback) {
            callback(display, flags);
            return true;
        });
    };
    // At this point the queries still answer with the old layout; from the second round of
    // callbacks on they answer with the new one.
    for (const auto& [display, flags] : changes) deliver(display, DisplayChange::beginConfiguration);
    {
        std::lock_guard lock(mutex_);
        snapshot_ = next;
    }
    // The connection learns the new origin before anyone is told, so that callbacks find it in
    // agreement with the snapshot.
    connection_.setRootOrigin(next.rootOrigin);
    for (const auto& [display, flags] : changes) deliver(display, flags);
    // A shift of the whole layout in the root moves every window of Qt, though no frame
    // in screen space changed.
    if (previous.screens != next.screens || previous.rootOrigin != next.rootOrigin)
        observers_.forEach([](const std::function<void()>& observer) {
            observer();
            return true;
        });
}

}  // namespace platform::x11
