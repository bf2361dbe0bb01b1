#pragma once

#include <QList>
#include <QPair>
#include <QString>

class VnFilter;

namespace model {

// One search condition of the advanced filter panel: fields (a record
// field's name and a value) sharing one comparison sign, turned into a farm
// query filter on request.
class Filter {
public:
    using Field = QPair<QString, QString>;

    Filter() = default;
    Filter(const QString& name, const QString& sign, const QString& value);

    void addField(const QString& name, const QString& value);

    const QList<Field>& fields() const { return fields_; }
    const QString& sign() const { return sign_; }

    // A new farm filter that the caller owns, or null when no field has a
    // name. Every value keeps the filter's sign (a sign character leading
    // the value is taken off); the farm filter is named after the last
    // field that has a name.
    VnFilter* buildVnFilter() const;

private:
    QList<Field> fields_;
    QString sign_ = QStringLiteral("=");
};

}  // namespace model
