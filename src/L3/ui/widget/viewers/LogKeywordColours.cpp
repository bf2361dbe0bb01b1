/*
 * Finds keywords by plain substring search, one pass over the block's text per table entry, and
 * merges a foreground colour into the document at each hit. Formatting leaves the characters
 * alone, so offsets taken from the text at the start stay valid throughout.
 */
#include "ui/widget/viewers/LogKeywordColours.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <utility>
#include <vector>

namespace ui {
namespace widget {

namespace {

const std::vector<std::pair<QString, QColor>>& colorMap() {
    // WARNING also matches inside WARNINGS and paints it again; with different colours the later
    // entry would win on the shared letters.
    static const std::vector<std::pair<QString, QColor>> map = {
        {QStringLiteral("WARNINGS"), QColor("yellow")},
        {QStringLiteral("WARNING"), QColor("yellow")},
        {QStringLiteral("SUMMARY"), QColor("green")},
        {QStringLiteral("INFO"), QColor("green")},
        {QStringLiteral("COMMAND"), QColor("green")},
        {QStringLiteral("ERRORS"), QColor("red")},
        {QStringLiteral("ERROR"), QColor("red")},
    };
    return map;
}

}  // namespace

void colourLogKeywords(const QTextBlock& block) {
    const QString text = block.text();
    for (const auto& [keyword, color] : colorMap()) {
        int at = text.indexOf(keyword, 0, Qt::CaseSensitive);
        if (at < 0) {
            continue;
        }
        QTextCharFormat format;
        format.setForeground(color);
        while (at >= 0) {
            QTextCursor range(block);
            // Cursor positions count from the document's start: ERROR at 6 in a block starting at
            // 100 selects 106 to 111.
            range.setPosition(block.position() + at);
            range.setPosition(block.position() + at + keyword.size(), QTextCursor::KeepAnchor);
            range.mergeCharFormat(format);
            at = text.indexOf(keyword, at + keyword.size(), Qt::CaseSensitive);
        }
    }
}

}  // namespace widget
}  // namespace ui
