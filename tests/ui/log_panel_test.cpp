/*
 * Tests the log panel's line appending and clearing through the lines of its plain-text edit, and
 * checks that the fixed-pitch font for name lists keeps its pixel size, boldness and equal letter
 * widths.
 */
#include "ui/fonts.h"
#include "ui/log_panel.h"
#include "ui/memo_lines.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace wright::ui {
namespace {

TEST(LogPanel, AppendsWholeLinesAndEmpties) {
    QPlainTextEdit edit;
    LogPanel log(&edit);
    log.appendLine(QStringLiteral("Loading File MAPS.BSA..."));
    log.appendLine(QStringLiteral("File Loaded."));
    EXPECT_EQ(memoLines(&edit), (QStringList{QStringLiteral("Loading File MAPS.BSA..."), QStringLiteral("File Loaded.")}));
    log.clear();
    EXPECT_TRUE(memoLines(&edit).isEmpty());
    // After a clear, an empty line still counts as a line of its own, ahead of "x".
    log.appendLine(QString());
    log.appendLine(QStringLiteral("x"));
    EXPECT_EQ(memoLines(&edit), (QStringList{QString(), QStringLiteral("x")}));
}

TEST(Fonts, NameListFontIsFixedPitchAtItsPixelSize) {
    const QFont font = fixedPitchFont(13, true);
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(font.bold());
    const QFontMetrics metrics(font);
    // Eight narrow letters measuring as wide as eight wide ones shows that the font actually drawn
    // is fixed-pitch, not only the one requested.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiiiiii")), metrics.horizontalAdvance(QStringLiteral("WWWWWWWW")));
}

}  // namespace
}  // namespace wright::ui
