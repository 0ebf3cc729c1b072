#include "Platform/linux/LatinFont.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

namespace platform::x11 {
namespace {

// The font of the glyph run that draws `text` in `font`, by family.
QString familyDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.front().rawFont().familyName();
}

// The application font a Chinese locale gives (a CJK family for "sans-serif"): Latin
// text is drawn in the Latin family with its narrow apostrophe, Chinese still in the CJK
// one.
TEST(LatinFont, LatinTextKeepsALatinFontBesideAChineseOne) {
    const QFont before = QGuiApplication::font();
    const QFont chinese(QStringLiteral("WenQuanYi Micro Hei"));
    ASSERT_EQ(QFontInfo(chinese).family(), QStringLiteral("WenQuanYi Micro Hei")) << "scripts/setup installs it";
    const auto latin = latinSansFamily();
    ASSERT_TRUE(latin);
    EXPECT_NE(*latin, "WenQuanYi Micro Hei");

    QGuiApplication::setFont(chinese);
    keepLatinTextInALatinFont();
    const QFont kept = QGuiApplication::font();
    EXPECT_EQ(familyDrawing(QStringLiteral("you’re"), kept).toStdString(), *latin);
    EXPECT_EQ(familyDrawing(QStringLiteral("窗口"), kept), QStringLiteral("WenQuanYi Micro Hei"));
    const QFontMetricsF metrics(kept);
    EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("’")), metrics.horizontalAdvance(QStringLiteral("中")) / 2);
    QGuiApplication::setFont(before);
}

}  // namespace
}  // namespace platform::x11
