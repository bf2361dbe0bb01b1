/*
 * Streams a work item as a bare sequence of values without names or tags, so writer and reader
 * must keep the same order.
 */
#include "type/VornWork.h"

#include "type/StreamSupport.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const VornWork& work) {
    out << work.name << work.host << work.data << work.result << work.status;
    out << work.timeStart << work.timeComplete;
    out << qint32(work.id) << qint32(work.subId);
    out << work.done << work.complete;
    return out;
}

QDataStream& operator>>(QDataStream& in, VornWork& work) {
    qint32 id = 0;
    qint32 subId = 0;
    in >> work.name >> work.host >> work.data >> work.result >> work.status;
    // Has to consume exactly what the writer's plain << produced for a QDateTime, or every later
    // value is misread.
    stream::readDateTime(in, work.timeStart);
    stream::readDateTime(in, work.timeComplete);
    in >> id >> subId;
    in >> work.done >> work.complete;
    work.id = id;
    work.subId = subId;
    return in;
}

}  // namespace type
