/*
 * Streams a job callback as four texts and two integers; the reader must follow the writer's order
 * exactly.
 */
#include "type/VornCallback.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const VornCallback& callback) {
    out << callback.ready << callback.triggers << callback.code << callback.languageString;
    out << qint32(callback.id) << qint32(callback.count);
    return out;
}

QDataStream& operator>>(QDataStream& in, VornCallback& callback) {
    // Fixed 32-bit locals match the width written, whatever the size of int.
    qint32 id = 0;
    qint32 count = 0;
    in >> callback.ready >> callback.triggers >> callback.code >> callback.languageString;
    in >> id >> count;
    callback.id = id;
    callback.count = count;
    return in;
}

}  // namespace type
