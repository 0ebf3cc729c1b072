/*
 * Cuts the Alt+Tab keybinds out of openbox's rc.xml and later puts them back, treating the file as
 * text so that all else in it keeps its bytes. disable scans with keybinds, cuts with
 * withoutCycling, writes the result and the removed pieces to a record beside the file, then
 * writes the file and has openbox reread it. restore parses the record, merges the pieces through
 * withCyclingBack, writes the file, and removes the record last. While the record exists the
 * keybinds count as off, so the order of the writes decides what a crash leaves behind. configFile
 * finds the file to work on.
 */
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include <QProcess>

#include "Platform/linux/TextFiles.h"
#include "VeskaDock/switcher/TakeoverFiles.h"

namespace veskadock {

namespace {

using TakeoverFiles::contents;
using TakeoverFiles::equalFolded;
using TakeoverFiles::exists;
using TakeoverFiles::write;

constexpr std::string_view recordHeader = "wharfline openbox keybinds 1\n";

struct Chord {
    platform::ModifierFlags modifiers;
    std::string key;
};

// openbox's spelling "C-A-Tab"; of a chain ("C-a b") its first chord. None with a
// modifier that stands for no modifier of the application's.
std::optional<Chord> chordOf(std::string_view spelled) {
    while (!spelled.empty() && std::isspace(static_cast<unsigned char>(spelled.front()))) spelled.remove_prefix(1);
    // "C-a b" is reduced to "C-a" here. A search that finds no blank gives npos, which the minimum
    // turns into the full length.
    spelled = spelled.substr(0, std::min(spelled.size(), spelled.find_first_of(" \t\n")));
    if (spelled.empty()) return std::nullopt;
    Chord chord;
    // Takes one modifier off the front on each turn: "C-A-Tab" gives command, then option, and
    // leaves "Tab". With "C--" the turn after "C" sees a lone dash and keeps it as the key.
    while (true) {
        const std::size_t dash = spelled.find('-');
        // A trailing dash is the key itself.
        if (dash == std::string_view::npos || dash + 1 == spelled.size()) break;
        const std::string_view name = spelled.substr(0, dash);
        using platform::Modifier;
        if (equalFolded(name, "S") || equalFolded(name, "Shift"))
            chord.modifiers = chord.modifiers | Modifier::shift;
        else if (equalFolded(name, "C") || equalFolded(name, "Control"))
            chord.modifiers = chord.modifiers | Modifier::command;
        else if (equalFolded(name, "A") || equalFolded(name, "Alt") || equalFolded(name, "Mod1"))
            chord.modifiers = chord.modifiers | Modifier::option;
        else if (equalFolded(name, "W") || equalFolded(name, "Super") || equalFolded(name, "Mod4"))
            chord.modifiers = chord.modifiers | Modifier::control;
        else
            return std::nullopt;
        spelled.remove_prefix(dash + 1);
    }
    chord.key = std::string(spelled);
    return chord;
}

// True for Alt+Tab with or without Shift and for nothing else: "A-S-Tab" is cut, while "C-A-Tab"
// and "W-Tab" stay in the file.
bool cycling(const Chord& chord) {
    using platform::Modifier;
    return equalFolded(chord.key, "Tab") && (chord.modifiers == platform::ModifierFlags(Modifier::option) ||
                                             chord.modifiers == (Modifier::option | Modifier::shift));
}

// A keybind outside any other: from its "<" to the end of its closing tag, and on over
// the blanks after it; its key as written.
struct Keybind {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t endWithBlanks = 0;
    std::string key;
};

std::string keyAttribute(std::string_view tag) {
    // The blank demanded before "key" keeps an attribute whose name merely ends in "key" from
    // matching. Group 2 holds a double-quoted value and group 3 a single-quoted one.
    static const std::regex key(R"re(\skey\s*=\s*("([^"]*)"|'([^']*)'))re");
    std::match_results<std::string_view::const_iterator> found;
    // A tag without a key gives an empty string, for which chordOf finds no chord, so such a
    // keybind is never cut.
    if (!std::regex_search(tag.begin(), tag.end(), found, key)) return {};
    return found[2].matched ? found[2].str() : found[3].str();
}

bool opensKeybind(std::string_view text, std::size_t at) {
    constexpr std::string_view open = "<keybind";
    if (text.compare(at, open.size(), open) != 0) return false;
    // The name has to end here, so that a longer tag name starting with "keybind" is not taken for
    // one.
    const std::size_t after = at + open.size();
    return after < text.size() &&
           (std::isspace(static_cast<unsigned char>(text[after])) || text[after] == '>' || text[after] == '/');
}

// The keybinds outside other keybinds, in order; comments are skipped. A keybind left
// open runs to the end of the text.
std::vector<Keybind> keybinds(std::string_view text) {
    std::vector<Keybind> found;
    int depth = 0;
    Keybind current;
    for (std::size_t at = 0; at < text.size();) {
        // Comments are skipped whole, inside keybinds too, so a commented-out tag neither counts
        // as a keybind nor upsets the depth. An unclosed comment hides the rest of the text.
        if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t close = text.find("-->", at + 4);
            at = close == std::string_view::npos ? text.size() : close + 3;
            continue;
        }
        if (opensKeybind(text, at)) {
            const std::size_t close = text.find('>', at);
            const std::size_t tagEnd = close == std::string_view::npos ? text.size() : close + 1;
            const std::string_view tag = text.substr(at, tagEnd - at);
            // A tag closed in itself, such as <keybind key="A-Tab"/>, has no closing tag to wait
            // for, so it is recorded at once and leaves the depth alone.
            const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
            // A keybind nested in another is the later part of a chain. It only changes the depth,
            // and the outermost one is recorded with everything in it.
            if (depth == 0) {
                current = {at, 0, 0, keyAttribute(tag)};
                if (empty) {
                    current.end = tagEnd;
                    found.push_back(current);
                }
            }
            if (!empty) ++depth;
            at = tagEnd;
            continue;
        }
        if (depth > 0 && text.compare(at, 10, "</keybind>") == 0) {
            at += 10;
            if (--depth == 0) {
                current.end = at;
                found.push_back(current);
            }
            continue;
        }
        ++at;
    }
    if (depth > 0) {
        current.end = text.size();
        found.push_back(current);
    }
    for (Keybind& keybind : found) {
        // Taking the following blanks along leaves the indent before a removed keybind to serve
        // the next one, so a cut leaves no empty line.
        keybind.endWithBlanks = keybind.end;
        while (keybind.endWithBlanks < text.size() &&
               std::isspace(static_cast<unsigned char>(text[keybind.endWithBlanks])))
            ++keybind.endWithBlanks;
    }
    return found;
}

// Compares what the spellings mean: "A-Tab" equals "Mod1-Tab". Two spellings that give no chord
// are not equal, even if their text is the same.
bool sameChord(const std::string& a, const std::string& b) {
    const auto first = chordOf(a);
    const auto second = chordOf(b);
    return first && second && first->modifiers == second->modifiers && equalFolded(first->key, second->key);
}

bool bound(const std::string& settings, const std::string& key) {
    for (const Keybind& keybind : keybinds(settings))
        if (sameChord(keybind.key, key)) return true;
    return false;
}

// "<size>\n" then that many bytes.
bool readSized(std::string_view& text, std::string& out) {
    const std::size_t line = text.find('\n');
    // At most 12 digits are taken, so the number built below cannot overflow a 64-bit size.
    if (line == std::string_view::npos || line == 0 || line > 12) return false;
    std::size_t size = 0;
    for (const char c : text.substr(0, line)) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    text.remove_prefix(line + 1);
    // A record cut short promises more bytes than are left, and is refused here.
    if (size > text.size()) return false;
    out = std::string(text.substr(0, size));
    text.remove_prefix(size);
    return true;
}

// The length in front lets the bytes hold line ends and tags without any escaping: "abc" becomes
// "3", a line end, then "abc".
void writeSized(std::string& out, std::string_view bytes) {
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
}

}  // namespace

OpenboxSwitcherTakeover::OpenboxSwitcherTakeover(std::string configFile, Reconfigure reconfigure)
    : configFile_(std::move(configFile)), reconfigure_(std::move(reconfigure)) {}

// Copies the stretches between the cut keybinds, with `from` marking where the next stretch
// starts. With "K" standing for a cut keybind, "aaKbb" gives "aabb" and one removal at offset 2.
OpenboxSwitcherTakeover::Cut OpenboxSwitcherTakeover::withoutCycling(const std::string& settings) {
    Cut cut;
    std::size_t from = 0;
    for (const Keybind& keybind : keybinds(settings)) {
        const auto chord = chordOf(keybind.key);
        if (!chord || !cycling(*chord)) continue;
        cut.written.append(settings, from, keybind.start - from);
        // The offset is a place in the shortened text, not in the original. Neighbouring keybinds
        // therefore share one offset, and their order in the list tells them apart.
        cut.removed.push_back(
            {cut.written.size(), keybind.key, settings.substr(keybind.start, keybind.endWithBlanks - keybind.start)});
        from = keybind.endWithBlanks;
    }
    cut.written.append(settings, from, std::string::npos);
    return cut;
}

std::optional<std::string> OpenboxSwitcherTakeover::withCyclingBack(const std::string& now, const Cut& cut) {
    // The file as the cut left it takes every keybind back where it was: what it seems to
    // bind now may be the cut's own doing (taking a keybind out can join the text around it
    // into the start of a comment).
    if (now == cut.written) {
        // Inserting backwards also keeps removals with the same offset in order: the second goes
        // in first, and the first then lands in front of it.
        std::string back = now;
        // From the last, so that the earlier places stay where they were.
        for (auto removal = cut.removed.rbegin(); removal != cut.removed.rend(); ++removal)
            back.insert(std::min(removal->offset, back.size()), removal->text);
        return back;
    }
    // The file has changed since the cut, so the offsets no longer apply. A chord that is bound
    // again keeps its present keybind, and the others go in together.
    std::vector<Removal> missing;
    for (const Removal& removal : cut.removed)
        if (!bound(now, removal.key)) missing.push_back(removal);
    if (missing.empty()) return now;
    std::string texts;
    for (const Removal& removal : missing) texts += removal.text;
    // The missing keybinds go just before the end of the keyboard section. Without such a section,
    // one is made at the end of the configuration.
    if (const std::size_t keyboard = now.find("<keyboard"); keyboard != std::string::npos)
        if (const std::size_t end = now.find("</keyboard>", keyboard); end != std::string::npos)
            return std::string(now).insert(end, texts);
    if (const std::size_t end = now.rfind("</openbox_config>"); end != std::string::npos)
        return std::string(now).insert(end, "<keyboard>\n" + texts + "</keyboard>\n");
    // No place to insert was found. restore then fails and leaves both the file and the record as
    // they are.
    return std::nullopt;
}

// Header, sized text of the cut file, number of removals, then the offset, sized key and sized
// text of each. The cut file is kept whole so that withCyclingBack can tell whether anything has
// changed since.
std::string OpenboxSwitcherTakeover::recordText(const Cut& cut) {
    std::string out(recordHeader);
    writeSized(out, cut.written);
    out += '\n' + std::to_string(cut.removed.size()) + '\n';
    for (const Removal& removal : cut.removed) {
        out += std::to_string(removal.offset) + '\n';
        writeSized(out, removal.key);
        out += '\n';
        writeSized(out, removal.text);
        out += '\n';
    }
    return out;
}

std::optional<OpenboxSwitcherTakeover::Cut> OpenboxSwitcherTakeover::parseRecord(const std::string& text) {
    std::string_view rest(text);
    if (!rest.starts_with(recordHeader)) return std::nullopt;
    rest.remove_prefix(recordHeader.size());
    Cut cut;
    const auto newline = [&rest] {
        if (rest.empty() || rest.front() != '\n') return false;
        rest.remove_prefix(1);
        return true;
    };
    // A count or an offset is a line of digits: read as sized text of its own length.
    const auto count = [&rest](std::size_t& out) {
        const std::size_t line = rest.find('\n');
        if (line == std::string_view::npos || line == 0 || line > 12) return false;
        out = 0;
        for (const char c : rest.substr(0, line)) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + static_cast<std::size_t>(c - '0');
        }
        rest.remove_prefix(line + 1);
        return true;
    };
    std::size_t removals = 0;
    // The order of reading must follow recordText exactly, since each part is found only by where
    // the one before it ended.
    if (!readSized(rest, cut.written) || !newline() || !count(removals)) return std::nullopt;
    for (std::size_t index = 0; index < removals; ++index) {
        Removal removal;
        // An offset past the end of the cut text could not have come from withoutCycling, so the
        // record is refused.
        if (!count(removal.offset) || removal.offset > cut.written.size() || !readSized(rest, removal.key) ||
            !newline() || !readSized(rest, removal.text) || !newline())
            return std::nullopt;
        cut.removed.push_back(std::move(removal));
    }
    // Bytes left over mean that the count and the content disagree, so nothing of the record is
    // used.
    if (!rest.empty()) return std::nullopt;
    return cut;
}

