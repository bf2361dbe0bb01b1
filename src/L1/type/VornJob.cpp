/*
 * Streams job records and lets two records of one job share equal data. The writer and the reader
 * name the same members in the same order, with no tags between them, so a member added to or
 * moved in one must be changed alike in the other. Sharing runs apart from the streaming and
 * replaces a part only by one that compares equal.
 */
#include "type/VornJob.h"

#include "type/StreamSupport.h"

namespace type {

VornJob::VornJob() = default;

QVariant VornJob::uniqueIdentifier() const {
    return QVariant(id);
}

namespace {

// For Qt's implicitly shared types: assigning takes a reference to the other's data and frees this
// record's own copy if nobody else holds it. Parts already shared skip the comparison.
template <typename T>
void share(T& mine, const T& theirs) {
    if (!mine.isSharedWith(theirs) && mine == theirs) {
        mine = theirs;
    }
}

// Has no test for data already shared, unlike the template. The compiler prefers this overload for
// a QDateTime because it is not a template.
void share(QDateTime& mine, const QDateTime& theirs) {
    if (mine == theirs) {
        mine = theirs;
    }
}

// The types are compared first because Qt 5 converts between types when it compares variants: the
// text "5" equals the number 5, and without the test one would replace the other.
void share(QVariant& mine, const QVariant& theirs) {
    if (mine.userType() == theirs.userType() && mine == theirs) {
        mine = theirs;
    }
}

}  // namespace

void VornJob::shareEqualParts(const VornJob& other) {
    share(lastUpdate, other.lastUpdate);
    share(reservations, other.reservations);
    share(hosts, other.hosts);
    share(groups, other.groups);
    share(omitHosts, other.omitHosts);
    share(omitGroups, other.omitGroups);
    // Goes through the texts by member pointer; a new QString member is shared only once it is
    // listed here.
    for (auto member :
         {&VornJob::name,      &VornJob::user,         &VornJob::reason,       &VornJob::range,
          &VornJob::prototype, &VornJob::cluster,      &VornJob::status,       &VornJob::client,
          &VornJob::show,      &VornJob::sequence,     &VornJob::shot,         &VornJob::department,
          &VornJob::custom1,   &VornJob::custom2,      &VornJob::custom3,      &VornJob::custom4,
          &VornJob::custom5,   &VornJob::requirements, &VornJob::restrictions, &VornJob::dependency,
          &VornJob::label}) {
        share(this->*member, other.*member);
    }
    share(timeSubmit, other.timeSubmit);
    share(timeStart, other.timeStart);
    share(timeComplete, other.timeComplete);
    share(eta, other.eta);
}

QDataStream& operator<<(QDataStream& out, const VornJob& job) {
    out << qint32(job.id);
    stream::writeVector(out, job.agenda);
    stream::writeVector(out, job.subJobs);
    stream::writeVector(out, job.callbacks);
    out << job.reservations;
    stream::writeVector(out, job.packages.get());
    out << job.hosts << job.groups << job.omitHosts << job.omitGroups;
    out << job.name;
    out << job.user << job.reason << job.range << job.prototype << job.cluster << job.status
        << job.client << job.show << job.sequence << job.shot << job.department << job.custom1
        << job.custom2 << job.custom3 << job.custom4 << job.custom5 << job.requirements
        << job.restrictions;
    // Each tally is fifteen 32-bit counts, so the two take 2 * 15 * 4 = 120 bytes.
    out << job.todoTally << job.cpusTally;
    out << job.timeSubmit << job.lastUpdate;
    // These three go out as variants since each may hold a time or a text.
    stream::writeVariant(out, job.timeStart);
    stream::writeVariant(out, job.timeComplete);
    stream::writeVariant(out, job.eta);
    out << qint32(job.pgrp) << qint32(job.priority) << qint32(job.cpus) << qint32(job.maxCpus)
        << qint32(job.todo);
    return out;
}

// Does not test the stream's status, so a caller must do so before relying on the record; the map
// reader in VornItemData.cpp tests it before it inserts a row.
QDataStream& operator>>(QDataStream& in, VornJob& job) {
    qint32 id = 0;
    in >> id;
    job.id = id;
    stream::readVector(in, job.agenda);
    stream::readVector(in, job.subJobs);
    stream::readVector(in, job.callbacks);
    stream::readStringMap(in, job.reservations);
    stream::readVector(in, job.packages.edit());
    stream::readStringList(in, job.hosts);
    stream::readStringList(in, job.groups);
    stream::readStringList(in, job.omitHosts);
    stream::readStringList(in, job.omitGroups);
    in >> job.name;
    in >> job.user >> job.reason >> job.range >> job.prototype >> job.cluster >> job.status >>
        job.client >> job.show >> job.sequence >> job.shot >> job.department >> job.custom1 >>
        job.custom2 >> job.custom3 >> job.custom4 >> job.custom5 >> job.requirements >>
        job.restrictions;
    in >> job.todoTally >> job.cpusTally;
    stream::readDateTime(in, job.timeSubmit);
    stream::readDateTime(in, job.lastUpdate);
    stream::readVariant(in, job.timeStart);
    stream::readVariant(in, job.timeComplete);
    stream::readVariant(in, job.eta);
    // Read at the fixed 32-bit width and in the order the writer uses.
    qint32 pgrp = 0;
    qint32 priority = 0;
    qint32 cpus = 0;
    qint32 maxCpus = 0;
    qint32 todo = 0;
    in >> pgrp >> priority >> cpus >> maxCpus >> todo;
    job.pgrp = pgrp;
    job.priority = priority;
    job.cpus = cpus;
    job.maxCpus = maxCpus;
    job.todo = todo;
    return in;
}

}  // namespace type
