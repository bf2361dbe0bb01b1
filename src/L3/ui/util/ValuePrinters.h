#pragma once
// Value printers of the Job Details page: one printer per value type, picked
// by variantToString(). The farm's job record holds texts, whole and
// floating-point numbers, truth values, lists and maps; each shows as text.
// Lists and the other scalars have printers of their own as well, or those
// fields of the page would stay empty.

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

/// Lists (and string lists) as "[a, b]" in their order, the entries printed
/// by variantToString().
class ListValuePrinter : public TypeValuePrinter {
public:
    QString toString_(const QVariant& value) const override;
};

/// Numbers other than Int and truth values by Qt's text conversion (0.5,
/// 3, 4294967296, true); any other type: the empty text.
class ScalarValuePrinter : public TypeValuePrinter {
public:
    QString toString_(const QVariant& value) const override;
};

/// The printer table: one shared printer per value type (Int, String, Map,
/// the lists and the other scalars).
QMap<int, std::shared_ptr<TypeValuePrinter>> buildTypePrinterMap();
/// The table every caller shares, built on the first call.
const QMap<int, std::shared_ptr<TypeValuePrinter>>& typePrinterMap();

/// The text of the value by the printer of its type; the empty text for an
/// empty value, and (with a debug line) for a type without printer.
QString variantToString(const QVariant& value);

}  // namespace util
}  // namespace ui
