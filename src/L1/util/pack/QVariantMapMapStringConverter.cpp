/*
 * Stores a map of maps as a binary stream wrapped in Base64. The stream holds the outer count,
 * then for each entry its key, inner count and inner pairs. Writing and reading must agree on this
 * order and on the stream setup.
 */
#include "util/pack/QVariantMapMapStringConverter.h"

#include <QByteArray>
#include <QDataStream>

#include "type/StreamSupport.h"
#include "type/ValueTypes.h"

namespace util {
namespace pack {

QString QVariantMapMapStringConverter::variantToString_(const QVariant& value) const {
    const QVariantMapMap maps = value.value<QVariantMapMap>();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << quint32(maps.size());
    // Keys a and b go out as b, a; the iterator steps back first because cend() is no entry.
    for (auto outer = maps.cend(); outer != maps.cbegin();) {
        --outer;
        out << outer.key() << quint32(outer.value().size());
        for (auto inner = outer.value().cend(); inner != outer.value().cbegin();) {
            --inner;
            out << inner.key();
            type::stream::writeVariant(out, inner.value());
        }
    }
    return QString::fromLatin1(bytes.toBase64());
}

QVariant QVariantMapMapStringConverter::stringToVariant_(const QString& text) const {
    const QByteArray bytes = QByteArray::fromBase64(text.toUtf8());
    QDataStream in(bytes);
    type::stream::prepareStream(in);
    QVariantMapMap maps;
    quint32 count = 0;
    in >> count;
    // Testing the status in each round ends the loop at the first failed read, however large the
    // stored count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariantMap inner;
        in >> key;
        type::stream::readVariantMap(in, inner);
        if (in.status() == QDataStream::Ok) {
            maps.insert(key, inner);
        }
    }
    // Entries read before the failure are dropped too.
    if (in.status() != QDataStream::Ok) {
        maps.clear();
    }
    return QVariant::fromValue(maps);
}

}  // namespace pack
}  // namespace util
