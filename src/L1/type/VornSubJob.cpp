/*
 * Streams the part of an instance that the change feed carries, written and read in one fixed
 * order. Reading into a used record leaves the other members, such as pid and address, as they
 * were.
 */
#include "type/VornSubJob.h"

#include "type/StreamSupport.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const VornSubJob& subJob) {
    out << subJob.host << subJob.allocations << subJob.status;
    out << subJob.timeStart << subJob.timeComplete;
    out << qint32(subJob.id);
    out << subJob.done << subJob.complete;
    return out;
}

QDataStream& operator>>(QDataStream& in, VornSubJob& subJob) {
    qint32 id = 0;
    in >> subJob.host >> subJob.allocations >> subJob.status;
    stream::readDateTime(in, subJob.timeStart);
    stream::readDateTime(in, subJob.timeComplete);
    in >> id;
    in >> subJob.done >> subJob.complete;
    subJob.id = id;
    return in;
}

}  // namespace type
