#pragma once
// The date kind of a search field: a choice of "before", "after" or
// "between" and one or two date-time editors; gives one or two bound terms
// and farm filter records in farm seconds.

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include "ui/widget/lists/FieldTypeWidget.h"

namespace ui {
namespace widget {
namespace fieldtype {

class DateTypeWidget : public FieldTypeWidget {
    Q_OBJECT
public:
    explicit DateTypeWidget(QObject* parent = nullptr);

    static const QString& beforeText();
    static const QString& afterText();
    static const QString& betweenText();

    QComboBox* choiceCombo() const { return choice_; }
    QDateTimeEdit* fromEdit() const { return from_; }
    QDateTimeEdit* toEdit() const { return to_; }
    QLabel* andLabel() const { return and_; }

    void updateSearch();

protected:
    QWidget* buildWidget_(const QString& fieldName, const QVariant& from,
                          const QVariant& to) override;
    std::shared_ptr<FieldTypeWidget> create_() const override;
    void set_(const QList<model::Term>& terms) override;

private slots:
    void updateSearch(QDateTime dateTime);

private:
    QStringList choices_;
    QPointer<QComboBox> choice_;
    QPointer<QDateTimeEdit> from_;
    QPointer<QDateTimeEdit> to_;
    QPointer<QLabel> and_;
};

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
