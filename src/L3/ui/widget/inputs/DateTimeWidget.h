#pragma once

#include <QDateTime>

#include "bridge/Widget.h"

class QDateTimeEdit;

namespace ui {
namespace widget {

/// A date and time; a new one shows five minutes from now.
class DateTimeWidget : public Widget {
    Q_OBJECT
public:
    explicit DateTimeWidget(QWidget* parent);
    ~DateTimeWidget() override;

    void setDateTime(QDateTime dateTime);
    QDateTime dateTime() const;
    QDateTimeEdit* dateTimeEdit() const { return edit_; }

signals:
    void dateTimeChanged(QDateTime dateTime);

private:
    QDateTimeEdit* edit_;
};

}  // namespace widget
}  // namespace ui
