/*
 * Reads and changes the minimize animation in the settings of the running window manager, openbox
 * or KWin, working on the file's text so that everything else in it stays as it was. target()
 * picks the file, and current() and apply() read it whole and hand the text to the functions for
 * that format. The functions on text touch no file themselves. apply() writes only when the effect
 * differs from the one found, and asks the window manager to read its settings again only after
 * the write succeeded.
 */
#include "VeskaDock/shell/WindowManagerMinimizeEffect.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <algorithm>
#include <string_view>
#include <vector>

#include "VeskaDock/switcher/TakeoverFiles.h"

namespace veskadock {

namespace {

constexpr std::size_t npos = std::string::npos;

// The text with its comments blanked, so that what a comment holds is never found; every
// offset stays that of the text.
std::string withoutComments(const std::string& text) {
    // Each comment is overwritten with as many spaces: "a<!--b-->c" becomes "a", eight spaces and
    // "c", so an offset found here can be used on the original text.
    std::string plain = text;
    for (std::size_t at = plain.find("<!--"); at != npos; at = plain.find("<!--", at)) {
        const std::size_t end = plain.find("-->", at + 4);
        // A comment that is never closed reaches to the end of the text.
        const std::size_t stop = end == npos ? plain.size() : end + 3;
        std::fill(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(stop),
                  ' ');
        at = stop;
    }
    return plain;
}

// Where an element's opening tag ends (after its '>'), from `from` on; `<name>` or
// `<name attributes>`, never `<nameLonger>`.
std::size_t openingEnd(const std::string& plain, const std::string& name, std::size_t from, std::size_t until) {
    // `until` bounds where the tag may start. For "theme" in a text with "<theme>" at 10, `after`
    // is 16, the place of the '>', and the result is 17, the first character of the content.
    for (std::size_t at = plain.find("<" + name, from); at != npos && at < until;
         at = plain.find("<" + name, at + 1)) {
        const std::size_t after = at + 1 + name.size();
        if (after >= plain.size()) return npos;
        const char next = plain[after];
        // The name must end here; otherwise a longer name that begins the same way would be taken
        // for this one, so the search goes on.
        if (next != '>' && next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '/') continue;
        const std::size_t close = plain.find('>', after);
        // An element closed within its own tag has no content to point at and counts as not found.
        if (close == npos || plain[close - 1] == '/') return npos;
        return close + 1;
    }
    return npos;
}

// The text between animateIconify's tags in the theme section, and where the section's
// opening tag ends.
struct OpenboxPlaces {
    std::size_t themeOpened = npos;
    std::size_t valueBegin = npos;
    std::size_t valueEnd = npos;
};

// Gives one of three states: nothing set, when there is no complete theme section; themeOpened
// alone, when the section has no complete value; or all three. valueBegin and valueEnd are set
// together, so callers test just the first.
OpenboxPlaces openboxPlaces(const std::string& settings) {
    const std::string plain = withoutComments(settings);
    OpenboxPlaces places;
    places.themeOpened = openingEnd(plain, "theme", 0, plain.size());
    if (places.themeOpened == npos) return places;
    const std::size_t themeEnd = plain.find("</theme>", places.themeOpened);
    if (themeEnd == npos) {
        // Without its closing tag the section has no known end, so it is treated as absent.
        places.themeOpened = npos;
        return places;
    }
    const std::size_t begin = openingEnd(plain, "animateIconify", places.themeOpened, themeEnd);
    if (begin == npos) return places;
    const std::size_t end = plain.find("</animateIconify>", begin);
    // A closing tag beyond the section's end belongs to something else.
    if (end == npos || end > themeEnd) return places;
    places.valueBegin = begin;
    places.valueEnd = end;
    return places;
}

// The result is a view into the caller's characters and is valid only as long as they are. A
// carriage return counts as blank, so lines ending in CR LF compare equal too.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// openbox's own reading of a yes-or-no value.
bool openboxTrue(std::string_view value) {
    return TakeoverFiles::equalFolded(value, "yes") || TakeoverFiles::equalFolded(value, "true") ||
           TakeoverFiles::equalFolded(value, "on");
}

// kwinrc's lines, and which of them belong to the Plugins group.
struct KWinLines {
    std::vector<std::string> lines;
    std::size_t groupStart = npos;  // the line after "[Plugins]"
    std::size_t groupEnd = npos;    // the next group's line, or the end
};

KWinLines kwinLines(const std::string& settings) {
    KWinLines found;
    std::size_t at = 0;
    // "a\nb" gives two lines and "a\nb\n" gives "a", "b" and an empty one, so joining them with
    // newlines restores the text exactly.
    while (at < settings.size()) {
        const std::size_t end = settings.find('\n', at);
        found.lines.push_back(settings.substr(at, end == npos ? npos : end - at));
        if (end == npos) break;
        at = end + 1;
    }
    // A closing newline is kept as an empty last line.
    if (!settings.empty() && settings.back() == '\n') found.lines.emplace_back();
    for (std::size_t index = 0; index < found.lines.size(); ++index) {
        const std::string_view line = trimmed(found.lines[index]);
        if (!line.starts_with('[')) continue;
        // Tested before the name, so that any later header ends the group, even a second
        // "[Plugins]"; only the first such group is read and changed.
        if (found.groupStart != npos) {
            found.groupEnd = index;
            break;
        }
        if (line == "[Plugins]") found.groupStart = index + 1;
    }
    if (found.groupStart != npos && found.groupEnd == npos) found.groupEnd = found.lines.size();
    return found;
}

// The key's line in the Plugins group.
std::optional<std::size_t> kwinKey(const KWinLines& found, std::string_view key) {
    if (found.groupStart == npos) return std::nullopt;
    for (std::size_t index = found.groupStart; index < found.groupEnd; ++index) {
        const std::string& line = found.lines[index];
        const std::size_t equals = line.find('=');
        if (equals != npos && trimmed(std::string_view(line).substr(0, equals)) == key) return index;
    }
    return std::nullopt;
}

// withKWinEffect() writes these two as opposites; kwinEffect() decides by the first alone.
constexpr const char* magicLamp = "magiclampEnabled";
constexpr const char* squash = "squashEnabled";

}  // namespace

// A missing value reads as genie, the same as "yes".
DockMinimizeEffect WindowManagerMinimizeEffect::openboxEffect(const std::string& settings) {
    const OpenboxPlaces places = openboxPlaces(settings);
    if (places.valueBegin == npos) return DockMinimizeEffect::genie;
    const std::string_view value =
        trimmed(std::string_view(settings).substr(places.valueBegin, places.valueEnd - places.valueBegin));
    return openboxTrue(value) ? DockMinimizeEffect::genie : DockMinimizeEffect::scale;
}

// Tries the smallest change first: replace the value, else add the element to the theme section,
// else add a whole section before the closing root tag. For genie,
// "<theme><animateIconify>no</animateIconify></theme>" has its value at 23 to 25, and just those
// two characters become "yes".
std::optional<std::string> WindowManagerMinimizeEffect::withOpenboxEffect(const std::string& settings,
                                                                          DockMinimizeEffect effect) {
    const std::string value = effect == DockMinimizeEffect::genie ? "yes" : "no";
    const OpenboxPlaces places = openboxPlaces(settings);
    std::string changed = settings;
    if (places.valueBegin != npos) {
        changed.replace(places.valueBegin, places.valueEnd - places.valueBegin, value);
        return changed;
    }
    if (places.themeOpened != npos) {
        changed.insert(places.themeOpened, "\n  <animateIconify>" + value + "</animateIconify>");
        return changed;
    }
    // Searched in the blanked text, so that a closing tag inside a comment is not used. Without a
    // real one there is no place to insert, and the caller gets nothing to write.
    const std::size_t end = withoutComments(settings).rfind("</openbox_config>");
    if (end == npos) return std::nullopt;
    changed.insert(end, "<theme>\n  <animateIconify>" + value + "</animateIconify>\n</theme>\n");
    return changed;
}

// A missing group or key reads as scale, and so does any value other than "true".
DockMinimizeEffect WindowManagerMinimizeEffect::kwinEffect(const std::string& settings) {
    const KWinLines found = kwinLines(settings);
    const auto line = kwinKey(found, magicLamp);
    if (!line) return DockMinimizeEffect::scale;
    const std::string& text = found.lines[*line];
    const std::string_view value = trimmed(std::string_view(text).substr(text.find('=') + 1));
    return TakeoverFiles::equalFolded(value, "true") ? DockMinimizeEffect::genie : DockMinimizeEffect::scale;
}

std::string WindowManagerMinimizeEffect::withKWinEffect(const std::string& settings, DockMinimizeEffect effect) {
    KWinLines found = kwinLines(settings);
    const bool genie = effect == DockMinimizeEffect::genie;
    // Both keys are set each time, so that turning one effect on turns the other off.
    const std::vector<std::pair<std::string, bool>> wanted{{magicLamp, genie}, {squash, !genie}};
    if (found.groupStart == npos) {
        std::string changed = settings;
        // Ends an unfinished last line first, then leaves a blank line before the new group; an
        // empty text starts directly with the header.
        if (!changed.empty() && changed.back() != '\n') changed += '\n';
        if (!changed.empty()) changed += '\n';
        changed += "[Plugins]\n";
        for (const auto& [key, on] : wanted) changed += key + (on ? "=true\n" : "=false\n");
        return changed;
    }
    for (const auto& [key, on] : wanted) {
        const std::string line = key + (on ? "=true" : "=false");
        if (const auto at = kwinKey(found, key)) {
            found.lines[*at] = line;
        } else {
            // After the group's last line that holds something.
            std::size_t place = found.groupEnd;
            while (place > found.groupStart && trimmed(found.lines[place - 1]).empty()) --place;
            found.lines.insert(found.lines.begin() + static_cast<std::ptrdiff_t>(place), line);
            // The insertion moved the end down by one; the search for the second key needs the new
            // bound.
            ++found.groupEnd;
        }
    }
    std::string changed;
    for (std::size_t index = 0; index < found.lines.size(); ++index) {
        if (index > 0) changed += '\n';
        changed += found.lines[index];
    }
    return changed;
}

std::optional<WindowManagerMinimizeEffect::Target> WindowManagerMinimizeEffect::target() const {
    const std::optional<std::string> manager = desktop_.windowManager ? desktop_.windowManager() : std::nullopt;
    // KWin's file need not exist yet, while openbox's must: an empty kwinrc can be started from
    // nothing, but openbox's settings need the elements already around the value.
    if (manager && *manager == "KWin" && !desktop_.kwinConfig.empty()) return Target{desktop_.kwinConfig, true};
    if (manager && TakeoverFiles::equalFolded(*manager, "openbox") && desktop_.openboxConfig)
        if (const auto file = desktop_.openboxConfig(); file && !file->empty() && TakeoverFiles::exists(*file))
            return Target{*file, false};
    return std::nullopt;
}

std::optional<DockMinimizeEffect> WindowManagerMinimizeEffect::current() {
    const auto where = target();
    if (!where) return std::nullopt;
    // KWin without a settings file of its own yet runs its defaults.
    const std::string settings = TakeoverFiles::contents(where->file).value_or(std::string());
    return where->kwin ? kwinEffect(settings) : openboxEffect(settings);
}

// Does nothing when no supported window manager is found or the file already gives the wanted
// effect. With no kwinrc and scale wanted, for example, no file is created.
void WindowManagerMinimizeEffect::apply(DockMinimizeEffect effect) {
    const auto where = target();
    if (!where) return;
    const std::optional<std::string> now = TakeoverFiles::contents(where->file);
    // An openbox file that cannot be read must not be taken for an empty one; for KWin, missing
    // contents count as empty settings.
    if (!now && !where->kwin) return;
    const std::string settings = now.value_or(std::string());
    if ((where->kwin ? kwinEffect(settings) : openboxEffect(settings)) == effect) return;
    const std::optional<std::string> changed =
        where->kwin ? std::optional(withKWinEffect(settings, effect)) : withOpenboxEffect(settings, effect);
    // The window manager is not told to reload when there was nothing to write or the write
    // failed.
    if (!changed || !TakeoverFiles::write(where->file, *changed)) return;
    const auto& reconfigure = where->kwin ? desktop_.reconfigureKWin : desktop_.reconfigureOpenbox;
    if (reconfigure) reconfigure();
}

// Variables come through the given function, not straight from the environment. An empty
// XDG_CONFIG_HOME counts as unset, and without HOME either the result is empty, which target()
// takes as no KWin file.
std::string WindowManagerMinimizeEffect::kwinConfigFile(
    const std::function<std::optional<std::string>(const char*)>& variable) {
    if (const auto base = variable("XDG_CONFIG_HOME"); base && !base->empty()) return *base + "/kwinrc";
    if (const auto home = variable("HOME"); home && !home->empty()) return *home + "/.config/kwinrc";
    return {};
}

// Starts a separate process that asks the running openbox to reload, and does not wait for it.
void WindowManagerMinimizeEffect::reconfigureOpenboxNow() {
    QProcess::startDetached(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")});
}

// The call is sent over the session bus without waiting for a reply, so the caller is not held up.
void WindowManagerMinimizeEffect::reconfigureKWinNow() {
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
        QStringLiteral("reconfigure")));
}

}  // namespace veskadock
