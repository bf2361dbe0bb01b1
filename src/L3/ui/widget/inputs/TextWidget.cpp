/*
 * Wraps an EditTextWidget in a row form as a plain-text input of several lines. setPlainText takes
 * text whose line breaks are written as backslash and n, while toPlainText returns real newline
 * characters, so the two are not mirror images: a caller passing text from one widget to another
 * must escape it in between.
 */
#include "ui/widget/inputs/TextWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTextCursor>

#include "ui/widget/inputs/EditTextWidget.h"
#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

TextWidget::TextWidget(QWidget* parent, bool emitOnEveryChange) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "TextWidget", QSize(400, 70));
    textEdit_ = new EditTextWidget(this);
    textEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    textEdit_->setAcceptRichText(false);
    support::addRowControl(layout, textEdit_, "textEdit");
    support::endRowForm(this, "TextWidget");
    // With the flag set, textChanged goes out on each edit and once more when editing finishes;
    // without it, only at the finish.
    if (emitOnEveryChange) {
        connect(textEdit_, &QTextEdit::textChanged, this, &TextWidget::textChanged);
    }
    connect(textEdit_, &EditTextWidget::finishedEditing, this, &TextWidget::textChanged);
}

TextWidget::~TextWidget() = default;

void TextWidget::setPlainText(const QString& text) {
    textEdit_->clear();
    if (text.isEmpty()) {
        return;
    }
    // Each part becomes a paragraph of plain text: texts that look like
    // markup are shown as they are, never rendered.
    const QStringList parts = text.split(QStringLiteral("\\n"), Qt::KeepEmptyParts);
    QTextCursor cursor(textEdit_->document());
    // A break goes before each part but the first, so "a\\n\\nb" gives three paragraphs, the
    // middle one blank.
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            cursor.insertBlock();
        }
        cursor.insertText(parts.at(i));
    }
}

QString TextWidget::toPlainText() const {
    return textEdit_->toPlainText();
}

}  // namespace widget
}  // namespace ui
