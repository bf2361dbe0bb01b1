/*
 * Turns job and worker records into the texts and property rows of the detail panes, and re-reads
 * a job from the farm for them. The formatting functions work only on the record they are given;
 * the fetch functions share one query, made by updateJobQuery() from refreshJobFields().
 * updateJob() joins the two halves: it fetches a job by id and copies the fields that lists lack
 * into the record the caller already holds, which can then be formatted.
 */
#include "ui/util/JobPanes.h"

#include <QDateTime>

#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "farm/VnQt.h"
#include "ui/util/ListHelpers.h"
#include "ui/util/ValuePrinters.h"

namespace ui {
namespace util {

namespace {

// The invalid QColor stands for no colour of its own.
widget::Property row(const QString& name, const QString& value) {
    return widget::Property{name, value, QColor()};
}

}  // namespace

// Walks the tree depth first, a package before its nested ones, and appends to `out` without
// clearing it. The rows carry no depth: a package a holding b (which holds c) and d gives the rows
// a, b, c, d.
void packageToProperties(const type::VornPackage& package, QList<widget::Property>& out) {
    out << row(package.name, package.value);
    for (const type::VornPackage& nested : package.packages) {
        packageToProperties(nested, out);
    }
}

// Rows follow the QMap's key order, which is case-sensitive: "Zeta" comes before "alpha".
QList<widget::Property> stringMapToProperties(const QMap<QString, QString>& map) {
    QList<widget::Property> rows;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        rows << row(it.key(), it.value());
    }
    return rows;
}

// Appends one block per callback to `out`, keeping what is already there. Each block opens and
// closes with the wide line, so two such lines stand between neighbouring callbacks.
void prettyPrintCallbacks(const QVector<type::VornCallback>& callbacks, QString& out) {
    const QString wide = QString(45, QLatin1Char('=')) + QLatin1Char('\n');
    const QString code = QString(30, QLatin1Char('-')) + QLatin1Char('\n');
    const QString narrow = QString(15, QLatin1Char('-')) + QLatin1Char('\n');
    for (const type::VornCallback& callback : callbacks) {
        out += wide;
        out += QStringLiteral("id        : %1\n").arg(callback.id);
        out += QStringLiteral("count     : %1\n").arg(callback.count);
        out += QStringLiteral("ready     :");
        // Only a trigger joined with "&&" has its ready text split into a table. For example "a 1
        // b 0" gives a row with flag 1 and trigger a, then one with flag 0 and trigger b. Any
        // other ready text is shown unsplit on the same line.
        if (callback.triggers.contains(QStringLiteral("&&"))) {
            out += QLatin1Char('\n') + narrow + QStringLiteral(" T/F :  -- trigger --\n");
            const QStringList words =
                callback.ready.split(QLatin1Char(' '), QString::SkipEmptyParts);
            // Words come in (trigger, flag) pairs; a last word without its
            // partner is shown with an empty flag.
            for (int i = 0; i < words.size(); i += 2) {
                const QString flag = i + 1 < words.size() ? words.at(i + 1) : QString();
                // Both texts go into one arg() call, which fills the places in a single pass, so a
                // "%2" within a flag is not taken for a place to fill. The flag comes first
                // although it is the second word of its pair.
                out += QStringLiteral("  %1  : %2\n").arg(flag, words.at(i));
            }
            out += narrow;
        } else {
            out += QStringLiteral(" %1\n").arg(callback.ready);
        }
        out += QStringLiteral("language  : %1\n").arg(callback.languageString);
        if (!callback.code.isEmpty()) {
            out += QStringLiteral("code      :\n") + code + callback.code + QLatin1Char('\n');
        }
        out += wide;
    }
}

QString jobPropertiesText(const type::VornJob& job, double& average) {
    average = job.todo < 1 ? computeAverageTime(job.subJobs, job.cpusTally)
                           : computeAverageTime(job.agenda, job.todoTally);
    return jobPropertiesTextWithAverage(job, average);
}

// Formats with an average the caller already has, so nothing is computed again. The text is one
// label per line, with an empty line before each heading; a field without a value keeps its label.
QString jobPropertiesTextWithAverage(const type::VornJob& job, double average) {
    QStringList lines;
    lines << QStringLiteral("Job ID: %1").arg(job.id);
    lines << QStringLiteral("Status: %1").arg(job.status);
    // The comparison is exact and case-sensitive. The reason goes on a line of its own below its
    // label.
    if (job.status == QLatin1String("pending")) {
        lines << QStringLiteral("Pending Reason:") << job.reason;
    }
    lines << QString() << QStringLiteral("Job Times");
    lines << QStringLiteral("Submitted: %1").arg(job.timeSubmit.toString(Qt::TextDate));
    // The other times as their values' own texts (empty for a time the
    // record does not hold).
    lines << QStringLiteral("Started: %1").arg(job.timeStart.toString());
    lines << QStringLiteral("ETA: %1").arg(job.eta.toString());
    lines << QStringLiteral("Completed: %1").arg(job.timeComplete.toString());
    // Six significant digits, not six decimals: 12.3456789 becomes 12.3457, and 1234567 becomes
    // 1.23457e+06.
    lines << QStringLiteral("Average Frame: %1").arg(QString::number(average, 'g', 6));
    lines << QString() << QStringLiteral("Basic Job Properties");
    lines << QStringLiteral("Name: %1").arg(job.name);
    lines << QStringLiteral("Priority: %1").arg(job.priority);
    lines << QStringLiteral("User: %1").arg(job.user);
    lines << QStringLiteral("Range: %1").arg(job.range);
    lines << QStringLiteral("Prototype: %1").arg(job.prototype);
    lines << QStringLiteral("Max Instances: %1").arg(job.maxCpus);
    lines << QStringLiteral("Tasks / Frames: %1 (%2 complete)")
                 .arg(job.todoTally.total)
                 .arg(job.todoTally.complete);
    lines << QString() << QStringLiteral("Worker Selection Properties");
    lines << QStringLiteral("Hosts: %1").arg(job.hosts.join(QStringLiteral(", ")));
    lines << QStringLiteral("Groups: %1").arg(job.groups.join(QStringLiteral(", ")));
    lines << QStringLiteral("OmitHosts: %1").arg(job.omitHosts.join(QStringLiteral(", ")));
    lines << QStringLiteral("OmitGroups: %1").arg(job.omitGroups.join(QStringLiteral(", ")));
    lines << QStringLiteral("Cluster: %1").arg(job.cluster);
    lines << QStringLiteral("Requirements: %1").arg(job.requirements);
    QStringList reservations;
    for (auto it = job.reservations.cbegin(); it != job.reservations.cend(); ++it) {
        // Key and value are filled in one pass, so a percent sign in a key cannot disturb the
        // value. The pairs come out in key order.
        reservations << QStringLiteral("%1=%2").arg(it.key(), it.value());
    }
    lines << QStringLiteral("Reservations: %1").arg(reservations.join(QStringLiteral(", ")));
    lines << QStringLiteral("Restrictions: %1").arg(job.restrictions);
    return lines.join(QLatin1Char('\n'));
}

// Returns a single section even for a job without packages. Only the top level is sorted by name;
// nested packages keep the order of the record.
QList<widget::PropertySection> jobPackageSections(const type::VornJob& job) {
    QMap<QString, const type::VornPackage*> byName;  // QMap: case-sensitive name order
    for (const type::VornPackage& entry : job.packages) {
        // The map points into job.packages, which stays alive and unchanged during the call. Of
        // two packages with the same name the later one replaces the earlier, so one of them is
        // shown.
        byName.insert(entry.name, &entry);
    }
    widget::PropertySection section;
    for (const type::VornPackage* entry : byName) {
        packageToProperties(*entry, section.properties);
    }
    return {section};
}

// Keys of the farm's own job record that Job Details leaves out, spelt as the
// farm writes them ("todo" is a job's number of work items; "stub" is one of
// the record's fields too): they are data names, not notes about this code.
const QStringList& excludedInternalKeys() {
    // Whatever is not listed is shown, "range" and "label" for instance, so a new field of the
    // record appears in Job Details until its key is added here.
    static const QStringList keys{"status",
                                  "timesubmit",
                                  "timestart",
                                  "timecomplete",
                                  "avg",
                                  "eta",
                                  "id",
                                  "name",
                                  "prototype",
                                  "user",
                                  "priority",
                                  "cpus",
                                  "hosts",
                                  "groups",
                                  "omithosts",
                                  "omitgroups",
                                  "cluster",
                                  "requirements",
                                  "reservations",
                                  "restrictions",
                                  "dependency",
                                  "dependsup",
                                  "dependsdown",
                                  "dependsup_frames",
                                  "dependsdown_frames",
                                  "todo",
                                  "data",
                                  "package",
                                  "cpustally",
                                  "todotally",
                                  "reason",
                                  "notes",
                                  "globalorder",
                                  "localorder",
                                  "serverid",
                                  "path",
                                  "pathmap",
                                  "queue",
                                  "stub",
                                  "waiting",
                                  "watch"};
    return keys;
}

// Keeps the keys that excludedInternalKeys() does not name, comparing case too: "status" is left
// out, "Status" would be shown. The remaining values become text and end as rows in key order, in
// one section without a title.
QList<widget::PropertySection> jobDetailsSections(const QVariantMap& jobinfo) {
    QMap<QString, QString> texts;
    for (auto it = jobinfo.cbegin(); it != jobinfo.cend(); ++it) {
        if (!excludedInternalKeys().contains(it.key(), Qt::CaseSensitive)) {
            texts.insert(it.key(), variantToString(it.value()));
        }
    }
    return {widget::PropertySection{QString(), stringMapToProperties(texts)}};
}

QDateTime lastContactOf(const type::VornWorker& worker) {
    // The worker's own contact time, never another time in its place: the
    // farm's worker record carries none, so the row says "<none>" instead of
    // passing the last update off as a contact.
    return worker.lastContact;
}

// Returns three sections in a fixed order, also when the worker has no properties or job types. A
// time that is not valid gives an empty text. The job types have a name only, so their value stays
// empty.
QList<widget::PropertySection> hostPropertiesSections(const type::VornWorker& worker) {
    widget::PropertySection details{QStringLiteral("Details"), {}};
    details.properties << row(QStringLiteral("Name"), worker.name)
                       << row(QStringLiteral("State"), worker.state)
                       << row(QStringLiteral("Cluster"), worker.cluster)
                       << row(QStringLiteral("Groups"), worker.groups)
                       << row(QStringLiteral("Restrictions"), worker.restrictions)
                       << row(QStringLiteral("IP Address"), worker.address)
                       << row(QStringLiteral("MAC Address"), worker.macAddress)
                       << row(QStringLiteral("Description"), worker.description)
                       << row(QStringLiteral("Flags"), worker.flags)
                       << row(QStringLiteral("Last Updated"),
                              worker.lastUpdate.toString(Qt::TextDate))
                       << row(QStringLiteral("Last Contact"),
                              lastContactOf(worker).toString(Qt::TextDate));
    widget::PropertySection properties{QStringLiteral("Host Properties"),
                                       stringMapToProperties(worker.properties)};
    widget::PropertySection types{QStringLiteral("Job Types"), {}};
    for (const QString& type : worker.jobTypes) {
        types.properties << row(type, QString());
    }
    return {details, properties, types};
}

// Built once, on the first call, from the columns known at that moment; a column added later would
// not be asked for.
const QStringList& updateJobFields() {
    // Every job column's fields too, so that a row could be made from it.
    static const QStringList fields = ::util::jobColumns().withColumnFields(
        {"id",           "pid",          "pgrp",         "cluster",      "priority",
         "status",       "username",     "name",         "label",        "flags",
         "cpus",         "max_cpus",     "todo",         "restrictions", "requirements",
         "reservations", "hosts",        "omithosts",    "groups",       "omitgroups",
         "env",          "prototype",    "path",         "reason",       "cpustally",
         "todotally",    "lastupdate",   "timesubmit",   "timestart",    "timecomplete",
         "eta",          "prod_show",    "prod_shot",    "prod_seq",     "prod_client",
         "prod_dept",    "prod_custom1", "prod_custom2", "prod_custom3", "prod_custom4",
         "prod_custom5", "dependency",   "work",         "subjobs",      "callbacks",
         "data"});
    return fields;
}

const QStringList& refreshJobFields() {
    // The job's whole record, and its range: no list asks the farm for the
    // range, and Job Properties shows it from this re-read only.
    static const QStringList fields = [] {
        // A copy, so that adding "range" leaves the shared list of updateJobFields() as it is.
        QStringList all = updateJobFields();
        all << QStringLiteral("range");
        return all;
    }();
    return fields;
}

namespace {
// Asks for one job by its id, with the fields of refreshJobFields(). The fetch functions below all
// use it, so a field added to that list reaches each of them.
VnQuery updateJobQuery(int id) {
    VnQuery query;
    query.filters().push(new VnFilter(VnString("id"), farm::toVnString(QString::number(id))));
    for (const QString& field : refreshJobFields()) {
        query.fields().push(new VnField(farm::toVnString(field)));
    }
    return query;
}
}  // namespace

// Null means that no job came back, whether the farm had none with this id or the query failed;
// the overload below tells the two apart.
std::shared_ptr<type::VornJob> fetchJobForUpdate(int id) {
    VnQuery query = updateJobQuery(id);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    ::util::runVnjobinfo(query, jobs, 5000);
    return jobs.isEmpty() ? nullptr : jobs.first();
}

// The return value says whether the farm answered, `job` what it found: true with a null job means
// there is no such job, false means the question failed. `job` must not be null and is overwritten
// in either case, so a caller that wants to keep its old record has to pass another pointer.
bool fetchJobForUpdate(int id, std::shared_ptr<type::VornJob>* job, QString* error) {
    VnQuery query = updateJobQuery(id);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    const bool answered = ::util::runVnjobinfo(query, jobs, 5000, error);
    *job = jobs.isEmpty() ? nullptr : jobs.first();
    return answered;
}

// Sends the same query through runFullVnjobinfo() instead of runVnjobinfo(), and likewise returns
// null when no job comes back.
std::shared_ptr<type::VornJob> fetchCurrentJob(int id) {
    VnQuery query = updateJobQuery(id);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    ::util::runFullVnjobinfo(query, jobs);
    return jobs.isEmpty() ? nullptr : jobs.first();
}

// Copies just the fields below; status, times and the rest of `into` stay as they were. With a
// null `from` nothing changes, so a failed fetch does not wipe what is on show. An empty
// collection in `from` does replace a filled one.
void copyJobCollections(const std::shared_ptr<type::VornJob>& from, type::VornJob& into) {
    if (!from) {
        return;
    }
    into.agenda = from->agenda;
    into.subJobs = from->subJobs;
    into.callbacks = from->callbacks;
    into.packages = from->packages;
    // The list's query leaves these out: only the re-read brings them.
    into.range = from->range;
    into.dependency = from->dependency;
}

// Changes the record in place, so everyone sharing the pointer sees the new collections. The farm
// is asked before this returns, and if no job comes back the record stays as it is.
void updateJob(const std::shared_ptr<type::VornJob>& job) {
    if (job) {
        copyJobCollections(fetchJobForUpdate(job->id), *job);
    }
}

}  // namespace util
}  // namespace ui
