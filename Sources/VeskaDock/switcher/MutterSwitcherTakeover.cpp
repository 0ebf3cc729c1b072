/*
 * Empties GNOME's window-cycling keybindings and later gives them back, working through three
 * replaceable Settings functions. disable reads every cycling key, writes the bound ones to the
 * record file and then sets them to the empty list; restore reads that file, sets the keys back
 * and removes it when all went well. The record's presence is the sole sign that keys are off, so
 * it has to be written before the first key changes and removed after the last one is back.
 * gsettings supplies the Settings that run the command-line tool.
 */
#include "VeskaDock/switcher/MutterSwitcherTakeover.h"

#include <sstream>

#include <QProcess>

#include "VeskaDock/switcher/TakeoverFiles.h"

namespace veskadock {

namespace {

using TakeoverFiles::equalFolded;

constexpr std::string_view recordHeader = "wharfline mutter keybindings 1\n";
constexpr const char* mutterSchema = "org.gnome.mutter.keybindings";
// gsettings answers in well under this; a hung bus must not hold the watchdog forever.
constexpr int toolTimeout = 10'000;

// Runs gsettings and blocks until it ends. A tool that cannot start, times out, crashes or exits
// with an error gives none, so callers can tell a failure from an empty answer.
std::optional<std::string> tool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(toolTimeout) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return process.readAllStandardOutput().toStdString();
}

// Takes off the line end that the tool prints after a value. Left on, it would put a blank line
// into the record, which parseRecord rejects.
std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// The quoted accelerators of a list ("['<Super>Tab', '<Alt>Tab']").
std::vector<std::string> accelerators(const std::string& value) {
    // Only quoted text counts, so the type prefix and brackets of "@as []" yield nothing.
    std::vector<std::string> found;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char quote = value[at];
        if (quote != '\'' && quote != '"') continue;
        const std::size_t close = value.find(quote, at + 1);
        if (close == std::string::npos) break;
        found.push_back(value.substr(at + 1, close - at - 1));
        // Moves to the closing quote and the loop steps past it; otherwise that quote would be
        // taken for the start of the next accelerator.
        at = close;
    }
    return found;
}

bool sameKey(std::string_view a, std::string_view b) {
    // The key above Tab is the grave accent's on the layouts that name it.
    const auto folded = [](std::string_view name) {
        // So "<Super>Above_Tab" matches a key given as "grave", whichever side uses which name.
        return equalFolded(name, "Above_Tab") ? std::string_view("grave") : name;
    };
    return equalFolded(folded(a), folded(b));
}

// "<Shift><Super>Tab"; none with a modifier that stands for none of the application's.
bool matches(std::string_view accelerator, platform::ModifierFlags modifiers, const std::string& key) {
    using platform::Modifier;
    // Collects the modifiers as a set, so their order and repeats do not matter: "<Shift><Alt>Tab"
    // and "<Alt><Shift>Tab" are the same.
    platform::ModifierFlags seen;
    while (accelerator.starts_with('<')) {
        const std::size_t close = accelerator.find('>');
        if (close == std::string_view::npos) return false;
        const std::string_view name = accelerator.substr(1, close - 1);
        if (equalFolded(name, "Shift"))
            seen |= Modifier::shift;
        else if (equalFolded(name, "Control") || equalFolded(name, "Ctrl") || equalFolded(name, "Primary"))
            seen |= Modifier::command;
        else if (equalFolded(name, "Alt") || equalFolded(name, "Mod1"))
            seen |= Modifier::option;
        else if (equalFolded(name, "Super") || equalFolded(name, "Mod4"))
            seen |= Modifier::control;
        else
            return false;
        accelerator.remove_prefix(close + 1);
    }
    // The sets must be equal, not merely overlap: "<Shift><Alt>Tab" does not match option with
    // Tab.
    return seen == modifiers && sameKey(accelerator, key);
}

}  // namespace

// The keys that disable empties; binds looks further, at everything that `all` lists.
const std::vector<std::string>& MutterSwitcherTakeover::cyclingKeys() {
    static const std::vector<std::string> keys{"switch-applications", "switch-applications-backward",
                                               "switch-windows",      "switch-windows-backward",
                                               "switch-group",        "switch-group-backward"};
    return keys;
}

MutterSwitcherTakeover::MutterSwitcherTakeover(std::string record, Settings settings)
    : record_(std::move(record)), settings_(std::move(settings)) {}

bool MutterSwitcherTakeover::empty(const std::string& value) { return accelerators(value).empty(); }

bool MutterSwitcherTakeover::bindsIn(const std::vector<std::string>& values, platform::ModifierFlags modifiers,
                                     const std::string& key) {
    for (const std::string& value : values)
        for (const std::string& accelerator : accelerators(value))
            if (matches(accelerator, modifiers, key)) return true;
    return false;
}

// One "key, tab, value" line for each key under the header, which parseRecord reads back.
std::string MutterSwitcherTakeover::recordText(const std::map<std::string, std::string>& values) {
    std::string out(recordHeader);
    for (const auto& [key, value] : values) out += key + '\t' + value + '\n';
    return out;
}

