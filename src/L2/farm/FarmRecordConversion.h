#pragma once

// Farm records into the GUI's records. The client library's records never
// leave a query: every job and worker of a reply becomes a type::VornJob or
// type::VornWorker at once, texts copied, times made date-times, comma lists
// split and property texts parsed into maps.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "core/VnList.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

class VnCallback;
class VnHost;
class VnJob;
class VnPackage;
class VnQuery;
class VnStatusTally;
class VnString;
class VnSubjob;
class VnWork;

namespace util {

using VornJobList = QVector<std::shared_ptr<type::VornJob>>;
using VornWorkerList = QVector<std::shared_ptr<type::VornWorker>>;

/// The instance record of a farm instance; a new record for null.
type::VornSubJob vornSubJobFromVnSubJob(const VnSubjob* subjob);
/// Appends the converted children of `package` (depth first, each child's
/// own children inside it) to `out`.
void vornPackageFromVnPackage(const VnPackage& package, QVector<type::VornPackage>& out);
/// The text "--" for the start of farm time (what a farm time of 0 becomes),
/// else the date-time itself.
QVariant dateTimeToVariant(const QDateTime& time);

/// The GUI record of one farm job / worker; a new record for null. A worker
/// conversion takes (and may give out) the worker's id in workerNameToIdMap.
std::shared_ptr<type::VornJob> vornJobFromVnJob(const VnJob* job);
std::shared_ptr<type::VornWorker> vornWorkerFromVnWorker(const VnHost* host);

/// Worker name to the id given to that worker: the value of the address it
/// had when it was first seen in this process. Only ever grows. Names keep
/// their letter case ("render01" and "Render01" are two workers).
QMap<QString, int> workerNameToIdMap();

namespace util {

/// Runs the job query and converts every job of the reply, in order. A
/// failed query gives an empty list (and a debug line). Throws
/// std::runtime_error("Failed to build job data") should the result not have
/// one record per farm job.
std::shared_ptr<VornJobList> doVnjobinfo(VnQuery query);
/// The same for workers.
std::shared_ptr<VornWorkerList> doVnhostinfo(VnQuery query);

/// Makes the GUI's record of every farm job of a reply while the reply is
/// read, installed for the reading thread with VnJobList::SinkScope: the
/// sink doVnjobinfo reads its replies with. A long reply's records are made
/// in blocks on the conversion threads (farm::conversionPool) while the
/// rest of it is read; each farm record is let go once made.
class JobRecordSink : public VnRecordSink<VnJob> {
public:
    JobRecordSink();
    ~JobRecordSink() override;
    JobRecordSink(const JobRecordSink&) = delete;
    JobRecordSink& operator=(const JobRecordSink&) = delete;

    void begin() override;
    void take(std::unique_ptr<VnJob> record) override;
    /// The records of the reply in its order when it was the answer (ok),
    /// else an empty list. Throws what a conversion threw, and
    /// std::runtime_error("Failed to build job data") when the list does not
    /// hold one record per farm job taken.
    std::shared_ptr<VornJobList> finish(bool ok);

private:
    class Blocks;
    std::unique_ptr<Blocks> blocks_;
};
/// The same, telling in `answered` whether the farm answered at all (the
/// client library's last error then says why not).
std::shared_ptr<VornJobList> doVnjobinfo(VnQuery query, bool* answered);
std::shared_ptr<VornWorkerList> doVnhostinfo(VnQuery query, bool* answered);

/// The fourteen counts copied; total is the sum of complete to unknown
/// (assigned, active and done are not part of it).
type::VornStatusTally buildStatusTally(const VnStatusTally& tally);
/// An active worker's state by its slot counts ("used/total"): "locked" with
/// no slots, else "idle" with none used, else "running". A count text with a
/// single part is that used count (no total given). Other states unchanged.
QString getWorkerState(const QStringList& slotParts, const QString& state);
/// Spaces removed, split at the separator keeping empty parts; a text that
/// leaves a single empty part gives an empty list.
QStringList toList(const QString& text, const QString& separator);
/// "key=value,key=value": a missing value is the empty text, a piece with an
/// empty key or the key "host.vorn_class" is skipped, the last value of a
/// repeated key wins, parts after a second "=" are ignored.
QMap<QString, QString> propertiesStringToMap(const QString& text);

}  // namespace util

}  // namespace util
