#pragma once
// The syntax highlighter behind QCodeEditor: the rules compiled once, run
// over every line in order.
#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "QSyntaxRule.h"

class QCodeEditorHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit QCodeEditorHighlighter(QTextDocument* document);

    const QList<QSyntaxRule>& rules() const { return rules_; }
    /// Compiles the rules; the caller colours again (rehighlight).
    void setRules(const QList<QSyntaxRule>& rules, const QColor& textColor, const QFont& font);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Compiled {
        QRegularExpression expression;
        QTextCharFormat format;
    };
    QList<QSyntaxRule> rules_;
    QList<Compiled> compiled_;
};
