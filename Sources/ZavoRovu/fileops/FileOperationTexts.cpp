/*
 * Localizes a text key and throws the result as a ConfigError.
 */
#include "ZavoRovu/fileops/FileOperationTexts.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace zavorovu {

void refuse(std::string_view text) { throw ConfigError::invalid(L(text)); }

}  // namespace zavorovu
