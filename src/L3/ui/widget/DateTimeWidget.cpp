/*
 * Wraps a date and time editor as a form field and reports changes, whether typed or set by code,
 * with the editor's current value. The editor is the sole holder of that value.
 */
#include "ui/widget/DateTimeWidget.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>

namespace ui {
namespace widget {

DateTimeWidget::DateTimeWidget(QWidget* parent) : Widget(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("DateTimeWidget"));
    }
    resize(400, 25);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QDateTimeEdit(this);
    edit_->setObjectName(QStringLiteral("dateTime"));
    layout->addWidget(edit_);
    setWindowTitle(QCoreApplication::translate("DateTimeWidget", "Form"));
    QMetaObject::connectSlotsByName(this);
    // Starts five minutes (300 seconds) from now. This is set before the connection below, so the
    // initial value isn't announced as a change.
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
