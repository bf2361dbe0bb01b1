#pragma once
// The text kind of a search field: one line edit; every part of the typed
// text between separators becomes a "contains" term.

#include <QLineEdit>
#include <QPointer>

#include "ui/widget/lists/FieldTypeWidget.h"

namespace ui {
namespace widget {
namespace fieldtype {

class StringTypeWidget : public FieldTypeWidget {
    Q_OBJECT
public:
    explicit StringTypeWidget(QObject* parent = nullptr);

    QLineEdit* lineEdit() const { return lineEdit_; }

protected:
    QWidget* buildWidget_(const QString& fieldName, const QVariant& from,
                          const QVariant& to) override;
    std::shared_ptr<FieldTypeWidget> create_() const override;
    void set_(const QList<model::Term>& terms) override;

private:
    void textChanged(const QString& text);

    // The editor belongs to the widget tree of the field that shows it.
    QPointer<QLineEdit> lineEdit_;
};

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
