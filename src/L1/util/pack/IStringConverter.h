#pragma once

#include <QString>
#include <QVariant>

namespace util {
namespace pack {

// Turns a value of one type into its stored text and back. Stored texts
// (settings file, preference store, presets, argument defaults) are written
// and read only by these converters. Converters hold no state and may be
// used from any thread.
class IStringConverter {
public:
    virtual ~IStringConverter() = default;

    QString variantToString(const QVariant& value) const { return variantToString_(value); }
    QVariant stringToVariant(const QString& text) const { return stringToVariant_(text); }

protected:
    virtual QString variantToString_(const QVariant& value) const = 0;
    virtual QVariant stringToVariant_(const QString& text) const = 0;
};

}  // namespace pack
}  // namespace util
