#include "Platform/linux/DisplayLayout.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Platform/Coordinates.h"
#include "Platform/linux/Sha1.h"

namespace platform::x11 {

namespace {

// A root-window rectangle in window-server space, whose origin is `origin`.
zavorovu::Rect fromRoot(const zavorovu::Rect& rect, zavorovu::Point origin) {
    return RootOffset(origin).windowServerRect(rect);
}

using zavorovu::Rect;
using zavorovu::Uuid;

// The namespace of our display identities, so they never collide with UUIDs that other
// programs derive from the same bytes.
constexpr Uuid::Bytes displayNamespace = {0xB7, 0xB9, 0x61, 0xAE, 0xC9, 0xB7, 0x46, 0xB1,
                                          0xAE, 0xAD, 0x99, 0x1F, 0xD0, 0x0E, 0x33, 0xE2};

Uuid nameBasedUuid(const std::vector<std::uint8_t>& name) {
    std::vector<std::uint8_t> input(displayNamespace.begin(), displayNamespace.end());
    input.insert(input.end(), name.begin(), name.end());
    const auto digest = sha1(input);
    Uuid::Bytes bytes{};
    std::copy(digest.begin(), digest.begin() + 16, bytes.begin());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);  // version 5
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool sameMode(const Screen& a, const Screen& b) {
    return a.frame.w == b.frame.w && a.frame.h == b.frame.h && a.backingScale == b.backingScale &&
           a.maximumFramesPerSecond == b.maximumFramesPerSecond;
}

// The union of the frames, as the set of distinct rectangles that make it up.
std::vector<Rect> shape(const std::vector<Screen>& screens) {
    std::vector<Rect> frames;
    for (const auto& screen : screens) frames.push_back(screen.frame);
    const auto less = [](const Rect& a, const Rect& b) {
        return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
    };
    std::sort(frames.begin(), frames.end(), less);
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

const Screen* findScreen(const std::vector<Screen>& screens, DisplayNumber number) {
    for (const auto& screen : screens)
        if (screen.number == number) return &screen;
    return nullptr;
}

// Whether Qt's screen shows the output's CRTC as RandR has it now. Qt keeps a screen's
// top-left corner in device pixels and divides its size by the scale.
bool showsCrtcOf(const QtScreenReading& qt, const OutputReading& output) {
    const double scale = qt.devicePixelRatio > 0 ? qt.devicePixelRatio : 1;
    const auto near = [&](double points, double pixels) { return std::abs(points * scale - pixels) < scale + 0.5; };
    return qt.geometry.x == output.frame.x && qt.geometry.y == output.frame.y && near(qt.geometry.w, output.frame.w) &&
           near(qt.geometry.h, output.frame.h);
}

int roundedRate(double hertz) { return hertz > 0 ? static_cast<int>(std::lround(hertz)) : 60; }

// Numbers displays that share a UUID apart, in the order given.
void numberUnits(std::vector<Screen>& screens, const std::vector<DisplayNumber>& order) {
    std::vector<std::optional<Uuid>> seen;
    for (const auto number : order) {
        const auto found =
            std::find_if(screens.begin(), screens.end(), [&](const Screen& screen) { return screen.number == number; });
        if (found == screens.end()) continue;
        found->unit = static_cast<std::uint32_t>(std::count(seen.begin(), seen.end(), found->uuid));
        seen.push_back(found->uuid);
    }
}

DisplaySnapshot qtOnly(const std::vector<QtScreenReading>& qtScreens) {
    DisplaySnapshot snapshot;
    if (qtScreens.empty()) return snapshot;
    snapshot.rootOrigin = {qtScreens.front().geometry.x, qtScreens.front().geometry.y};
    const CoordinateFlip flip(qtScreens.front().geometry.h);
    std::vector<DisplayNumber> order;
    for (std::size_t index = 0; index < qtScreens.size(); ++index) {
        const auto& qt = qtScreens[index];
        const auto number = static_cast<DisplayNumber>(index + 1);
        snapshot.screens.push_back(
            {.number = number,
             .uuid = displayUuid({}, qt.name, 0, 0),
             .name = qt.name,
             .frame = flip.screenRect(fromRoot(qt.geometry, snapshot.rootOrigin)),
             .visibleFrame = flip.screenRect(fromRoot(qt.availableGeometry, snapshot.rootOrigin)),
             .backingScale = qt.devicePixelRatio,
             .maximumFramesPerSecond = roundedRate(qt.refreshRate)});
        snapshot.online.push_back({.number = number, .mirrorSetPrimary = number});
        order.push_back(number);
    }
    numberUnits(snapshot.screens, order);
    return snapshot;
}

}  // namespace

const DisplaySnapshot::Display* DisplaySnapshot::find(DisplayNumber number) const {
    for (const auto& display : online)
        if (display.number == number) return &display;
    return nullptr;
}

Uuid displayUuid(const std::vector<std::uint8_t>& edid, std::string_view connector, std::uint32_t widthMillimetres,
                 std::uint32_t heightMillimetres) {
    // A leading tag keeps the two kinds of name apart.
    std::vector<std::uint8_t> name;
    if (!edid.empty()) {
        name.push_back('E');
        name.insert(name.end(), edid.begin(), edid.end());
    } else {
        name.push_back('C');
        appendBigEndian(name, widthMillimetres);
        appendBigEndian(name, heightMillimetres);
        name.insert(name.end(), connector.begin(), connector.end());
    }
    return nameBasedUuid(name);
}

DisplaySnapshot makeSnapshot(const std::vector<OutputReading>& outputs, std::optional<DisplayNumber> primaryOutput,
                             const std::vector<QtScreenReading>& qtScreens) {
    if (outputs.empty()) return qtOnly(qtScreens);

    std::vector<const OutputReading*> online;
    for (const auto& output : outputs)
        if (output.online()) online.push_back(&output);
    DisplaySnapshot snapshot;
    if (online.empty()) return snapshot;

    const auto qtScreenOf = [&](const OutputReading& output) -> const QtScreenReading* {
        for (const auto& qt : qtScreens)
            if (qt.name == output.name) return &qt;
        return nullptr;
    };
    const auto findOnline = [&](DisplayNumber id) -> const OutputReading* {
        for (const auto* output : online)
            if (output->id == id) return output;
        return nullptr;
    };

    const OutputReading* primary = primaryOutput ? findOnline(*primaryOutput) : nullptr;
    if (!primary && !qtScreens.empty()) {
        for (const auto* output : online)
            if (output->name == qtScreens.front().name) primary = output;
    }
    if (!primary) primary = online.front();

    // Screens Qt does not show yet take the scale of the primary display.
    const auto* primaryQt = qtScreenOf(*primary);
    const double defaultScale = primaryQt           ? primaryQt->devicePixelRatio
                                : qtScreens.empty() ? 1.0
                                                    : qtScreens.front().devicePixelRatio;
    // How each output appears, in window-server space. Qt reads the server on its own
    // connection and may not have caught up with what RandR just told us; then RandR's
    // frame stands, in points of Qt's last scale, until Qt's own change comes.
    struct Presented {
        Rect geometry;
        Rect availableGeometry;
        double scale = 1;
        double refreshRate = 0;
    };
    const auto present = [&](const OutputReading& output) {
        const auto* qt = qtScreenOf(output);
        if (qt && showsCrtcOf(*qt, output))
            return Presented{qt->geometry, qt->availableGeometry, qt->devicePixelRatio,
                             qt->refreshRate > 0 ? qt->refreshRate : output.refreshRate};
        const double scale = qt && qt->devicePixelRatio > 0 ? qt->devicePixelRatio : defaultScale;
        const Rect geometry{output.frame.x, output.frame.y, output.frame.w / scale, output.frame.h / scale};
        return Presented{geometry, geometry, scale, output.refreshRate};
    };
    const auto primaryGeometry = present(*primary).geometry;
    snapshot.rootOrigin = {primaryGeometry.x, primaryGeometry.y};
    const CoordinateFlip flip(primaryGeometry.h);

    std::vector<const OutputReading*> ordered{primary};
    for (const auto* output : online)
        if (output != primary) ordered.push_back(output);
    for (const auto* output : ordered) {
        const auto presented = present(*output);
        snapshot.screens.push_back(
            {.number = output->id,
             .uuid = displayUuid(output->edid, output->name, output->widthMillimetres, output->heightMillimetres),
             .name = output->name,
             .frame = flip.screenRect(fromRoot(presented.geometry, snapshot.rootOrigin)),
             .visibleFrame = flip.screenRect(fromRoot(presented.availableGeometry, snapshot.rootOrigin)),
             .backingScale = presented.scale,
             .maximumFramesPerSecond = roundedRate(presented.refreshRate)});
    }

    std::vector<DisplayNumber> order;
    for (const auto* output : online) order.push_back(output->id);
    numberUnits(snapshot.screens, order);

    // Outputs that show the same area show the same picture: one CRTC driving several
    // outputs, or several CRTCs set to one position and size (all a driver with one CRTC
    // per output can do for a mirror).
    for (const auto* output : online) {
        DisplaySnapshot::Display display{.number = output->id, .mirrorSetPrimary = output->id};
        std::optional<DisplayNumber> lowest;
        bool containsPrimary = false;
        int members = 0;
        for (const auto* other : online) {
            if (other->frame != output->frame) continue;
            ++members;
            if (other == primary) containsPrimary = true;
            if (!lowest || other->id < *lowest) lowest = other->id;
        }
        if (members > 1) {
            display.inMirrorSet = true;
            display.mirrorSetPrimary = containsPrimary ? primary->id : *lowest;
        }
        snapshot.online.push_back(display);
    }
    return snapshot;
}

std::vector<std::pair<DisplayNumber, DisplayChanges>> changesBetween(const DisplaySnapshot& before,
                                                                     const DisplaySnapshot& after) {
    const DisplayNumber primaryBefore = before.screens.empty() ? 0 : before.screens.front().number;
    const DisplayNumber primaryAfter = after.screens.empty() ? 0 : after.screens.front().number;
    const bool shapeChanged = shape(before.screens) != shape(after.screens);
    const auto mirrors = [](const DisplaySnapshot& snapshot, DisplayNumber number) -> std::optional<DisplayNumber> {
        const auto* display = snapshot.find(number);
        return display ? display->mirrors() : std::nullopt;
    };

    std::vector<std::pair<DisplayNumber, DisplayChanges>> changes;
    for (const auto& now : after.screens) {
        DisplayChanges changed;
        const auto* was = findScreen(before.screens, now.number);
        const auto mirroredBefore = mirrors(before, now.number);
        const auto mirroredAfter = mirrors(after, now.number);
        if (!was) {
            changed |= DisplayChange::added;
        } else if (mirroredBefore != mirroredAfter) {
            changed |= mirroredAfter ? DisplayChange::mirror : DisplayChange::unmirror;
        } else {
            if (was->frame.x != now.frame.x || was->frame.y != now.frame.y) changed |= DisplayChange::moved;
            if (!sameMode(*was, now)) changed |= DisplayChange::setMode;
        }
        if ((now.number == primaryAfter) != (now.number == primaryBefore)) changed |= DisplayChange::setMain;
        if (shapeChanged && !changed.isEmpty()) changed |= DisplayChange::desktopShapeChanged;
        if (!changed.isEmpty()) changes.emplace_back(now.number, changed);
    }
    for (const auto& was : before.screens) {
        if (findScreen(after.screens, was.number)) continue;
        DisplayChanges changed = DisplayChange::removed;
        if (was.number == primaryBefore) changed |= DisplayChange::setMain;
        if (shapeChanged) changed |= DisplayChange::desktopShapeChanged;
        changes.emplace_back(was.number, changed);
    }
    return changes;
}

}  // namespace platform::x11
