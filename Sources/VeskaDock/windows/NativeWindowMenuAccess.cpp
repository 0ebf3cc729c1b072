/*
 * Finds the commands in a running application's File menu that may open a new window, and presses
 * one of them through Accessibility. Reader walks the menu into records, which describe the items,
 * and elements, which can be pressed, joined by the record's id. records gives back one such
 * reading; perform takes its own, lets the selection choose a record, checks that the item is
 * still the same and only then presses it. A reading that runs into one of its limits throws
 * NativeWindowMenuError instead of giving a partial list.
 */
#include "VeskaDock/windows/NativeWindowMenuAccess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "ZavoRovu/foundation/UnicodeText.h"

namespace veskadock::nativeWindowMenuAccess {

namespace ax = platform::ax;

namespace {

// In seconds, for one attribute; near the deadline a read gets only what is left.
constexpr double messageLimit = 0.02;
// Tested with > before the count goes up, so 128 elements can be visited and the next one fails.
constexpr int visitLimit = 127;
// Counts the indexes below the File item: its menu is 0, an item 0/3, that item's submenu 0/3/0
// and an item in it 0/3/0/2. One level more fails the reading.
constexpr std::size_t depthLimit = 4;
constexpr std::size_t childLimit = 128;
constexpr std::size_t recordLimit = 64;
// Reaching it is already too many: 24 items pass, 25 don't.
constexpr std::size_t barItemLimit = 25;

// Compared with the whole title, byte for byte; a menu in another language can still be known by
// its identifier.
constexpr std::array<std::string_view, 15> fileTitles{"File",   "文件",    "檔案",    "ファイル", "Fichier",
                                                      "Ablage", "Archivo", "Arquivo", "Archief",  "Arkiv",
                                                      "Plik",   "Файл",    "Dosya",   "Soubor",   "파일"};

[[noreturn]] void fail(NativeWindowMenuFailure failure) { throw NativeWindowMenuError(failure); }

// Takes in more than the control codes: soft hyphens, zero-width characters and marks that turn
// the text's direction, which are unseen in a title yet change how it reads or compares.
bool isControl(char32_t scalar) {
    return scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0) || scalar == 0xAD ||
           (scalar >= 0x200B && scalar <= 0x200F) || (scalar >= 0x202A && scalar <= 0x202E) ||
           (scalar >= 0x2060 && scalar <= 0x2064) || (scalar >= 0x2066 && scalar <= 0x206F) || scalar == 0xFEFF;
}

// The title without control characters, cut to its first 160 scalars.
std::string cleanTitle(const std::string& raw) {
    // Text that isn't valid UTF-8 gives an empty title, so the decoding below meets only whole
    // scalars.
    if (!zavorovu::unicode::isValidUtf8(raw)) return {};
    std::string kept;
    int scalars = 0;
    // Only kept scalars count: ten control characters before 160 letters still leave all 160.
    for (std::size_t offset = 0; offset < raw.size() && scalars < 160;) {
        const std::size_t start = offset;
        const char32_t scalar = zavorovu::unicode::decodeScalar(raw, offset);
        if (isControl(scalar)) continue;
        // decodeScalar has moved the offset past the scalar, so this copies its original bytes.
        kept.append(raw, start, offset - start);
        ++scalars;
    }
    return kept;
}

// Good for one reading: the deadline runs from construction, and read() moves the collected
// records out.
class Reader {
public:
    Reader(const Services& services, std::int32_t pid)
        : services_(services),
          app_(services.accessibility.applicationElement(pid)),
          deadline_(services.uptime() + readBudget) {}

    // Every record's id is a key of elements, which is how perform gets from the chosen record to
    // something it can press.
    struct Snapshot {
        std::vector<NativeWindowMenuRecord> records;
        std::map<std::string, ax::Element> elements;
    };

