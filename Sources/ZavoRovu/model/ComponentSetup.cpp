/*
 * Checks and tidies an item before it is stored, working on a copy so that a refusal leaves the
 * caller's item as it was. Only folder stacks and links have rules of their own; other kinds get
 * just the name treatment.
 */
#include "ZavoRovu/model/ComponentSetup.h"

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/foundation/Url.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <optional>
#include <string>

namespace zavorovu::ComponentSetup {

namespace {

std::optional<Url> webAddress(std::string_view typed) {
    std::string text = unicode::trimmingWhitespaceAndNewlines(typed);
    if (text.find("://") == std::string::npos) text.insert(0, "https://");
    // The parser itself refuses white space anywhere, user information and empty hosts.
    auto parsed = Url::parse(text);
    if (!parsed.url || (parsed.url->scheme != "https" && parsed.url->scheme != "http")) return std::nullopt;
    return std::move(parsed.url);
}

}  // namespace

DockItem prepared(const DockItem& item) {
    DockItem result = item;
    result.name = unicode::characterPrefix(unicode::trimmingWhitespaceAndNewlines(item.name), maximumNameCharacters);
    if (result.name.empty()) result.name = title(item.kind);

    switch (item.kind) {
        case ItemKind::folderStack:
            if (result.target.empty() && result.files.empty()) throw ConfigError::invalid(L("请先选择至少一个文件夹"));
            break;
        case ItemKind::link: {
            const auto address = webAddress(item.target);
            if (!address) throw ConfigError::invalid(L("请输入有效网页地址，例如 https://www.example.com"));
            result.target = address->text();
            // This also catches a blank name, which was replaced by the kind's title above.
            if (result.name == title(ItemKind::link)) result.name = address->displayHost();
            break;
        }
        default: break;
    }
    return result;
}

}  // namespace zavorovu::ComponentSetup
