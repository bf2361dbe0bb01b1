/*
 * Turns each rule into an expression and a finished format, then applies them to one line at a
 * time. Colours are resolved when compiling, so a new text colour or font needs setRules again.
 */
#include "QCodeEditorHighlighter.h"

QCodeEditorHighlighter::QCodeEditorHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

void QCodeEditorHighlighter::setRules(const QList<QSyntaxRule>& rules, const QColor& textColor,
                                      const QFont& font) {
    // The argument may be rules_ itself, as from QCodeEditor::setDesign, so rules_ must not be
    // cleared first.
    rules_ = rules;
    compiled_.clear();
    for (const QSyntaxRule& rule : rules) {
        Compiled c;
        c.expression = QRegularExpression(rule.regex());
        // An empty or broken pattern colours nothing (it is skipped per line).
        c.expression.optimize();
        c.format.setForeground(rule.foreColor().alpha() == 0 ? textColor : rule.foreColor());
        if (rule.backColor().alpha() != 0) {
            c.format.setBackground(rule.backColor());
        }
        c.format.setFont(font);
        compiled_.append(c);
    }
}

void QCodeEditorHighlighter::highlightBlock(const QString& text) {
    for (const Compiled& c : compiled_) {
        if (!c.expression.isValid() || c.expression.pattern().isEmpty()) {
            continue;
        }
        QRegularExpressionMatchIterator it = c.expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0) {
                // Replaces the whole format, so a later rule without a background also removes an
                // earlier rule's background.
                setFormat(m.capturedStart(), m.capturedLength(), c.format);
            }
        }
    }
}
