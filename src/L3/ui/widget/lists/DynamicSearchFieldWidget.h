#pragma once
// One row's search field of the advanced filter panel: a typed editor for
// one list column whose input becomes filter-text terms prefixed with the
// column ("priority:>=10,priority:<=20") and farm filter records.

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "model/Filter.h"
#include "model/Term.h"

namespace Ui {
class DynamicSearchFieldWidget;
}

namespace ui {
namespace widget {

namespace fieldtype {
class FieldTypeWidget;
}

class DynamicSearchFieldWidget : public QWidget {
    Q_OBJECT
public:
    /// The value's type chooses the kind of editor; it must have one
    /// (fieldtype::buildField() not null).
    DynamicSearchFieldWidget(const QString& name, const QString& fieldName,
                             const QVariant& fromValue, const QVariant& toValue,
                             QWidget* parent = nullptr);
    ~DynamicSearchFieldWidget() override;

    QString searchTerm() const { return searchTerm_; }
    QString name() const { return name_; }
    QVariant fromValue() const;
    QVariant toValue() const;
    void set(const QList<model::Term>& terms);
    QList<model::Filter> filters() const;
    fieldtype::FieldTypeWidget* fieldType() const { return fieldType_.get(); }

signals:
    void searchUpdated(QString searchTerm);

private:
    void joinTerms(const QStringList& terms);

    Ui::DynamicSearchFieldWidget* ui_ = nullptr;
    std::shared_ptr<fieldtype::FieldTypeWidget> fieldType_;
    QString name_;
    QString searchTerm_;
    QVariant fromValue_;
    QVariant toValue_;
};

}  // namespace widget
}  // namespace ui
