/*
 * Builds the input that item-model tests feed in and records what the model signals in return. Row
 * builders pair a typed record with its column values, and the batch helpers key such rows by
 * column 0 into an UpdateDetail. On the receiving side, a log turns signals into texts that can be
 * compared in order, while a tester checks the model's own consistency as it changes.
 */
#pragma once
// Rows, batches and a signal recorder for the item-model tests.
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

#include "proxy/UpdateDetail.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace modeltest {

// The job list's columns as the tests use them (ETA 6, average 9).
inline QStringList jobTitles() {
    // The positions must agree with the column numbers in jobRow, which fills 0 to 5 and leaves 6
    // to 9 without a value.
    return {"Id",   "Name", "Status",   "Priority",  "Cluster",
            "User", "ETA",  "Progress", "Submitted", "Average"};
}

// A job row: id in column 0, then the given columns; the record carries
// the id, process group, name, status and user.
struct JobFields {
    int id = 0;
    QString name;
    QString status = "running";
    int priority = 50;
    QString cluster = "/";
    QString user = "ann";
    int pgrp = 0;  // 0: leads its own group
    QDateTime lastUpdate;
};

inline type::VornItemData jobRow(const JobFields& fields) {
    auto job = std::make_shared<type::VornJob>();
    job->id = fields.id;
    // With id 7 and pgrp 0 the group becomes 7; a pgrp of 3 puts the job into the group of job 3.
    job->pgrp = fields.pgrp == 0 ? fields.id : fields.pgrp;
    // An empty name becomes one made from the id, such as "job7", and column 1 below takes it from
    // the record so that both agree.
    job->name = fields.name.isEmpty() ? QString("job%1").arg(fields.id) : fields.name;
    job->status = fields.status;
    job->priority = fields.priority;
    job->cluster = fields.cluster;
    job->user = fields.user;
    job->lastUpdate = fields.lastUpdate;
    type::VornItemData row;
    row.kind = type::VornItemData::kJob;
    row.element = job;
    row.values = {{0, fields.id},       {1, job->name},      {2, fields.status},
                  {3, fields.priority}, {4, fields.cluster}, {5, fields.user}};
    return row;
}

// The name stands in column 0 and so becomes the row's key in batch, where a job row has its id.
inline type::VornItemData workerRow(const QString& name, const QString& state = "idle") {
    auto worker = std::make_shared<type::VornWorker>();
    worker->name = name;
    worker->state = state;
    type::VornItemData row;
    row.kind = type::VornItemData::kWorker;
    row.element = worker;
    row.values = {{0, name}, {1, state}};
    return row;
}

inline type::UpdateDetail batch(std::initializer_list<type::VornItemData> rows) {
    QMap<QVariant, type::VornItemData> map;
    for (const type::VornItemData& row : rows) {
        // The map orders rows by key, not by their place in the list, and a second row with the
        // same key replaces the first.
        map.insert(row.values.value(0), row);
    }
    return type::UpdateDetail(map);
}

inline type::UpdateDetail jobs(std::initializer_list<JobFields> rows) {
    QMap<QVariant, type::VornItemData> map;
    for (const JobFields& fields : rows) {
        // The key is the same id that jobRow puts into column 0, so batch would file the row under
        // an equal key.
        map.insert(fields.id, jobRow(fields));
    }
    return type::UpdateDetail(map);
}

// Every structural and data signal of a model, as short texts in order.
class SignalLog : public QObject {
public:
    explicit SignalLog(QAbstractItemModel* model) {
        // The connections below copy this lambda, because it is a local that ends with the
        // constructor. Passing this as their context object drops them when the log is destroyed,
        // so a model may outlive its log.
        auto add = [this](const QString& text) { entries.append(text); };
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [add](const QModelIndex&, int a, int b) {
                    // The parent index is left out, so rows inserted under different parents give
                    // the same text. Inserting three rows at the top reads "aboutToInsert 0-2",
                    // then "inserted 0-2".
                    add(QString("aboutToInsert %1-%2").arg(a).arg(b));
                });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [add](const QModelIndex&, int a, int b) {
                    add(QString("inserted %1-%2").arg(a).arg(b));
                });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [add](const QModelIndex&, int a, int b) {
                    add(QString("aboutToRemove %1-%2").arg(a).arg(b));
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [add](const QModelIndex&, int a, int b) {
                    add(QString("removed %1-%2").arg(a).arg(b));
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [add](const QModelIndex& a, const QModelIndex& b) {
                    // Top left and bottom right cell, each as row,column: a change of columns 1 to
                    // 3 in row 2 reads "dataChanged 2,1-2,3". The roles are not recorded.
                    add(QString("dataChanged %1,%2-%3,%4")
                            .arg(a.row())
                            .arg(a.column())
                            .arg(b.row())
                            .arg(b.column()));
                });
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                [add]() { add("layoutAboutToBeChanged"); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [add]() { add("layoutChanged"); });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [add]() { add("aboutToReset"); });
        connect(model, &QAbstractItemModel::modelReset, this, [add]() { add("reset"); });
        connect(
            model, &QAbstractItemModel::headerDataChanged, this,
            [add](Qt::Orientation, int a, int b) { add(QString("header %1-%2").arg(a).arg(b)); });
    }
    // Matches the start of an entry, case-sensitively: "inserted" leaves out "aboutToInsert",
    // while "layout" counts both layout signals and an empty prefix counts all entries.
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& e : entries) {
            n += e.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }
    QStringList entries;
};

// Checking lasts only as long as the returned pointer is kept, so a caller has to hold it while
// the model changes. In Fatal mode a broken model rule ends the test process instead of failing
// one expectation.
inline std::unique_ptr<QAbstractItemModelTester> tester(QAbstractItemModel* model) {
    return std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

}  // namespace modeltest
