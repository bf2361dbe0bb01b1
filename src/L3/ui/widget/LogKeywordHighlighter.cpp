/*
 * Runs over each text block once per keyword and gives every occurrence the keyword's colour. The
 * keyword table is built once and shared by all highlighters, and no state passes from one block
 * to the next.
 */
#include "ui/widget/LogKeywordHighlighter.h"

#include <QColor>
#include <QTextCharFormat>
#include <utility>
#include <vector>

namespace ui {
namespace widget {

namespace {

// Keywords may overlap: WARNINGS is also found as WARNING, whose pass recolours the first seven
// characters. Both entries must keep the same colour, or the word would show two.
const std::vector<std::pair<QString, QColor>>& colorMap() {
    static const std::vector<std::pair<QString, QColor>> map = {
        {QStringLiteral("WARNINGS"), QColor("yellow")}, {QStringLiteral("WARNING"), QColor("yellow")},
        {QStringLiteral("SUMMARY"), QColor("green")},   {QStringLiteral("INFO"), QColor("green")},
        {QStringLiteral("COMMAND"), QColor("green")},   {QStringLiteral("ERRORS"), QColor("red")},
        {QStringLiteral("ERROR"), QColor("red")},
    };
    return map;
}

}  // namespace

LogKeywordHighlighter::LogKeywordHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

void LogKeywordHighlighter::highlightBlock(const QString& text) {
    // Most lines hold no upper-case E, W, S, I or C run at all.
    for (const auto& [keyword, color] : colorMap()) {
        int at = text.indexOf(keyword, 0, Qt::CaseSensitive);
        if (at < 0) {
            continue;
        }
        QTextCharFormat format;
        format.setForeground(color);
        while (at >= 0) {
            setFormat(at, keyword.size(), format);
            // Resumes behind the match, so the loop advances: in "ERROR ERROR" it finds 0,
            // searches from 5 and finds 6.
            at = text.indexOf(keyword, at + keyword.size(), Qt::CaseSensitive);
        }
    }
}

}  // namespace widget
}  // namespace ui
