/*
 * Carries a worker through a QDataStream by position alone: sub-jobs first, then the maps and job
 * types, the texts, five integers and one last text. A member added to one operator needs the same
 * place in the other. Members left out keep whatever value the target object held before reading.
 */
#include "type/VornWorker.h"

#include "type/StreamSupport.h"

namespace type {

// Workers with equal names share an identifier; an empty name still gives a valid QVariant.
QVariant VornWorker::uniqueIdentifier() const {
    return QVariant(name);
}

QDataStream& operator<<(QDataStream& out, const VornWorker& worker) {
    stream::writeVector(out, worker.subJobs);
    out << worker.resources << worker.properties;
    out << worker.jobTypes;
    out << worker.name << worker.state << worker.os << worker.slot << worker.runningJobs
        << worker.description << worker.cluster << worker.groups << worker.restrictions
        << worker.locks << worker.reason << worker.statistics << worker.address << worker.macAddress
        << worker.flags << worker.version;
    out << worker.patchVersion << worker.reservedText;
    out << qint32(worker.processors) << qint32(worker.cores) << qint32(worker.memory)
        << qint32(worker.majorVersion) << qint32(worker.minorVersion);
    // Stands after the integers, apart from the other version texts; the reader takes it there
    // too.
    out << worker.pointVersion;
    return out;
}

QDataStream& operator>>(QDataStream& in, VornWorker& worker) {
    stream::readVector(in, worker.subJobs);
    stream::readStringMap(in, worker.resources);
    stream::readStringMap(in, worker.properties);
    stream::readStringList(in, worker.jobTypes);
    in >> worker.name >> worker.state >> worker.os >> worker.slot >> worker.runningJobs >>
        worker.description >> worker.cluster >> worker.groups >> worker.restrictions >>
        worker.locks >> worker.reason >> worker.statistics >> worker.address >> worker.macAddress >>
        worker.flags >> worker.version;
    in >> worker.patchVersion >> worker.reservedText;
    // The integers travel as qint32, so their width in the stream is fixed at four bytes whatever
    // int is.
    qint32 processors = 0;
    qint32 cores = 0;
    qint32 memory = 0;
    qint32 majorVersion = 0;
    qint32 minorVersion = 0;
    in >> processors >> cores >> memory >> majorVersion >> minorVersion;
    worker.processors = processors;
    worker.cores = cores;
    worker.memory = memory;
    worker.majorVersion = majorVersion;
    worker.minorVersion = minorVersion;
    in >> worker.pointVersion;
    return in;
}

}  // namespace type