// Answers for any chord, not just the cycling ones. A chain counts by its first chord, and the
// modifiers have to be equal.
bool OpenboxSwitcherTakeover::bindsIn(const std::string& settings, platform::ModifierFlags modifiers,
                                      const std::string& key) {
    for (const Keybind& keybind : keybinds(settings)) {
        const auto chord = chordOf(keybind.key);
        if (chord && chord->modifiers == modifiers && equalFolded(chord->key, key)) return true;
    }
    return false;
}

bool OpenboxSwitcherTakeover::off() const { return exists(configFile_ + recordSuffix); }

bool OpenboxSwitcherTakeover::binds(platform::ModifierFlags modifiers, const std::string& key) const {
    const std::optional<std::string> settings = contents(configFile_);
    return settings && bindsIn(*settings, modifiers, key);
}

bool OpenboxSwitcherTakeover::disable() {
    const std::string record = configFile_ + recordSuffix;
    const std::string& file = configFile_;
    const std::optional<std::string> now = contents(file);
    if (!now) return false;
    std::string settings = *now;
    if (exists(record)) {
        // Keybinds still noted from before (a give-back that could not finish) are put
        // back first and cut again with the rest, so that the new note holds them all.
        const auto noted = contents(record);
        const auto earlier = noted ? parseRecord(*noted) : std::nullopt;
        const auto back = earlier ? withCyclingBack(settings, *earlier) : std::nullopt;
        // A record that cannot be read or merged stops here with the file and the record
        // untouched. Going on would overwrite the only copy of the keybinds noted earlier.
        if (!back) return false;
        settings = *back;
    }
    const Cut cut = withoutCycling(settings);
    // There was nothing to cut and nothing noted, so no file is written and openbox is left alone.
    if (cut.removed.empty() && !exists(record)) return true;
    // The note first: a crash between the two finds the keybinds noted and still there.
    if (!write(record, recordText(cut))) return false;
    // Compared with the file as read, not with the merged text: putting back and cutting again may
    // end at the same bytes, and then no write is needed.
    if (cut.written != *now && !write(file, cut.written)) return false;
    // Openbox goes on using the keybinds it has loaded until it is told to read the file again.
    return reconfigure_ && reconfigure_();
}

