#pragma once
// Value printers of the Job Details page: one printer per value type (Int,
// String, Map), picked by variantToString(); a value of any other type
// prints as the empty text.

#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

namespace ui {
namespace util {

class TypeValuePrinter {
public:
    virtual ~TypeValuePrinter();
    /// The value's text.
    virtual QString toString_(const QVariant& value) const = 0;
    virtual void typeValuePrinterDummy();
};

/// Values of type Int as decimal numbers; any other type: the empty text.
class IntValuePrinter : public TypeValuePrinter {
public:
    QString toString_(const QVariant& value) const override;
    virtual void intValuePrinterDummy();
};

/// Values of type String as themselves; any other type: the empty text.
class StringValuePrinter : public TypeValuePrinter {
public:
    QString toString_(const QVariant& value) const override;
    virtual void stringValuePrinterDummy();
};

/// Maps as "{key:value, key:value}" in key order, the values printed by
/// variantToString() (nested maps in braces).
class MapValuePrinter : public TypeValuePrinter {
public:
    QString toString_(const QVariant& value) const override;
    virtual void MapValuePrinterDummy();  // NOLINT: the name is part of the printer's interface
};

/// The printer table: one shared printer per value type (Int, String, Map).
QMap<int, std::shared_ptr<TypeValuePrinter>> buildTypePrinterMap();
/// The table every caller shares, built on the first call.
const QMap<int, std::shared_ptr<TypeValuePrinter>>& typePrinterMap();

/// The text of the value by the printer of its type; the empty text (and a
/// debug line) for a type without printer.
QString variantToString(const QVariant& value);

}  // namespace util
}  // namespace ui
