/*
 * Sorts the history entries of one job by work item and by instance and renders them as text
 * lines. The constructor does the sorting in one pass, and the queries only look up its results.
 * Which instance ran which work item is parsed from the comments of work entries and kept in both
 * directions, as instances per work item and work items per instance.
 */
#include "model/JobHistory.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include "core/VnTime.h"
#include "exception/Assert.h"
#include "farm/VnQt.h"
#include "logging/LogManager.h"

namespace model {

namespace util {

namespace {

// "[<time>]  <body>": the body names the work item, the instance or the job.
QString historyEntryToString(const VnHistory& entry) {
    const QString time = QStringLiteral("[%1]").arg(farm::toQString(entry.stamp().ascii()));
    QString body;
    // The work id is tested first, as in the constructor, so an entry with both ids reads as a
    // work item. For job 12 the forms are "12:3 - text" for work item 3, "12.2 - text" for
    // instance 2 and "12 - text" for the job.
    if (entry.workid().length() > 0) {
        // Id and comment go in with one arg() call, so a "%3" inside the work id is not taken for
        // a place to fill.
        body = QStringLiteral("%1:%2 - %3")
                   .arg(entry.jobid())
                   .arg(farm::toQString(entry.workid()), farm::toQString(entry.comment()));
    } else if (entry.subid() < 0) {
        body = QStringLiteral("%1 - %2").arg(entry.jobid()).arg(farm::toQString(entry.comment()));
    } else {
        body = QStringLiteral("%1.%2 - %3")
                   .arg(entry.jobid())
                   .arg(entry.subid())
                   .arg(farm::toQString(entry.comment()));
    }
    return QStringLiteral("%1  %2").arg(time, body);
}

// On the GUI thread this blocks in exec() until the user closes the box, so the calling query
// returns its empty list only then.
void displayMissingLogWarning() {
    // A message box belongs to the GUI thread; elsewhere the log says it.
    if (QCoreApplication::instance() == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        VN_LOG_WARNING(QStringLiteral("Could not find log on server"));
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Could not find log on server"),
                    JobHistory::missingLogText(), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QStringList lines(const QList<VnHistory>& entries) {
    QStringList result;
    result.reserve(entries.size());
    for (const VnHistory& entry : entries) {
        result.append(historyEntryToString(entry));
    }
    return result;
}

}  // namespace

}  // namespace util

namespace {

const QRegularExpression& workStartedOnInstanceRgx() {
    // Compiled once. "running subjob: 57.3 " captures 3, the instance; the space after the digits
    // is required.
    static const QRegularExpression pattern(QStringLiteral("running subjob: \\d+\\.(\\d+) "));
    return pattern;
}

}  // namespace

JobHistory::JobHistory(const VnHistoryList& list) {
    for (int i = 0; i < list.length(); ++i) {
        const VnHistory* entry = list.get(i);
        exception::zavAssert(entry != nullptr, QStringLiteral(__FILE__), __LINE__,
                             QStringLiteral("Invalid Vorn history"));
        // Every entry lands here, whatever ids it has; one with neither a work id nor a subid of 0
        // or more is found only here.
        history_.append(*entry);
        if (entry->workid().length() > 0) {
            const QString workName = farm::toQString(entry->workid());
            workHistory_[workName].append(*entry);
            const QString comment = farm::toQString(entry->comment());
            const QRegularExpressionMatch match = workStartedOnInstanceRgx().match(comment);
            if (match.hasMatch()) {
                const int instance = match.captured(1).toInt();
                exception::zavAssert(instance >= 0, QStringLiteral(__FILE__), __LINE__,
                                     QStringLiteral("Invalid instance id %1 in comment '%2'")
                                         .arg(instance)
                                         .arg(comment));
                // Each start is appended, so a work item started twice on instance 3 lists 3
                // twice, and instance 3 lists that work item twice.
                workRanOnInstanceHistory_[workName].append(instance);
                workRunByInstanceHistory_[instance].append(workName);
            }
        } else if (entry->subid() >= 0) {
            instanceHistory_[entry->subid()].append(*entry);
        }
    }
}

QString JobHistory::missingLogText() {
    return QStringLiteral(
        "Vorn could not find the appropriate log on the server, please notify your systems "
        "administrator.");
}

QRegularExpression JobHistory::workStartedOnInstanceRegex() {
    return workStartedOnInstanceRgx();
}

QStringList JobHistory::jobHistory() const {
    // An empty history gives an empty list without the missing log warning of the two queries
    // below.
    return util::lines(history_);
}

QStringList JobHistory::workHistory(const QString& workName) const {
    const auto it = workHistory_.constFind(workName);
    if (it == workHistory_.cend()) {
        util::displayMissingLogWarning();
        return QStringList();
    }
    return util::lines(it.value());
}

QStringList JobHistory::instanceHistory(int instanceId) const {
    // Entries with a work id are not filed here, even if they have a subid. An instance known only
    // from such entries therefore brings the warning.
    const auto it = instanceHistory_.constFind(instanceId);
    if (it == instanceHistory_.cend()) {
        util::displayMissingLogWarning();
        return QStringList();
    }
    return util::lines(it.value());
}

QStringList JobHistory::workNames() const {
    return workHistory_.keys();
}

QList<int> JobHistory::workRanOnInstanceHistory(const QString& workName) const {
    // A single -1 stands for "no start recorded"; it cannot clash with a real id, as the
    // constructor asserts those to be 0 or more. Callers must check for it before using the list.
    static const QList<int> emptyList{-1};
    const auto it = workRanOnInstanceHistory_.constFind(workName);
    return it == workRanOnInstanceHistory_.cend() ? emptyList : it.value();
}

QStringList JobHistory::workRunByInstanceHistory(const int& instanceId) const {
    // Unlike the lookup above, this has no fallback value: the id must be one that a start comment
    // named.
    exception::zavAssert(
        workRunByInstanceHistory_.contains(instanceId), QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("Work run history does not contain instance id %1").arg(instanceId));
    return workRunByInstanceHistory_.value(instanceId);
}

}  // namespace model
