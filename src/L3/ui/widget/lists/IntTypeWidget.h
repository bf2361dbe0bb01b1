#pragma once
// The integer kind of a search field: a choice of "less than", "greater
// than" or "between" and one or two spin boxes; gives one or two bound
// terms and the matching farm filter records.

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QStringList>

#include "ui/widget/lists/FieldTypeWidget.h"

namespace ui {
namespace widget {
namespace fieldtype {

class IntTypeWidget : public FieldTypeWidget {
    Q_OBJECT
public:
    explicit IntTypeWidget(QObject* parent = nullptr);

    static const QString& lessText();
    static const QString& greaterText();
    static const QString& betweenText();

    QComboBox* choiceCombo() const { return choice_; }
    QSpinBox* fromSpin() const { return from_; }
    QSpinBox* toSpin() const { return to_; }
    QLabel* andLabel() const { return and_; }

    void updateSearch();

protected:
    QWidget* buildWidget_(const QString& fieldName, const QVariant& from,
                          const QVariant& to) override;
    std::shared_ptr<FieldTypeWidget> create_() const override;
    void set_(const QList<model::Term>& terms) override;

private slots:
    void updateSearch(int);

private:
    QStringList choices_;
    QPointer<QComboBox> choice_;
    QPointer<QSpinBox> from_;
    QPointer<QSpinBox> to_;
    QPointer<QLabel> and_;
};

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
