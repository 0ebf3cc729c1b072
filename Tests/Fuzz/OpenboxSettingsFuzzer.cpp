// openbox's rc.xml as the user or a settings tool wrote it, and the note the takeover
// keeps of what it cut. Cutting the window-cycling keybinds out of a file and putting
// them back into the file as the cut left it gives the file again; a note written reads
// as its cut, and a note read writes back as itself. A file the user changed meanwhile
// takes the keybinds back, or is refused, never worse.
//
// Input: the settings, then after a NUL the file as the user changed it, and after
// another a note as found on disk.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using veskadock::OpenboxSwitcherTakeover;
using wharfline::fuzz::require;

void noteReadsBack(const OpenboxSwitcherTakeover::Cut& cut) {
    const auto again = OpenboxSwitcherTakeover::parseRecord(OpenboxSwitcherTakeover::recordText(cut));
    require(again.has_value() && *again == cut, "a note written reads as its cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 2);
    const std::string settings(parts.main), changed(parts.extras[0]), note(parts.extras[1]);

    const auto cut = OpenboxSwitcherTakeover::withoutCycling(settings);
    std::size_t removed = 0;
    for (const auto& removal : cut.removed) {
        require(removal.offset <= cut.written.size(), "a keybind was cut from within the file");
        removed += removal.text.size();
    }
    require(cut.written.size() + removed == settings.size(), "a cut loses no byte but those of the keybinds");
    const auto back = OpenboxSwitcherTakeover::withCyclingBack(cut.written, cut);
    require(back.has_value() && *back == settings, "the keybinds cut go back where they were");
    noteReadsBack(cut);

    if (const auto user = OpenboxSwitcherTakeover::withCyclingBack(changed, cut))
        require(user->size() >= changed.size(), "giving back drops nothing the user wrote");

    if (const auto noted = OpenboxSwitcherTakeover::parseRecord(note)) {
        noteReadsBack(*noted);
        (void)OpenboxSwitcherTakeover::withCyclingBack(changed, *noted);
    }
    (void)OpenboxSwitcherTakeover::bindsIn(settings, platform::ModifierFlags(platform::Modifier::option), "Tab");
    return 0;
}