    Snapshot read() {
        const auto bar = element(app_, "AXMenuBar");
        if (!bar) fail(NativeWindowMenuFailure::unavailable);
        const auto items = elements(*bar, ax::attribute::children);
        if (!items || items->size() >= barItemLimit) fail(NativeWindowMenuFailure::unavailable);
        std::vector<ax::Element> kept;
        // An item that matches by both title and identifier is still kept once.
        for (const ax::Element& item : *items) {
            const std::string title = text(item, ax::attribute::title);
            const std::string identifier = text(item, "AXIdentifier");
            const bool titled = std::find(fileTitles.begin(), fileTitles.end(), title) != fileTitles.end();
            if (titled || identifier == "File" || identifier == "FileMenu" || identifier == "fileMenu")
                kept.push_back(item);
        }
        // With no match, or with two, the File menu isn't certain and no guess is made.
        if (kept.size() != 1) fail(NativeWindowMenuFailure::unavailable);
        // The path starts empty at the File item, so ids don't depend on its place in the menu
        // bar.
        walk(kept.front(), {});
        // Reads past the deadline quietly give nothing, which could leave an item half read or
        // missed. This turns such a reading into a failure.
        if (services_.uptime() >= deadline_) fail(NativeWindowMenuFailure::unavailable);
        return Snapshot{std::move(records_), std::move(elements_)};
    }

private:
    // None stands for a failed read and for a spent budget alike; callers go on with an empty
    // value and leave the deadline to walk and read.
    std::optional<ax::Value> bounded(const ax::Element& element, std::string_view name) {
        const double left = deadline_ - services_.uptime();
        if (left <= 0) return std::nullopt;
        auto answer = services_.accessibility.attribute(element, name, std::min(left, messageLimit));
        if (!answer.ok()) return std::nullopt;
        return std::move(answer).value();
    }
    std::string text(const ax::Element& element, std::string_view name) {
        const auto value = bounded(element, name);
        const std::string* found = value ? ax::as<std::string>(*value) : nullptr;
        return found ? *found : std::string();
    }
    std::optional<ax::Element> element(const ax::Element& from, std::string_view name) {
        const auto value = bounded(from, name);
        const ax::Element* found = value ? ax::as<ax::Element>(*value) : nullptr;
        return found ? std::optional(*found) : std::nullopt;
    }
    std::optional<std::vector<ax::Element>> elements(const ax::Element& from, std::string_view name) {
        const auto value = bounded(from, name);
        const auto* found = value ? ax::as<std::vector<ax::Element>>(*value) : nullptr;
        return found ? std::optional(*found) : std::nullopt;
    }

    void walk(const ax::Element& element, const std::vector<std::size_t>& path) {
        if (visits_ > visitLimit || path.size() > depthLimit || services_.uptime() >= deadline_)
            fail(NativeWindowMenuFailure::unavailable);
        ++visits_;
        const std::string role = text(element, ax::attribute::role);
        const std::string identifier = text(element, "AXIdentifier");
        const std::string key = text(element, "AXMenuItemCmdChar");
        const auto mask = bounded(element, "AXMenuItemCmdModifiers");
        const double* number = mask ? ax::as<double>(*mask) : nullptr;
        // -1 marks a mask that is missing or not a finite number.
        const int modifiers = number && std::isfinite(*number) ? static_cast<int>(*number) : -1;
        const bool keyN = key == "n" || key == "N";
        // The identifier must be exact or go on with a question mark: "NewWindow?x" passes,
        // "NewWindowTab" doesn't. An item without such an identifier passes by the key n with
        // modifiers 0 or 1, but not with 2 or an unread -1.
        const bool candidate =
            role == "AXMenuItem" && (identifier == "NewWindow" || identifier.rfind("NewWindow?", 0) == 0 ||
                                     identifier == "NewPrivateWindow" || (keyN && (modifiers == 0 || modifiers == 1)));
        if (candidate) {
            if (records_.size() >= recordLimit) fail(NativeWindowMenuFailure::unavailable);
            NativeWindowMenuRecord record;
            // Joins the child indexes from the File item down: a path of 0 and 3 gives "0/3".
            for (std::size_t i = 0; i < path.size(); ++i) record.id += (i ? "/" : "") + std::to_string(path[i]);
            record.title = cleanTitle(text(element, ax::attribute::title));
            // A very long identifier is dropped, not cut: a cut one would never equal the item's
            // own when it is checked before the press, while an empty one skips that comparison.
            record.nativeID = zavorovu::unicode::characterCount(identifier) > 512 ? std::string() : identifier;
            record.key = key;
            record.modifiers = modifiers;
            const auto enabled = bounded(element, "AXEnabled");
            const bool* on = enabled ? ax::as<bool>(*enabled) : nullptr;
            // An item that doesn't tell whether it is enabled counts as disabled.
            record.enabled = on && *on;
            // Must come before the record is moved away, as its id is needed here.
            elements_.emplace(record.id, element);
            records_.push_back(std::move(record));
        }
        // Ordinary items aren't opened, so their submenus go unread. One whose identifier begins
        // with NewWindow is, since its submenu can hold the real commands; being a candidate by
        // key alone doesn't open it.
        if (role != "AXMenu" && role != "AXMenuBarItem" && identifier.rfind("NewWindow", 0) != 0) return;
        const auto children = elements(element, ax::attribute::children);
        if (!children) return;
        if (children->size() > childLimit) fail(NativeWindowMenuFailure::unavailable);
        for (std::size_t index = 0; index < children->size(); ++index) {
            // A copy for each child, so that one sibling's index doesn't stay in the next one's
            // path.
            std::vector<std::size_t> deeper = path;
            deeper.push_back(index);
            walk((*children)[index], deeper);
        }
    }

