#include "ZavoRovu/model/ConfigJsonValues.h"

#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu::configcoding {

std::string describe(const Path& path) {
    std::vector<const Path*> chain;
    for (const Path* step = &path; step && step->parent; step = step->parent) chain.push_back(step);
    if (chain.empty()) return "the document";
    std::string text;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->index != Path::noIndex) {
            text += "[" + decimal::formatInteger(static_cast<std::int64_t>((*step)->index)) + "]";
        } else {
            if (!text.empty()) text += ".";
            text += (*step)->key;
        }
    }
    return text;
}

void fail(const Path& path, std::string_view problem) {
    throw ConfigCodingError(describe(path) + ": " + std::string(problem));
}

}  // namespace zavorovu::configcoding
