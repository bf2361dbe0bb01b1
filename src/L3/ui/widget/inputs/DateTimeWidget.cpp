/*
 * Wraps a QDateTimeEdit in a one-row form. The edit box holds the value, and its changes leave as
 * the widget's own dateTimeChanged.
 */
#include "ui/widget/inputs/DateTimeWidget.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>

#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

DateTimeWidget::DateTimeWidget(QWidget* parent) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "DateTimeWidget", QSize(400, 25));
    edit_ = new QDateTimeEdit(this);
    support::addRowControl(layout, edit_, "dateTime");
    support::endRowForm(this, "DateTimeWidget");
    // Set before the connection below, so the starting time, 300 seconds ahead, sends no
    // dateTimeChanged.
    edit_->setDateTime(QDateTime::currentDateTime().addSecs(300));
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this,
            [this] { emit dateTimeChanged(edit_->dateTime()); });
}

DateTimeWidget::~DateTimeWidget() = default;

void DateTimeWidget::setDateTime(QDateTime dateTime) {
    edit_->setDateTime(dateTime);
}

QDateTime DateTimeWidget::dateTime() const {
    return edit_->dateTime();
}

}  // namespace widget
}  // namespace ui
