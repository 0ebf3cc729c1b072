#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QImage>

namespace platform {
class IconProvider;
}

namespace veskadock::SymbolPictures {

// The icon-theme names that stand for a symbol of the configuration ("arrow.down.circle.fill"),
// the closest first; empty for a symbol the themes have no counterpart of.
std::vector<std::string> themeNames(std::string_view symbol);

// The symbol's picture, `pixels` a side: the icon theme's where `icons` has one, else a
// drawing of our own. Ours, and a theme's symbolic icon, carry the symbolic mark, so they
// are drawn in the colour of the text around them. Main thread (as the provider's themes).
QImage picture(const platform::IconProvider& icons, std::string_view symbol, int pixels);

// Our own drawing of the symbol, marked symbolic; a rounded outline for a symbol we have
// no drawing of. Any thread.
QImage drawn(std::string_view symbol, int pixels);

}  // namespace veskadock::SymbolPictures
