#pragma once
// The editing part of one search field of the advanced filter panel: builds
// the editors for one kind of column value and turns what the user enters
// into filter-text terms (without the column) and into farm filter records
// for the same input. The object is no widget; it hands its editing widget
// to the caller. GUI thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "model/Filter.h"
#include "model/Term.h"

class QWidget;

namespace ui {
namespace widget {
namespace fieldtype {

class FieldTypeWidget : public QObject {
    Q_OBJECT
public:
    explicit FieldTypeWidget(QObject* parent = nullptr);
    ~FieldTypeWidget() override;

    /// The editing widget, without parent: the caller takes it.
    QWidget* buildWidget(const QString& fieldName, const QVariant& from, const QVariant& to);
    /// A new object of the same kind.
    std::shared_ptr<FieldTypeWidget> create() const;
    /// Shows the terms in the editors; nothing happens before buildWidget().
    void set(const QList<model::Term>& terms);

    QVariant fromValue() const { return fromValue_; }
    QVariant toValue() const { return toValue_; }
    QList<model::Filter> filters() const { return filters_; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString fieldName() const { return fieldName_; }

signals:
    /// The terms of the current input, without the column.
    void searchUpdated(QStringList searchTerm);

protected:
    virtual QWidget* buildWidget_(const QString& fieldName, const QVariant& from,
                                  const QVariant& to) = 0;
    virtual std::shared_ptr<FieldTypeWidget> create_() const = 0;
    virtual void set_(const QList<model::Term>& terms) = 0;

    QVariant fromValue_;
    QVariant toValue_;
    QString name_;
    QString fieldName_;
    QList<model::Filter> filters_;
};

/// The current texts of the filter settings these fields use.
QString termSeparator();
QString containsOperator();
QString greaterOrEqualOperator();
QString lessOrEqualOperator();
QString greaterThanOperator();
QString lessThanOperator();

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
