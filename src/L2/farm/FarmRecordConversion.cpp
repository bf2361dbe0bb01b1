#include "farm/FarmRecordConversion.h"

#include <time.h>

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "config/Constants.h"

// The client library's members include names that Qt defines as macros
// (slots): its headers are read with those macros set aside.
#pragma push_macro("slots")
#undef slots
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "core/VnString.h"
#include "model/VnCallback.h"
#include "model/VnCallbackList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"
#pragma pop_macro("slots")

namespace util {

namespace {

// Status names by code. A reply names few distinct statuses, so each name
// is made once per conversion instead of once per record.
class StatusNames {
public:
    const QString& name(const VnStatus& status) {
        const int code = status.integervalue();
        auto it = names_.constFind(code);
        if (it == names_.constEnd()) {
            it = names_.insert(code, fromVnString(status.value()));
        }
        return it.value();
    }

private:
    QHash<int, QString> names_;
};

QDateTime farmTime(const VnTime& time) {
    return localDateTimeFromUnix(time.unixvalue());
}

QString withoutTrailingDot(const VnString& text) {
    QString out = fromVnString(text);
    if (out.endsWith(QLatin1Char('.'))) {
        out.chop(1);
    }
    return out;
}

type::VornWork vornWorkFromVnWork(const VnWork& work, StatusNames& statuses) {
    type::VornWork out;
    out.name = fromVnString(work.name());
    out.host = fromVnString(work.host());
    out.data = fromVnString(work.data());
    out.dependency = fromVnString(work.dependency());
    out.result = fromVnString(work.result());
    out.address = fromVnString(work.address().stringvalue());
    out.macAddress = fromVnString(work.macaddress().value());
    out.status = statuses.name(work.status());
    out.workId = fromVnString(work.workid());
    out.timeStart = farmTime(work.timestart());
    out.timeComplete = farmTime(work.timecomplete());
    out.lastUpdate = farmTime(work.lastupdate());
    out.id = work.id();
    out.pid = work.pid();
    out.subId = work.subid();
    out.timeCumulative = work.timecumulative();
    out.done = work.done();
    out.complete = work.complete();
    return out;
}

type::VornSubJob subJobFrom(const VnSubjob* subjob, StatusNames& statuses) {
    type::VornSubJob out;
    if (subjob == nullptr) {
        return out;
    }
    out.host = fromVnString(subjob->host());
    out.allocations = fromVnString(subjob->allocations());
    out.data = fromVnString(subjob->data());
    out.result = fromVnString(subjob->result());
    out.status = statuses.name(subjob->status());
    out.address = fromVnString(subjob->address().stringvalue());
    out.macAddress = fromVnString(subjob->macaddress().value());
    out.timeStart = farmTime(subjob->timestart());
    out.timeComplete = farmTime(subjob->timecomplete());
    out.lastUpdate = farmTime(subjob->lastupdate());
    out.id = subjob->id();
    out.pid = subjob->pid();
    out.seq = subjob->seq();
    out.count = subjob->count();
    out.timeCumulative = subjob->timecumulative();
    out.jobSlots = subjob->jobSlots();
    out.done = subjob->done();
    out.complete = subjob->complete();
    return out;
}

type::VornCallback vornCallbackFromVnCallback(const VnCallback& callback) {
    type::VornCallback out;
    out.ready = fromVnString(callback.ready());
    out.triggers = fromVnString(callback.triggers());
    out.code = fromVnString(callback.code());
    out.languageString = fromVnString(callback.languagestring());
    out.id = callback.id();
    out.count = callback.count();
    return out;
}

std::shared_ptr<type::VornJob> jobFrom(const VnJob* job, StatusNames& statuses) {
    auto out = std::make_shared<type::VornJob>();
    if (job == nullptr) {
        return out;
    }
    type::VornJob& j = *out;
    j.id = job->id();
    j.pgrp = job->pgrp();
    j.priority = job->priority();
    j.cpus = job->cpus();
    j.maxCpus = job->max_cpus();
    j.todo = job->todo();
    j.name = fromVnString(job->name());
    j.user = fromVnString(job->user());
    j.reason = withoutTrailingDot(job->reason());
    j.range = fromVnString(job->range());
    j.prototype = fromVnString(job->prototype());
    j.cluster = fromVnString(job->cluster());
    j.requirements = fromVnString(job->requirements());
    j.restrictions = fromVnString(job->restrictions());
    j.dependency = fromVnString(job->dependency());
    j.status = statuses.name(job->status());
    j.show = fromVnString(job->prod_show());
    j.sequence = fromVnString(job->prod_seq());
    j.shot = fromVnString(job->prod_shot());
    j.department = fromVnString(job->prod_dept());
    j.client = fromVnString(job->prod_client());
    j.custom1 = fromVnString(job->prod_custom1());
    j.custom2 = fromVnString(job->prod_custom2());
    j.custom3 = fromVnString(job->prod_custom3());
    j.custom4 = fromVnString(job->prod_custom4());
    j.custom5 = fromVnString(job->prod_custom5());
    const QString comma(QStringLiteral(","));
    j.hosts = util::toList(fromVnString(job->hosts()), comma);
    j.groups = util::toList(fromVnString(job->groups()), comma);
    j.omitHosts = util::toList(fromVnString(job->omithosts()), comma);
    j.omitGroups = util::toList(fromVnString(job->omitgroups()), comma);
    j.reservations = util::propertiesStringToMap(fromVnString(job->reservations()));
    j.todoTally = util::buildStatusTally(job->todotally());
    j.cpusTally = util::buildStatusTally(job->cpustally());
    j.timeSubmit = farmTime(job->timesubmit());
    j.lastUpdate = farmTime(job->lastupdate());
    j.timeStart = dateTimeToVariant(farmTime(job->timestart()));
    j.timeComplete = dateTimeToVariant(farmTime(job->timecomplete()));
    j.eta = dateTimeToVariant(farmTime(job->eta()));

    const VnWorkList& agenda = job->agenda();
    j.agenda.reserve(agenda.length());
    for (int i = 0; i < agenda.length(); ++i) {
        const VnWork* work = agenda.get(i);
        j.agenda.append(work ? vornWorkFromVnWork(*work, statuses) : type::VornWork());
    }
    const VnSubjobList& subjobs = job->subjobs();
    j.subJobs.reserve(subjobs.length());
    for (int i = 0; i < subjobs.length(); ++i) {
        j.subJobs.append(subJobFrom(subjobs.get(i), statuses));
    }
    const VnCallbackList& callbacks = job->callbacks();
    j.callbacks.reserve(callbacks.length());
    for (int i = 0; i < callbacks.length(); ++i) {
        const VnCallback* callback = callbacks.get(i);
        j.callbacks.append(callback ? vornCallbackFromVnCallback(*callback) : type::VornCallback());
    }
    // The package tree travels as a text; most jobs of a list have none.
    if (job->data().length() > 0) {
        std::unique_ptr<VnPackage> tree(job->package());
        if (tree) {
            vornPackageFromVnPackage(*tree, j.packages);
        }
    }
    return out;
}

// "7.5-12": major 7, minor 5, point 12. Thread-safe to match against.
const QRegularExpression& versionExpression() {
    static const QRegularExpression expression(QStringLiteral("^(\\d+)\\D(\\d+)-(\\d+.*)$"));
    return expression;
}

struct WorkerIds {
    QMutex mutex;
    QMap<QString, int> ids;
};

WorkerIds& workerIds() {
    static WorkerIds* ids = new WorkerIds();  // lives until exit
    return *ids;
}

int workerIdFor(const QString& name, const VnAddress& address) {
    WorkerIds& ids = workerIds();
    QMutexLocker lock(&ids.mutex);
    auto it = ids.ids.constFind(name);
    if (it != ids.ids.constEnd()) {
        return it.value();
    }
    const int id = static_cast<int>(address.value());
    ids.ids.insert(name, id);
    return id;
}

std::shared_ptr<type::VornWorker> workerFrom(const VnHost* host, StatusNames& statuses) {
    auto out = std::make_shared<type::VornWorker>();
    if (host == nullptr) {
        return out;
    }
    type::VornWorker& w = *out;
    const QString slash(QStringLiteral("/"));
    w.name = fromVnString(host->name());
    w.id = workerIdFor(w.name, host->address());
    w.resources = util::propertiesStringToMap(fromVnString(host->resources()));
    const auto memory = w.resources.constFind(QStringLiteral("host.memory"));
    if (memory != w.resources.constEnd()) {
        const QStringList parts = memory.value().split(slash);
        if (parts.size() >= 2) {
            w.memoryUsed = parts.at(0).toInt();
            w.memory = parts.at(1).toInt();
        }
    }
    w.state = fromVnString(host->state().value());
    const auto processors = w.resources.constFind(QStringLiteral("host.processors"));
    if (processors != w.resources.constEnd()) {
        w.slot = processors.value();
        const QStringList parts = w.slot.split(slash);
        if (parts.size() >= 2) {
            w.processors = parts.at(1).toInt();
        }
        w.state = util::getWorkerState(parts, w.state);
    }
    const auto cores = w.resources.constFind(QStringLiteral("host.cores"));
    if (cores != w.resources.constEnd()) {
        w.slot = cores.value();
        const QStringList parts = w.slot.split(slash);
        if (parts.size() >= 2) {
            w.cores = parts.at(1).toInt();
        }
    }
    w.properties = util::propertiesStringToMap(fromVnString(host->properties()));
    const auto os = w.properties.constFind(QStringLiteral("host.os"));
    if (os != w.properties.constEnd()) {
        w.os = os.value();
    }
    w.description = fromVnString(host->description());
    w.cluster = fromVnString(host->cluster());
    w.groups = fromVnString(host->groups());
    w.jobTypes = util::toList(fromVnString(host->jobtypes()), QStringLiteral(","));
    w.restrictions = fromVnString(host->restrictions());
    w.locks = fromVnString(host->locks());
    w.reason = withoutTrailingDot(host->reason());
    w.statistics = fromVnString(host->stats());
    w.address = fromVnString(host->address().stringvalue());
    w.macAddress = fromVnString(host->macaddress().value());
    w.flags = fromVnString(host->flagsstring());

    const QString unknown(QStringLiteral("Unknown"));
    w.version = unknown;
    w.patchVersion = unknown;
    w.majorVersion = 0;
    w.minorVersion = 0;
    w.pointVersion = QStringLiteral("0");
    const auto version = w.properties.constFind(QStringLiteral("host.vorn_version"));
    if (version != w.properties.constEnd()) {
        w.version = version.value();
        const QRegularExpressionMatch match = versionExpression().match(w.version);
        if (match.hasMatch()) {
            w.majorVersion = match.captured(1).toInt();
            w.minorVersion = match.captured(2).toInt();
            w.pointVersion = match.captured(3);
        }
    }
    w.lastUpdate = farmTime(host->lastupdate());
    const VnSubjobList& subjobs = host->subjobs();
    w.subJobs.reserve(subjobs.length());
    for (int i = 0; i < subjobs.length(); ++i) {
        w.subJobs.append(subJobFrom(subjobs.get(i), statuses));
    }
    return out;
}

}  // namespace

QString fromVnString(const VnString& text) {
    const int length = text.length();
    return length > 0 ? QString::fromUtf8(text.value(), length) : QString();
}

QDateTime localDateTimeFromUnix(qint64 unixSeconds) {
    // The zone is read once; localtime_r then answers from memory, where
    // Qt's local-time form asks the system afresh for every value.
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { ::tzset(); });
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local;
    if (::localtime_r(&t, &local) == nullptr) {
        return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    }
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::OffsetFromUTC,
                                         static_cast<int>(local.tm_gmtoff));
}

