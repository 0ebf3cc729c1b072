/*
 * Decides whether a native browser action may go ahead: the URL batch is checked first, then the
 * stored callback is asked.
 */
#include "VeskaDock/browser/BrowserInteractionContext.h"

#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

BrowserInteractionContext BrowserInteractionContext::system(bool backgroundTest) {
    return BrowserInteractionContext{[backgroundTest](BrowserNativeAction, const std::vector<std::string>&,
                                                      const std::optional<std::string>&) { return !backgroundTest; }};
}

bool BrowserInteractionContext::permits(BrowserNativeAction action, const std::vector<std::string>& urls,
                                        const std::optional<std::string>& target) const {
    try {
        // Only whether this throws matters here; the paths it returns are dropped.
        zavorovu::BrowserMetadata::validate(urls);
    } catch (const zavorovu::ConfigError&) {
        return false;
    }
    // An empty callback refuses as well, where calling it would throw.
    return authorize && authorize(action, urls, target);
}

}  // namespace veskadock
