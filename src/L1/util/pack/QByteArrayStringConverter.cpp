/*
 * Stores raw bytes as Base64 so that any byte value survives as plain ASCII text; a null value
 * writes an empty text.
 */
#include "util/pack/QByteArrayStringConverter.h"

#include <QByteArray>

namespace util {
namespace pack {

QString QByteArrayStringConverter::variantToString_(const QVariant& value) const {
    return QString::fromLatin1(value.toByteArray().toBase64());
}

QVariant QByteArrayStringConverter::stringToVariant_(const QString& text) const {
    return QByteArray::fromBase64(text.toUtf8());
}

}  // namespace pack
}  // namespace util