QVariant dateTimeToVariant(const QDateTime& time) {
    if (time.toSecsSinceEpoch() == config::constants::vornEpochOffset) {
        return QVariant(QStringLiteral("--"));
    }
    return QVariant(time);
}

type::VornSubJob vornSubJobFromVnSubJob(const VnSubjob* subjob) {
    StatusNames statuses;
    return subJobFrom(subjob, statuses);
}

void vornPackageFromVnPackage(const VnPackage& package, QVector<type::VornPackage>& out) {
    const int count = package.length();
    for (int i = 0; i < count; ++i) {
        const VnPackage* child = package.get(i);
        if (child == nullptr) {
            continue;
        }
        type::VornPackage entry;
        entry.name = fromVnString(child->name());
        entry.value = fromVnString(child->value());
        entry.objectType = child->objtype();
        out.append(entry);
        vornPackageFromVnPackage(*child, out.last().packages);
    }
}

std::shared_ptr<type::VornJob> vornJobFromVnJob(const VnJob* job) {
    StatusNames statuses;
    return jobFrom(job, statuses);
}

std::shared_ptr<type::VornWorker> vornWorkerFromVnWorker(const VnHost* host) {
    StatusNames statuses;
    return workerFrom(host, statuses);
}

QMap<QString, int> workerNameToIdMap() {
    WorkerIds& ids = workerIds();
    QMutexLocker lock(&ids.mutex);
    return ids.ids;
}