    const Services& services_;
    ax::Element app_;
    double deadline_;
    int visits_ = 0;
    std::vector<NativeWindowMenuRecord> records_;
    std::map<std::string, ax::Element> elements_;
};

// Permission is tested before the application is asked anything. perform doesn't retry either of
// these failures.
void requireReadable(const Services& services, const platform::RunningApplication& application,
                     const NativeWindowApplication& expected) {
    if (services.backgroundTest || !services.accessibility.isProcessTrusted())
        fail(NativeWindowMenuFailure::permission);
    if (application.isTerminated() || application.bundleIdentifier() != expected.bundleID)
        fail(NativeWindowMenuFailure::notRunning);
}

// The item and its application as they were read; read directly, outside the budget.
bool unchanged(const Services& services, const platform::RunningApplication& application,
               const std::optional<platform::RunningApplication::Date>& launched, const ax::Element& element,
               const NativeWindowMenuRecord& record) {
    constexpr double pressLimit = 0.05;
    platform::Accessibility& accessibility = services.accessibility;
    const auto read = [&](std::string_view name) { return accessibility.attribute(element, name, pressLimit); };
    // Keeps none apart from an empty string, unlike Reader's text, so an identifier that can't be
    // read doesn't pass for a match.
    const auto text = [&](std::string_view name) -> std::optional<std::string> {
        const auto answer = read(name);
        const std::string* found = answer.ok() ? ax::as<std::string>(answer.value()) : nullptr;
        return found ? std::optional(*found) : std::nullopt;
    };
    // The launch date tells a restarted application from the one that was read.
    if (application.isTerminated() || application.launchDate() != launched) return false;
    if (text(ax::attribute::role) != "AXMenuItem") return false;
    const auto enabled = read("AXEnabled");
    const bool* on = enabled.ok() ? ax::as<bool>(enabled.value()) : nullptr;
    if (!on || !*on || element.pid() != application.pid()) return false;
    if (!record.nativeID.empty() && text("AXIdentifier") != record.nativeID) return false;
    // An unread key was recorded as an empty string, so it is read the same way here.
    if (text("AXMenuItemCmdChar").value_or("") != record.key) return false;
    const auto mask = read("AXMenuItemCmdModifiers");
    const double* number = mask.ok() ? ax::as<double>(mask.value()) : nullptr;
    // A mask missing now agrees only with one that was missing at the reading, recorded as -1.
    return number ? static_cast<int>(*number) == record.modifiers : record.modifiers == -1;
}

}  // namespace

// Reads once, without the retries of perform, so a menu that isn't ready yet throws at once.
std::vector<NativeWindowMenuRecord> records(const Services& services, const platform::RunningApplication& application,
                                            const NativeWindowApplication& expected) {
    requireReadable(services, application, expected);
    return Reader(services, application.pid()).read().records;
}

// Reading and choosing are repeated while the menu may still be filling; everything from
// beforeDispatch on happens at most once.
void perform(const Services& services, const platform::RunningApplication& application,
             const NativeWindowApplication& expected, const NativeWindowMenuRequest& request,
             const std::function<void()>& beforeDispatch, const std::function<void(double seconds)>& pause) {
    // Six readings with five pauses of 0.1 s between them, so 0.5 s of waiting at most besides the
    // readings themselves.
    constexpr int attempts = 6;
    for (int attempt = 1;; ++attempt) {
        Reader::Snapshot snapshot;
        NativeWindowMenuRecord chosen;
        std::optional<platform::RunningApplication::Date> launched;
        try {
            requireReadable(services, application, expected);
            // Taken before the reading, so that a restart during it shows up in the check before
            // the press.
            launched = application.launchDate();
            snapshot = Reader(services, application.pid()).read();
            chosen = nativeWindowMenuSelection::choose(snapshot.records, expected, request);
        } catch (const NativeWindowMenuError& error) {
            // Only these two can pass with time, as when a menu isn't built yet. The other
            // failures, and the sixth attempt, throw what was caught.
            const bool again = error.failure() == NativeWindowMenuFailure::unavailable ||
                               error.failure() == NativeWindowMenuFailure::missingCommand;
            if (!again || attempt == attempts) throw;
            if (pause) pause(0.1);
            continue;
        }
        // Outside the try, so what it throws ends the command before anything is pressed. The item
        // is checked after it, which catches changes made while it ran.
        if (beforeDispatch) beforeDispatch();
        const auto element = snapshot.elements.find(chosen.id);
        if (element == snapshot.elements.end() || !unchanged(services, application, launched, element->second, chosen))
            fail(NativeWindowMenuFailure::changed);
        // Not tried again after an error: the application may have taken the press all the same,
        // and a second one could open two windows.
        if (services.accessibility.performAction(element->second, ax::action::press, 0.05) != ax::Error::success)
            fail(NativeWindowMenuFailure::unavailable);
        return;
    }
}

}  // namespace veskadock::nativeWindowMenuAccess
