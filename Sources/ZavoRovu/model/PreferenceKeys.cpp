#include "ZavoRovu/model/PreferenceKeys.h"

namespace zavorovu::PreferenceKeys {

const std::set<std::string, std::less<>>& retiredWindowPreviewPreferences() {
    // Built once; the initialisation of a function-local static is thread-safe.
    static const std::set<std::string, std::less<>> keys{
        "previewLabels",      "previewCompact", "previewMinimized", "previewHidden",   "previewQuality",
        "previewAspect",      "previewRows",    "previewControls",  "previewDismissDelay", "previewOtherSpaces",
        "previewSort",        "previewColumns", "previewWidth",     "previewExcluded", "previewTitleFilter",
    };
    return keys;
}

}  // namespace zavorovu::PreferenceKeys
