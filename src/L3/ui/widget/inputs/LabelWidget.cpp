#include "ui/widget/inputs/LabelWidget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {
namespace widget {

LabelWidget::LabelWidget(const QString& text, QWidget* parent) : Widget(parent) {
    label_ = new QLabel(text, this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

LabelWidget::~LabelWidget() = default;

QVariant LabelWidget::value() const {
    return QVariant(label_->text());
}

void LabelWidget::setText(const QString& text) {
    label_->setText(text);
}

QString LabelWidget::text() const {
    return label_->text();
}

}  // namespace widget
}  // namespace ui
