/*
 * Shows one read-only text through a document and view built once in the constructor; setText()
 * refills that same document and returns the view to the top, and clear() empties it through the
 * view.
 */
#include "ui/widget/viewers/FixedWidthText.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "config/InternalConfigManager.h"
#include "ui/PlainText.h"

namespace ui {
namespace widget {

FixedWidthText::FixedWidthText(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    document_ = new QTextDocument(this);
    // QPlainTextEdit refuses a document whose layout is not a QPlainTextDocumentLayout, so this
    // has to come before setDocument().
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
    textView_ = new QPlainTextEdit(this);
    textView_->setReadOnly(true);
    textView_->setCenterOnScroll(true);
    textView_->setDocument(document_);
    textView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(textView_);
}

FixedWidthText::~FixedWidthText() = default;

void FixedWidthText::setText(const QString& text) {
    textView_->setUpdatesEnabled(false);
    // Asked for at each text, so a changed font takes effect with the next setText().
    document_->setDefaultFont(config::InternalConfigManager::fixedFont());
    // The farm's callbacks and history may hold a line of any length, laid
    // out whole at each showing.
    document_->setPlainText(ui::boundedLines(text));
    textView_->setUpdatesEnabled(true);
    // Setting the cursor also scrolls it into view, which brings the first line back.
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    textView_->setTextCursor(cursor);
}

void FixedWidthText::clear() {
    textView_->clear();
}

}  // namespace widget
}  // namespace ui
