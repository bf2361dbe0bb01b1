#pragma once
// One colouring rule of a QCodeEditor: what it matches in a line (a list of
// whole words or a regular expression) and the colours of its matches.
#include <QColor>
#include <QString>
#include <QStringList>

class QSyntaxRule {
public:
    /// Matches nothing; transparent colours (the editor's text colour and
    /// background show).
    QSyntaxRule() = default;

    /// Matches any of the words as a whole word: a word boundary, the words
    /// as alternatives in list order, a word boundary. The words are taken
    /// as pattern text ("a.b" matches "a" then any character then "b")
    /// unless escape is true, when they match literally.
    void setKeywords(const QStringList& words, bool escape);
    /// A Perl-compatible pattern, case-sensitive, matched within one line.
    void setRegex(const QString& pattern) { regex_ = pattern; }
    void setForeColor(const QColor& color) { foreColor_ = color; }
    void setBackColor(const QColor& color) { backColor_ = color; }

    const QString& regex() const { return regex_; }
    const QColor& foreColor() const { return foreColor_; }
    const QColor& backColor() const { return backColor_; }

private:
    QString regex_;
    QColor foreColor_ = QColor(Qt::transparent);
    QColor backColor_ = QColor(Qt::transparent);
};
