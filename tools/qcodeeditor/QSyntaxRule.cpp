/*
 * Builds a rule's pattern from a word list.
 */
#include "QSyntaxRule.h"

#include <QRegularExpression>

void QSyntaxRule::setKeywords(const QStringList& words, bool escape) {
    QStringList parts;
    parts.reserve(words.size());
    for (const QString& word : words) {
        parts.append(escape ? QRegularExpression::escape(word) : word);
    }
    // The words "if" and "int" give \b(if|int)\b, so "print" stays unmatched.
    regex_ = QStringLiteral("\\b(") + parts.join(QLatin1Char('|')) + QStringLiteral(")\\b");
}
