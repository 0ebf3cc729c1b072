#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/foundation/RawValues.h"

namespace veskadock {

// The native actions of the stack browser that act on the user's files through the
// system; each asks the gate first.
enum class BrowserNativeAction { inspect, editTags, applications, openApplication, chooseApplication, preview, share };

// The gate of the browser's native actions. Copies share the callback.
struct BrowserInteractionContext {
    // Action, the "file:" URLs acted on in selection order, and the chosen application's
    // URL for `openApplication` (none otherwise); true lets the action happen.
    using Authorize =
        std::function<bool(BrowserNativeAction, const std::vector<std::string>&, const std::optional<std::string>&)>;
    Authorize authorize;

    // The running application's gate: everything passes, except in the background test
    // mode, where nothing does.
    static BrowserInteractionContext system(bool backgroundTest);

    // A batch that is no 1 to 128 local file URLs is refused before `authorize` hears of
    // it; otherwise `authorize` decides. A refusal is silent.
    bool permits(BrowserNativeAction action, const std::vector<std::string>& urls,
                 const std::optional<std::string>& target = std::nullopt) const;
};

}  // namespace veskadock

template <>
struct zavorovu::RawValues<veskadock::BrowserNativeAction> {
    using A = veskadock::BrowserNativeAction;
    static constexpr std::array cases{std::pair{A::inspect, std::string_view("inspect")},
                                      std::pair{A::editTags, std::string_view("editTags")},
                                      std::pair{A::applications, std::string_view("applications")},
                                      std::pair{A::openApplication, std::string_view("openApplication")},
                                      std::pair{A::chooseApplication, std::string_view("chooseApplication")},
                                      std::pair{A::preview, std::string_view("preview")},
                                      std::pair{A::share, std::string_view("share")}};
};
