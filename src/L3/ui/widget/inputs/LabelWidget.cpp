/*
 * Shows a text in a label that fills the whole widget, and reads it back from that label, which
 * holds the only copy kept here.
 */
#include "ui/widget/inputs/LabelWidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/PlainText.h"

namespace ui {
namespace widget {

LabelWidget::LabelWidget(const QString& text, QWidget* parent) : Widget(parent) {
    // A plug-in's fixed text, shown as written.
    label_ = new QLabel(this);
    ui::setPlainLabelText(*label_, text);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

LabelWidget::~LabelWidget() = default;

// The same string that text() returns, wrapped for callers that handle values as QVariant.
QVariant LabelWidget::value() const {
    return QVariant(label_->text());
}

void LabelWidget::setText(const QString& text) {
    ui::setPlainLabelText(*label_, text);
}

QString LabelWidget::text() const {
    return label_->text();
}

}  // namespace widget
}  // namespace ui
