/*
 * Keeps a line-number column beside the text and colours the text through a highlighter bound to
 * the document. Block-count, scroll and cursor signals drive the column's width, its repainting
 * and the current-line highlight. The column paints nothing itself: its paint event comes back to
 * the editor, which has the block geometry. Design and rules meet in the highlighter, so a change
 * of either compiles the rules again.
 */
#include "QCodeEditor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include "QCodeEditorHighlighter.h"

class QCodeEditorLineColumn : public QWidget {
public:
    explicit QCodeEditorLineColumn(QCodeEditor* editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return QSize(editor_->lineColumnWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintLineColumn(event); }

private:
    QCodeEditor* editor_;
};

QCodeEditor::QCodeEditor(QWidget* parent)
    : QPlainTextEdit(parent),
      highlighter_(new QCodeEditorHighlighter(document())),
      lineColumn_(new QCodeEditorLineColumn(this)) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this](int) { updateLineColumnWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &QCodeEditor::updateLineColumn);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QCodeEditor::highlightCurrentLine);
    // Runs last because setDesign uses both the highlighter and the column.
    setDesign(design_);
}

QCodeEditor::~QCodeEditor() = default;

void QCodeEditor::setDesign(const QCodeEditorDesign& design) {
    design_ = design;
    setFont(design.editorFont());
    QPalette p = palette();
    p.setColor(QPalette::Base, design.editorBackColor());
    p.setColor(QPalette::Text, design.editorTextColor());
    setPalette(p);
    updateLineColumnWidth();
    lineColumn_->update();
    highlightCurrentLine();
    // The compiled formats hold the text colour and font, so the unchanged rules are compiled
    // again for the new design.
    highlighter_->setRules(highlighter_->rules(), design.editorTextColor(), design.editorFont());
    highlighter_->rehighlight();
}

const QList<QSyntaxRule>& QCodeEditor::rules() const {
    return highlighter_->rules();
}

void QCodeEditor::setRules(const QList<QSyntaxRule>& rules) {
    highlighter_->setRules(rules, design_.editorTextColor(), design_.editorFont());
    highlighter_->rehighlight();
}

int QCodeEditor::lineColumnWidth() const {
    int digits = 1;
    // One digit more for each division by ten: 250 lines go 250, 25, 2 and give three digits, so
    // with 8-pixel digits the column is 34 pixels wide.
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10) {
        ++digits;
    }
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void QCodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    lineColumn_->setGeometry(QRect(cr.left(), cr.top(), lineColumnWidth(), cr.height()));
}

void QCodeEditor::updateLineColumnWidth() {
    // The top margin stays 0 so that a y in the viewport is the same y in the column;
    // updateLineColumn and paintLineColumn rely on it.
    setViewportMargins(lineColumnWidth(), 0, 0, 0);
}

void QCodeEditor::updateLineColumn(const QRect& rect, int dy) {
    // A scroll moves the pixels already painted, and only the uncovered strip is painted anew.
    if (dy != 0) {
        lineColumn_->scroll(0, dy);
    } else {
        lineColumn_->update(0, rect.y(), lineColumn_->width(), rect.height());
    }
    if (rect.contains(viewport()->rect())) {
        updateLineColumnWidth();
    }
}

void QCodeEditor::highlightCurrentLine() {
    QList<QTextEdit::ExtraSelection> selections;
    if (design_.activeLineColor().alpha() != 0) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(design_.activeLineColor());
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // Without a selection the full-width property colours just the cursor's line.
        line.cursor.clearSelection();
        selections.append(line);
    }
    // Also runs with an empty list, which removes an earlier highlight once the colour is
    // transparent.
    setExtraSelections(selections);
}

void QCodeEditor::paintLineColumn(QPaintEvent* event) {
    QPainter painter(lineColumn_);
    painter.fillRect(event->rect(), design_.lineColumnBackColor());
    painter.setPen(design_.lineColumnTextColor());
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + (design_.firstLineAsOne() ? 1 : 0);
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    // Leaves 5 of the 10 spare pixels between the numbers and the text.
    const int width = lineColumn_->width() - 5;
    while (block.isValid() && top <= event->rect().bottom()) {
        // Hidden blocks and those above the exposed area are not drawn but still advance the
        // number.
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}
