/*
 * Asks fontconfig for its English sans-serif family and, where that isn't already first, prepends
 * it to the application font's family list.
 */
#include "Platform/linux/LatinFont.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>

namespace platform::x11 {

std::optional<std::string> latinSansFamily() {
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=en")), FcPatternDestroy);
    if (!pattern) return std::nullopt;
    // The configuration's rules and then the defaults have to be filled in before FcFontMatch; the
    // null configuration means the current one.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                        FcPatternDestroy);
    if (!match || result != FcResultMatch) return std::nullopt;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family) return std::nullopt;
    // The text belongs to the match pattern, which is destroyed on return, so it is copied out.
    return std::string(reinterpret_cast<const char*>(family));
}

void keepLatinTextInALatinFont() {
    const std::optional<std::string> latin = latinSansFamily();
    if (!latin) return;
    QFont font = QGuiApplication::font();
    QStringList families = font.families();
    if (families.isEmpty()) families = {font.family()};
    const QString wanted = QString::fromStdString(*latin);
    // With the family already in front, the font is left untouched, so a repeated call doesn't
    // prepend it twice.
    if (families.front() == wanted) return;
    families.prepend(wanted);
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}

}  // namespace platform::x11