std::optional<std::map<std::string, std::string>> MutterSwitcherTakeover::parseRecord(const std::string& text) {
    if (!text.starts_with(recordHeader)) return std::nullopt;
    std::map<std::string, std::string> values;
    std::istringstream lines(text.substr(recordHeader.size()));
    for (std::string line; std::getline(lines, line);) {
        // The first tab splits the line, so a value may hold tabs of its own. A line without a
        // tab, or with nothing before it, makes the whole record invalid.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) return std::nullopt;
        values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // A last line without its line end was cut off in writing; taking it would give back a
    // shortened value.
    if (!text.ends_with('\n') && text.size() > recordHeader.size()) return std::nullopt;
    return values;
}

bool MutterSwitcherTakeover::off() const { return TakeoverFiles::exists(record_); }

bool MutterSwitcherTakeover::binds(platform::ModifierFlags modifiers, const std::string& key) const {
    if (!settings_.all) return false;
    std::vector<std::string> values;
    for (const auto& [name, value] : settings_.all()) values.push_back(value);
    return bindsIn(values, modifiers, key);
}

bool MutterSwitcherTakeover::disable() {
    // Keys still noted from before come back first, so that the new note holds them all.
    if (off() && !restore()) return false;
    std::map<std::string, std::string> noted;
    for (const std::string& key : cyclingKeys()) {
        const std::optional<std::string> value = settings_.get ? settings_.get(key) : std::nullopt;
        // One unreadable key stops the takeover here, before the record is written or any key is
        // changed.
        if (!value) return false;
        // A key that is already empty is not noted, so restore will not touch it.
        if (!empty(*value)) noted[key] = *value;
    }
    // Nothing was bound, so no record is written and off stays false.
    if (noted.empty()) return true;
    // The note first: a crash before the keys are emptied finds them as they were.
    if (!TakeoverFiles::write(record_, recordText(noted))) return false;
    bool emptied = true;
    // The set stands before `&& emptied` so that it runs for the remaining keys after one has
    // failed. The record stays in place then, and restore can give back what was emptied.
    for (const auto& [key, value] : noted) emptied = settings_.set(key, emptyList) && emptied;
    return emptied;
}

bool MutterSwitcherTakeover::restore() { return restore(record_, settings_); }

bool MutterSwitcherTakeover::restore(const std::string& record, const Settings& settings) {
    // Nothing noted means nothing to give back, so a repeated call succeeds.
    if (!TakeoverFiles::exists(record)) return true;
    const auto text = TakeoverFiles::contents(record);
    const auto noted = text ? parseRecord(*text) : std::nullopt;
    if (!noted || !settings.get || !settings.set) return false;
    bool back = true;
    for (const auto& [key, value] : *noted) {
        const std::optional<std::string> now = settings.get(key);
        if (!now) {
            // The other keys are still tried, but the record is kept for another attempt. That
            // attempt skips the keys already back, as they are no longer empty.
            back = false;
            continue;
        }
        // A key the user set meanwhile keeps the user's value.
        if (empty(*now)) back = settings.set(key, value) && back;
    }
    if (back) TakeoverFiles::remove(record);
    return back;
}

MutterSwitcherTakeover::Settings MutterSwitcherTakeover::gsettings() {
    Settings settings;
    settings.get = [](const std::string& key) -> std::optional<std::string> {
        const auto value = tool({QStringLiteral("get"), QString::fromLatin1(schema), QString::fromStdString(key)});
        if (!value) return std::nullopt;
        return trimmed(*value);
    };
    settings.set = [](const std::string& key, const std::string& value) {
        // The value goes as an argument of its own with no shell in between, so its quotes and
        // brackets arrive unchanged.
        return tool({QStringLiteral("set"), QString::fromLatin1(schema), QString::fromStdString(key),
                     QString::fromStdString(value)})
            .has_value();
    };
    settings.all = [] {
        std::vector<std::pair<std::string, std::string>> all;
        for (const char* name : {schema, mutterSchema}) {
            const auto listed = tool({QStringLiteral("list-recursively"), QString::fromLatin1(name)});
            // A schema that cannot be listed is passed over, and the other one still counts.
            if (!listed) continue;
            std::istringstream lines(*listed);
            // "<schema> <key> <value>"
            for (std::string line; std::getline(lines, line);) {
                // Only the first two spaces split the line, as the value may hold more:
                // "org.gnome.desktop.wm.keybindings switch-windows ['<Alt>Tab', '<Super>Tab']"
                // gives "switch-windows" and the whole list. A line with fewer spaces is skipped.
                const std::size_t first = line.find(' ');
                const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
                if (second == std::string::npos) continue;
                all.emplace_back(line.substr(first + 1, second - first - 1), trimmed(line.substr(second + 1)));
            }
        }
        return all;
    };
    return settings;
}

}  // namespace veskadock
