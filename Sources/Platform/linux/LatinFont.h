#pragma once

#include <optional>
#include <string>

namespace platform::x11 {

// The family fontconfig gives English text for "sans-serif", whatever the user's locale.
// Under a Chinese locale the plain "sans-serif" is a CJK font, whose Latin punctuation
// (’ “ ”) is full width.
std::optional<std::string> latinSansFamily();

// Puts that family before the application font's own, so Latin text keeps Latin glyphs
// and every other script falls back to the font the locale chose. Needs the
// QGuiApplication; nothing changes where the two are one family.
void keepLatinTextInALatinFont();

}  // namespace platform::x11
