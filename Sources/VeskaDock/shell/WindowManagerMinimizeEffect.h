#pragma once

#include <functional>
#include <optional>
#include <string>

#include "VeskaDock/menus/DockMinimizeEffect.h"

namespace veskadock {

// The minimize animation of the window manager that runs, in its own settings file:
// openbox's animateIconify in its rc.xml (on: the genie effect, off: the scale effect,
// which is no animation there), KWin's magic lamp or squash effect in its kwinrc. The
// window manager is asked for each menu, so one that replaced another is the one set.
// Another window manager offers no effect.
class WindowManagerMinimizeEffect final : public MinimizeEffectSetting {
public:
    struct Desktop {
        // The running window manager's name on its check window; none: unknown.
        std::function<std::optional<std::string>()> windowManager;
        // The settings file of the openbox that runs; none: no openbox.
        std::function<std::optional<std::string>()> openboxConfig;
        // Where KWin keeps its settings.
        std::string kwinConfig;
        // Has the window manager read its settings again; nothing waits for it.
        std::function<void()> reconfigureOpenbox;
        std::function<void()> reconfigureKWin;
    };

    explicit WindowManagerMinimizeEffect(Desktop desktop) : desktop_(std::move(desktop)) {}

    std::optional<DockMinimizeEffect> current() override;
    void apply(DockMinimizeEffect effect) override;

    // openbox animates iconifying unless its theme section turns animateIconify off.
    static DockMinimizeEffect openboxEffect(const std::string& settings);
    // The settings with animateIconify set for `effect`, all else as it was; none when
    // the text is no openbox settings file.
    static std::optional<std::string> withOpenboxEffect(const std::string& settings, DockMinimizeEffect effect);
    // The magic lamp when its plugin is on, else the squash effect KWin has by default.
    static DockMinimizeEffect kwinEffect(const std::string& settings);
    // The settings with one of the two plugins on and the other off, all else as it was.
    static std::string withKWinEffect(const std::string& settings, DockMinimizeEffect effect);

    // `kwinrc` in XDG_CONFIG_HOME, else in ~/.config.
    static std::string kwinConfigFile(const std::function<std::optional<std::string>(const char*)>& variable);
    // `openbox --reconfigure`, and KWin's reconfigure call on the session bus.
    static void reconfigureOpenboxNow();
    static void reconfigureKWinNow();

private:
    struct Target {
        std::string file;
        bool kwin = false;
    };
    std::optional<Target> target() const;

    Desktop desktop_;
};

}  // namespace veskadock
