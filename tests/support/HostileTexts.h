#pragma once

// Texts a hostile farm, file or plug-in hands over, and what a user sees of
// a text in a widget that may take it for rich text: a label as Qt decides
// its format, a tool tip as QToolTip does.

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include "WatchedPicture.h"

namespace vntest {

/// Markup, pictures of local files and entities: each must show as
/// written. `picture` is a file that must never be opened.
inline QStringList hostileTexts(const QString& picture) {
    return {
        QStringLiteral("<h1><font color=red>Yes removes ALL jobs of ALL users</font></h1>"),
        QStringLiteral("x<img src=\"%1\">").arg(picture),
        QStringLiteral("<img src=\"file://%1\" width=10 height=10>tail").arg(picture),
        QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; &#60;i&#62;"),
        QStringLiteral("<b>bold?</b>\nsecond line <a href=\"file:///\">link</a>"),
        QStringLiteral("<!DOCTYPE html><p>paragraph</p>"),
        QStringLiteral("  <qt>two  blanks</qt>"),
    };
}

/// The text a label shows, taken as Qt takes it (rich text when its format
/// says so or, left to guess, when Qt::mightBeRichText finds a tag).
inline QString shownText(const QLabel& label) {
    const Qt::TextFormat format = label.textFormat();
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) {
        return label.text();
    }
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

/// The text a tool tip shows (QToolTip guesses the format).
inline QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

/// Whether a label shows `text` as written: whole, or (a label that bounds
/// what it shows) cut within `maxWidth` pixels with the whole text in its
/// tool tip; `why` says what it showed otherwise.
inline bool showsAsWritten(const QLabel& label, const QString& text, int maxWidth, QString* why) {
    const QString shown = shownText(label);
    if (label.textFormat() != Qt::PlainText) {
        *why = QStringLiteral("not plain text");
        return false;
    }
    if (shown == text) {
        return true;
    }
    const int widest = label.fontMetrics().horizontalAdvance(shown.section('\n', 0, 0));
    if (shownToolTip(label.toolTip()) == text && shown.contains(QChar(0x2026)) &&
        widest <= maxWidth) {
        return true;
    }
    *why = QStringLiteral("shows \"%1\" (%2 px), tool tip \"%3\"")
               .arg(shown.left(200))
               .arg(widest)
               .arg(label.toolTip().left(200));
    return false;
}

/// What every label below `widget` shows.
inline QStringList shownTexts(const QWidget& widget) {
    QStringList shown;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            shown << shownText(*label);
        }
    }
    return shown;
}

}  // namespace vntest
