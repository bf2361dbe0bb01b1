/*
 * Builds the queries behind the job and worker lists, runs them and turns the answers into keyed
 * rows, and supplies the functions that colour rows and compute two of the job columns. jobQuery
 * gathers the settings into a query and fetchJobs runs it, which lets the two steps happen on
 * different threads. The background variants split them that way: the outer lambda builds the
 * query, and the function it returns makes the farm call. A query that fails leaves as a
 * std::runtime_error, not as an empty list, so a caller can tell "no answer" from "no jobs".
 */
#include "ui/ListDockFetch.h"

#include <QDateTime>
#include <stdexcept>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/JobStore.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farm/SupervisorInformation.h"
#include "farm/VnQt.h"
#include "farm/WorkerColumns.h"
#include "logging/LogManager.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "util/DisplayText.h"
#include "util/SystemUtil.h"
#include "util/TimeUtil.h"

#pragma push_macro("slots")
#undef slots
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#pragma pop_macro("slots")

namespace ui {
namespace listdock {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is also the order in which the warning in jobQuery names the comparators.
const QStringList& jobFilterComparators() {
    static const QStringList tokens{"<", ">", "<=", ">=", "=", "<>", "!="};
    return tokens;
}

VnQuery jobQuery() {
    VnQuery query;
    const QStringList excluded =
        config::ConfigManager::config(config::constants::configUIExcludeJobColumns)
            ->value()
            .toStringList();
    for (const QString& field : ::util::jobListFields()) {
        // An excluded name must match in case as well: "Status" in the setting does not remove a
        // field called "status".
        if (!excluded.contains(field, Qt::CaseSensitive)) {
            query.fields().push(new VnField(farm::toVnString(field)));
        }
    }
    const type::Table rows =
        config::ConfigManager::config(config::constants::configUIJobColumnFilters)
            ->value()
            .value<type::Table>();
    for (const QVector<QString>& row : rows) {
        // A usable row holds a column, a comparator and a value. Shorter rows are passed over
        // without a warning, and cells after the third are ignored.
        if (row.size() <= 2) {
            continue;
        }
        // simplified() also turns inner runs of white space into one space, so a cell holding just
        // blanks counts as empty below.
        const QString column = row.at(0).simplified();
        if (column.isEmpty()) {
            VN_LOG_WARNING(QStringLiteral("Column name in filter cannot be empty."));
            continue;
        }
        const QString comparator = row.at(1).simplified();
        if (!jobFilterComparators().contains(comparator, Qt::CaseSensitive)) {
            VN_LOG_WARNING(QStringLiteral("Column comparator in filter must be one of (%1).")
                               .arg(jobFilterComparators().join(QStringLiteral(", "))));
            continue;
        }
        QString value = row.at(2).simplified();
        if (value.isEmpty()) {
            VN_LOG_WARNING(QStringLiteral("Column value in filter cannot be empty."));
            continue;
        }
        // The word is replaced wherever it occurs in the value, not just when it is the whole
        // value: for a user "ann", "USERNAME_test" becomes "ann_test".
        value.replace(QStringLiteral("USERNAME"), ::util::username(), Qt::CaseSensitive);
        // The user's value travels as a filter value, never as query text.
        query.filters().push(new VnFilter(farm::toVnString(column), farm::toVnString(comparator),
                                          farm::toVnString(value)));
    }
    ::util::applyGlobalJobFilters(query);
    return query;
}

Rows fetchJobs(const VnQuery& query) {
    // The run works on its own copy, because the caller's query is const and a fetch function may
    // hold it for more than one call.
    VnQuery copy(query);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    QString error;
    // Asked of the farm itself, never answered from a kept answer: the
    // reload replaces every row the store holds, so an answer kept for
    // seconds brought back the jobs the change feed had removed since and
    // the values it had changed, and the feed, having told them once,
    // never told them again.
    if (!::util::runFullVnjobinfo(copy, jobs, &error)) {
        throw std::runtime_error(
            QStringLiteral("The job list could not be loaded: %1").arg(error).toStdString());
    }
    return ::util::jobRows(jobs);
}

Rows fetchWorkers() {
    VnQuery query;
    QVector<std::shared_ptr<type::VornWorker>> workers;
    QString error;
    if (!::util::runFullVnhostinfo(query, workers, &error)) {
        throw std::runtime_error(
            QStringLiteral("The worker list could not be loaded: %1").arg(error).toStdString());
    }
    Rows rows;
    for (const auto& worker : workers) {
        // A null record has no key to file a row under, so it gives no row.
        if (worker) {
            rows.insert(::util::workerItemKey(*worker), ::util::workerItemData(worker));
        }
    }
    return rows;
}

// jobQuery runs inside the lambda, so each fetch reads the settings as they are at that moment.
widget::CustomModelViewDock::FetchFunction jobFetchFunction() {
    return [] { return fetchJobs(jobQuery()); };
}

widget::CustomModelViewDock::BackgroundFetch jobBackgroundFetch() {
    return [] {
        // The query (settings, limits) is made here on the GUI thread; only
        // the farm call runs on the pool.
        auto query = std::make_shared<VnQuery>(jobQuery());
        // The shared pointer keeps the query alive as long as the returned function exists, after
        // the outer lambda has returned.
        return widget::CustomModelViewDock::FetchFunction([query] { return fetchJobs(*query); });
    };
}

widget::CustomModelViewDock::BackgroundFetch jobFirstPageFetch() {
    return [] {
        // More rows than a list shows at once; a farm gives them at once.
        constexpr int kFirstPageRows = 250;
        auto query = std::make_shared<VnQuery>(jobQuery());
        // The limit is set on this function's own query; the full fetch builds another one and is
        // not shortened by it.
        query->limit(kFirstPageRows);
        return widget::CustomModelViewDock::FetchFunction([query] { return fetchJobs(*query); });
    };
}

widget::CustomModelViewDock::FetchFunction workerFetchFunction() {
    return [] { return fetchWorkers(); };
}

namespace {
// The colour map is asked for on each call, so a changed map takes effect without building this
// function again. A null item, an empty map function or a status the map does not hold gives an
// invalid QColor.
widget::CustomModelViewDock::BackgroundFunction statusBackground(ColorMap colors, int column) {
    return [colors = std::move(colors),
            column](const std::shared_ptr<type::VornItem>& item) -> QVariant {
        if (!item || !colors) {
            return QColor();
        }
        return colors().value(item->data(column).toString(), QColor());
    };
}

}  // namespace

widget::CustomModelViewDock::BackgroundFunction jobBackgroundFunction(ColorMap colors) {
    return statusBackground(std::move(colors),
                            ::util::jobColumns().columnOf(::util::ColumnRole::kStatus));
}

widget::CustomModelViewDock::BackgroundFunction workerBackgroundFunction(ColorMap colors) {
    return statusBackground(std::move(colors),
                            ::util::workerColumns().columnOf(::util::ColumnRole::kStatus));
}

// Besides returning the text to show, this writes the estimate into the job record: 90 seconds
// left stores 90.0 in eta, while zero or less stores the text "--".
widget::CustomModelViewDock::ColumnFunction etaColumnFunction() {
    return [](const type::VornItemData& row) -> QVariant {
        auto job = std::dynamic_pointer_cast<type::VornJob>(row.element);
        if (!job) {
            return QVariant();
        }
        const double eta = context::JobStore::secondsLeft(*job);
        if (eta > 0.0) {
            // The record keeps the estimate in seconds.
            job->eta = eta;
            return ::util::durationText(eta);
        }
        job->eta = QStringLiteral("--");
        return QStringLiteral("--");
    };
}

widget::CustomModelViewDock::ColumnFunction averageColumnFunction() {
    return [](const type::VornItemData& row) -> QVariant {
        auto job = std::dynamic_pointer_cast<type::VornJob>(row.element);
        if (!job) {
            return QVariant();
        }
        // Written as "not greater" so that a NaN average, for which the comparison is false, also
        // shows "--".
        if (!(job->averageTime > 0.0)) {
            return QStringLiteral("--");
        }
        return ::util::durationText(job->averageTime);
    };
}

void appendDistinct(QStringList& list, const QString& text) {
    if (!list.contains(text, Qt::CaseSensitive)) {
        list << text;
    }
}

}  // namespace listdock
}  // namespace ui