namespace util {

std::shared_ptr<VornJobList> doVnjobinfo(VnQuery query) {
    VnJobList farmJobs;
    if (!vnjobinfo(query, farmJobs)) {
        qDebug() << "Job info didn't work";
    }
    auto result = std::make_shared<VornJobList>();
    const int count = farmJobs.length();
    result->reserve(count);
    StatusNames statuses;
    for (int i = 0; i < count; ++i) {
        result->append(jobFrom(farmJobs.get(i), statuses));
    }
    if (result->size() != count) {
        throw std::runtime_error("Failed to build job data");
    }
    return result;
}

std::shared_ptr<VornWorkerList> doVnhostinfo(VnQuery query) {
    VnHostList farmHosts;
    if (!vnhostinfo(query, farmHosts)) {
        qDebug() << "Host info didn't work";
    }
    auto result = std::make_shared<VornWorkerList>();
    const int count = farmHosts.length();
    result->reserve(count);
    StatusNames statuses;
    for (int i = 0; i < count; ++i) {
        result->append(workerFrom(farmHosts.get(i), statuses));
    }
    return result;
}

type::VornStatusTally buildStatusTally(const VnStatusTally& tally) {
    type::VornStatusTally out;
    out.assigned = tally.assigned();
    out.active = tally.active();
    out.done = tally.done();
    out.complete = tally.complete();
    out.failed = tally.failed();
    out.killed = tally.killed();
    out.blocked = tally.blocked();
    out.waiting = tally.waiting();
    out.suspended = tally.suspended();
    out.pending = tally.pending();
    out.running = tally.running();
    out.warning = tally.warning();
    out.badlogin = tally.badlogin();
    out.unknown = tally.unknown();
    out.total = out.complete + out.failed + out.killed + out.blocked + out.waiting + out.suspended +
                out.pending + out.running + out.warning + out.badlogin + out.unknown;
    return out;
}

QString getWorkerState(const QStringList& slotParts, const QString& state) {
    if (state != QLatin1String("active")) {
        return state;
    }
    if (slotParts.size() >= 2 && slotParts.at(1) == QLatin1String("0")) {
        return QStringLiteral("locked");
    }
    if (!slotParts.isEmpty() && slotParts.at(0) == QLatin1String("0")) {
        return QStringLiteral("idle");
    }
    return QStringLiteral("running");
}

QStringList toList(const QString& text, const QString& separator) {
    if (text.isEmpty()) {
        return QStringList();
    }
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    QStringList parts = compact.split(separator);
    if (parts.size() == 1 && parts.first().isEmpty()) {
        return QStringList();
    }
    return parts;
}

QMap<QString, QString> propertiesStringToMap(const QString& text) {
    QMap<QString, QString> map;
    if (text.isEmpty()) {
        return map;
    }
    const QLatin1String vornClass("host.vorn_class");
    for (const QStringRef& piece : text.splitRef(QLatin1Char(','))) {
        const int equals = piece.indexOf(QLatin1Char('='));
        const QStringRef key = equals < 0 ? piece : piece.left(equals);
        if (key.isEmpty() || key == vornClass) {
            continue;
        }
        QString value;
        if (equals >= 0) {
            const QStringRef rest = piece.mid(equals + 1);
            const int next = rest.indexOf(QLatin1Char('='));
            value = (next < 0 ? rest : rest.left(next)).toString();
        }
        map.insert(key.toString(), value);
    }
    return map;
}

}  // namespace util
}  // namespace util