bool OpenboxSwitcherTakeover::restore() { return restore(configFile_, reconfigure_); }

bool OpenboxSwitcherTakeover::restore(const std::string& configFile, const Reconfigure& reconfigure) {
    const std::string record = configFile + recordSuffix;
    // With no record there is nothing to give back, so calling this twice does no harm.
    if (!exists(record)) return true;
    const auto noted = contents(record);
    const auto cut = noted ? parseRecord(*noted) : std::nullopt;
    if (!cut) return false;
    const std::string& file = configFile;
    const std::optional<std::string> now = contents(file);
    if (!now) return false;
    const std::optional<std::string> back = withCyclingBack(*now, *cut);
    if (!back) return false;
    // The file first: a crash between the two finds the keybinds back and leaves them.
    if (*back != *now && !write(file, *back)) return false;
    // On failure the record stays. The next attempt finds the keybinds bound, leaves the file as
    // it is and just asks openbox again.
    if (reconfigure && !reconfigure()) return false;
    TakeoverFiles::remove(record);
    return true;
}

std::optional<std::string> OpenboxSwitcherTakeover::configFile(const std::optional<std::string>& manager,
                                                               const std::optional<std::string>& named,
                                                               std::optional<long> pid, const std::string& display,
                                                               const Variable& ours) {
    if (!manager || !equalFolded(*manager, "openbox")) return std::nullopt;
    // A path named outright wins over everything below and is not checked for existence.
    if (named && !named->empty()) return named;
    // Without a process id the caller's own variables decide; with one they are replaced by those
    // of the running openbox, which may have been started with others.
    Variable variable = ours;
    std::map<std::string, std::string> variables;
    if (pid) {
        if (*pid <= 0) return std::nullopt;
        const std::string folder = "/proc/" + std::to_string(*pid);
        const auto name = contents(folder + "/comm");
        // A process id can be reused after openbox ends, so the process must still carry its name.
        // The kernel ends that name with a line end.
        if (!name || *name != "openbox\n") return std::nullopt;
        const auto environment = contents(folder + "/environ");
        if (!environment) return std::nullopt;
        // No stream: this runs at every start under openbox, and a stream would set up
        // the standard library's locales for it alone.
        for (const std::string_view line : platform::x11::pieces(*environment, '\0'))
            if (const auto equals = line.find('='); equals != std::string_view::npos)
                variables[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        // An openbox on another display may read another file, so its variables are not used.
        if (variables["DISPLAY"] != display) return std::nullopt;
        variable = [&variables](const char* key) -> std::optional<std::string> {
            const auto found = variables.find(key);
            if (found == variables.end()) return std::nullopt;
            return found->second;
        };
    }
    if (!variable) return std::nullopt;
    // An empty XDG_CONFIG_HOME counts as unset. With HOME at /home/u the path then becomes
    // /home/u/.config/openbox/rc.xml, and with neither variable there is none.
    std::string base = variable("XDG_CONFIG_HOME").value_or("");
    const std::string home = variable("HOME").value_or("");
    if (base.empty() && !home.empty()) base = home + "/.config";
    if (base.empty()) return std::nullopt;
    const std::string path = base + "/openbox/rc.xml";
    // Only a file that is there is returned, so none also covers an openbox without a
    // configuration file in this folder.
    if (exists(path)) return path;
    return std::nullopt;
}

bool OpenboxSwitcherTakeover::reconfigureOpenbox() {
    // Waits for the command to end. QProcess reports a failed start or a crash as a negative
    // number, so both count as failure here.
    return QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}) == 0;
}

}  // namespace veskadock
