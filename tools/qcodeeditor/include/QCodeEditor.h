#pragma once
// A plain-text code editor with a line-number column, coloured by a design
// and an ordered list of rules (QSyntaxRule). Every line is matched by every
// rule in list order; a later rule's colour replaces an earlier one's on the
// characters both cover. No rule reaches across lines.
#include <QList>
#include <QPlainTextEdit>

#include "QCodeEditorDesign.h"
#include "QSyntaxRule.h"

class QCodeEditorHighlighter;

class QCodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QCodeEditor(QWidget* parent = nullptr);
    ~QCodeEditor() override;

    const QCodeEditorDesign& design() const { return design_; }
    /// Applies the font, the text and background colours and the
    /// line-number column's colours, and colours the text again.
    void setDesign(const QCodeEditorDesign& design);

    const QList<QSyntaxRule>& rules() const;
    /// Replaces every rule and colours the whole text again.
    void setRules(const QList<QSyntaxRule>& rules);

    /// Width of the line-number column in pixels.
    int lineColumnWidth() const;
    /// The line-number column (for tests and screenshots).
    QWidget* lineColumn() const { return lineColumn_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class QCodeEditorLineColumn;
    void paintLineColumn(QPaintEvent* event);
    void updateLineColumnWidth();
    void updateLineColumn(const QRect& rect, int dy);
    void highlightCurrentLine();

    QCodeEditorDesign design_;
    QCodeEditorHighlighter* highlighter_;
    QWidget* lineColumn_;
};
