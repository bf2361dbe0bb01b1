#include "farm/FarmRecordConversion.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "farm/VnQt.h"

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
#include "core/VnTime.h"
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
            it = names_.insert(code, farm::toQString(status.value()));
        }
        return it.value();
    }

private:
    QHash<int, QString> names_;
};

QString withoutTrailingDot(const VnString& text) {
    QString out = farm::toQString(text);
    if (out.endsWith(QLatin1Char('.'))) {
        out.chop(1);
    }
    return out;
}

type::VornWork vornWorkFromVnWork(const VnWork& work, StatusNames& statuses) {
    type::VornWork out;
    out.name = farm::toQString(work.name());
    out.host = farm::toQString(work.host());
    out.data = farm::toQString(work.data());
    out.dependency = farm::toQString(work.dependency());
    out.result = farm::toQString(work.result());
    out.address = farm::toQString(work.address().stringvalue());
    out.macAddress = farm::toQString(work.macaddress().value());
    out.status = statuses.name(work.status());
    out.workId = farm::toQString(work.workid());
    out.timeStart = farm::toQDateTime(work.timestart());
    out.timeComplete = farm::toQDateTime(work.timecomplete());
    out.lastUpdate = farm::toQDateTime(work.lastupdate());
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
    out.host = farm::toQString(subjob->host());
    out.allocations = farm::toQString(subjob->allocations());
    out.data = farm::toQString(subjob->data());
    out.result = farm::toQString(subjob->result());
    out.status = statuses.name(subjob->status());
    out.address = farm::toQString(subjob->address().stringvalue());
    out.macAddress = farm::toQString(subjob->macaddress().value());
    out.timeStart = farm::toQDateTime(subjob->timestart());
    out.timeComplete = farm::toQDateTime(subjob->timecomplete());
    out.lastUpdate = farm::toQDateTime(subjob->lastupdate());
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
    out.ready = farm::toQString(callback.ready());
    out.triggers = farm::toQString(callback.triggers());
    out.code = farm::toQString(callback.code());
    out.languageString = farm::toQString(callback.languagestring());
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
    j.name = farm::toQString(job->name());
    j.user = farm::toQString(job->user());
    j.reason = withoutTrailingDot(job->reason());
    j.range = farm::toQString(job->range());
    j.prototype = farm::toQString(job->prototype());
    j.cluster = farm::toQString(job->cluster());
    j.requirements = farm::toQString(job->requirements());
    j.restrictions = farm::toQString(job->restrictions());
    j.dependency = farm::toQString(job->dependency());
    j.status = statuses.name(job->status());
    j.show = farm::toQString(job->prod_show());
    j.sequence = farm::toQString(job->prod_seq());
    j.shot = farm::toQString(job->prod_shot());
    j.department = farm::toQString(job->prod_dept());
    j.client = farm::toQString(job->prod_client());
    j.custom1 = farm::toQString(job->prod_custom1());
    j.custom2 = farm::toQString(job->prod_custom2());
    j.custom3 = farm::toQString(job->prod_custom3());
    j.custom4 = farm::toQString(job->prod_custom4());
    j.custom5 = farm::toQString(job->prod_custom5());
    const QString comma(QStringLiteral(","));
    j.hosts = util::toList(farm::toQString(job->hosts()), comma);
    j.groups = util::toList(farm::toQString(job->groups()), comma);
    j.omitHosts = util::toList(farm::toQString(job->omithosts()), comma);
    j.omitGroups = util::toList(farm::toQString(job->omitgroups()), comma);
    j.reservations = util::propertiesStringToMap(farm::toQString(job->reservations()));
    j.todoTally = util::buildStatusTally(job->todotally());
    j.cpusTally = util::buildStatusTally(job->cpustally());
    j.timeSubmit = farm::toQDateTime(job->timesubmit());
    j.lastUpdate = farm::toQDateTime(job->lastupdate());
    j.timeStart = dateTimeToVariant(farm::toQDateTime(job->timestart()));
    j.timeComplete = dateTimeToVariant(farm::toQDateTime(job->timecomplete()));
    j.eta = dateTimeToVariant(farm::toQDateTime(job->eta()));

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
    w.name = farm::toQString(host->name());
    w.id = workerIdFor(w.name, host->address());
    w.resources = util::propertiesStringToMap(farm::toQString(host->resources()));
    const auto memory = w.resources.constFind(QStringLiteral("host.memory"));
    if (memory != w.resources.constEnd()) {
        const QStringList parts = memory.value().split(slash);
        if (parts.size() >= 2) {
            w.memoryUsed = parts.at(0).toInt();
            w.memory = parts.at(1).toInt();
        }
    }
    w.state = farm::toQString(host->state().value());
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
    w.properties = util::propertiesStringToMap(farm::toQString(host->properties()));
    const auto os = w.properties.constFind(QStringLiteral("host.os"));
    if (os != w.properties.constEnd()) {
        w.os = os.value();
    }
    w.description = farm::toQString(host->description());
    w.cluster = farm::toQString(host->cluster());
    w.groups = farm::toQString(host->groups());
    w.jobTypes = util::toList(farm::toQString(host->jobtypes()), QStringLiteral(","));
    w.restrictions = farm::toQString(host->restrictions());
    w.locks = farm::toQString(host->locks());
    w.reason = withoutTrailingDot(host->reason());
    w.statistics = farm::toQString(host->stats());
    w.address = farm::toQString(host->address().stringvalue());
    w.macAddress = farm::toQString(host->macaddress().value());
    w.flags = farm::toQString(host->flagsstring());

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
    w.lastUpdate = farm::toQDateTime(host->lastupdate());
    const VnSubjobList& subjobs = host->subjobs();
    w.subJobs.reserve(subjobs.length());
    for (int i = 0; i < subjobs.length(); ++i) {
        w.subJobs.append(subJobFrom(subjobs.get(i), statuses));
    }
    return out;
}

}  // namespace

QVariant dateTimeToVariant(const QDateTime& time) {
    if (time.toSecsSinceEpoch() == VnTime::kEpoch) {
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
        entry.name = farm::toQString(child->name());
        entry.value = farm::toQString(child->value());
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
