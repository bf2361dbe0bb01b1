/*
 * Wraps a QLineEdit in a form of one row and passes its text and signals through, without a copy
 * of the text that could get out of step.
 */
#include "ui/widget/inputs/StringWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>

#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

StringWidget::StringWidget(QWidget* parent) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "StringWidget", QSize(400, 20));
    lineEdit_ = new QLineEdit(this);
    lineEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    // Named only after the form is begun and before endRowForm, which connects slots by object
    // name.
    support::addRowControl(layout, lineEdit_, "lineEdit");
    support::endRowForm(this, "StringWidget");
    // Fires for setText() as well as for typing.
    connect(lineEdit_, &QLineEdit::textChanged, this, &StringWidget::textChanged);
    connect(lineEdit_, &QLineEdit::editingFinished, this, &StringWidget::editingFinished);
}

StringWidget::~StringWidget() = default;

QString StringWidget::text() const {
    return lineEdit_->text();
}

void StringWidget::setText(const QString& text) {
    lineEdit_->setText(text);
}

}  // namespace widget
}  // namespace ui
