#pragma once

#include <QStringList>

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for list of texts values. Writes {"a", "b"}; an empty list writes as {""}. Reads every
// quoted run.
class QStringListStringConverter : public IStringConverter {
public:
    // The text form of `list`.
    static QString storeStringList(const QStringList& list);

protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
