#pragma once

// One job's history as the farm returns it, grouped for the history panes
// and the job-log cache: every entry, the entries of each work item, the
// entries of each instance, and which instances ran each work item (read
// from the "running subjob: <job>.<instance> " comments of the work item).

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "model/VnHistory.h"
#include "model/VnHistoryList.h"

namespace model {

class JobHistory {
public:
    explicit JobHistory(const VnHistoryList& list);
    JobHistory(const JobHistory&) = default;
    JobHistory& operator=(const JobHistory&) = default;
    virtual ~JobHistory() = default;

    /// "running subjob: \d+\.(\d+) ": the instance in a work item's comment.
    static QRegularExpression workStartedOnInstanceRegex();

    /// Every entry as a line, in the farm's order.
    QStringList jobHistory() const;
    /// The lines of one work item / instance; an unknown key warns the user
    /// that the log is missing (GUI thread only) and gives an empty list.
    QStringList workHistory(const QString& workName) const;
    QStringList instanceHistory(int instanceId) const;
    /// Whether the instance has entries; asks quietly.
    bool hasInstanceHistory(int instanceId) const { return instanceHistory_.contains(instanceId); }
    /// The missing-log warning's text, for a pane that says it in place.
    static QString missingLogText();
    /// The work items that have entries, in Qt's string order.
    QStringList workNames() const;
    QMap<QString, QList<int>> workRanOnInstanceHistory() const { return workRanOnInstanceHistory_; }
    /// The instances that ran a work item; the list holding -1 when none is
    /// known (never empty).
    QList<int> workRanOnInstanceHistory(const QString& workName) const;
    /// Instance id to the work items it ran (mirror of the map above).
    QMap<int, QStringList> workRunByInstanceHistory() const { return workRunByInstanceHistory_; }
    /// Fails its assertion for an instance without work items.
    QStringList workRunByInstanceHistory(const int& instanceId) const;

private:
    QList<VnHistory> history_;
    QMap<QString, QList<VnHistory>> workHistory_;
    QMap<int, QList<VnHistory>> instanceHistory_;
    QMap<int, QStringList> workRunByInstanceHistory_;
    QMap<QString, QList<int>> workRanOnInstanceHistory_;
};

}  // namespace model
