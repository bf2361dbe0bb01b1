#pragma once
// The colours and font of a QCodeEditor: its text and background, and the
// line-number column's numbers and background.
#include <QColor>
#include <QFont>

class QCodeEditorDesign {
public:
    /// Dark grey text on white, numbers in grey on a light column, lines
    /// numbered from 1, the application's fixed-width font.
    QCodeEditorDesign();

    const QColor& editorTextColor() const { return editorTextColor_; }
    const QColor& editorBackColor() const { return editorBackColor_; }
    const QColor& lineColumnTextColor() const { return lineColumnTextColor_; }
    const QColor& lineColumnBackColor() const { return lineColumnBackColor_; }
    const QColor& activeLineColor() const { return activeLineColor_; }
    const QFont& editorFont() const { return editorFont_; }
    /// Whether the first line is numbered 1 (else 0).
    bool firstLineAsOne() const { return firstLineAsOne_; }

    void setEditorTextColor(const QColor& color) { editorTextColor_ = color; }
    void setEditorBackColor(const QColor& color) { editorBackColor_ = color; }
    void setLineColumnTextColor(const QColor& color) { lineColumnTextColor_ = color; }
    void setLineColumnBackColor(const QColor& color) { lineColumnBackColor_ = color; }
    void setActiveLineColor(const QColor& color) { activeLineColor_ = color; }
    void setEditorFont(const QFont& font) { editorFont_ = font; }
    void setFirstLineAsOne(bool one) { firstLineAsOne_ = one; }

private:
    QColor editorTextColor_;
    QColor editorBackColor_;
    QColor lineColumnTextColor_;
    QColor lineColumnBackColor_;
    QColor activeLineColor_;
    QFont editorFont_;
    bool firstLineAsOne_ = true;
};
