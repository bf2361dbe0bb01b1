/*
 * Turns the agenda of one job into rows of ten display values and answers questions about them.
 * setupModelData() appends the rows to the given root and notes the full agenda size in
 * workItems_, though it makes at most mostRows_ rows. shownNote() compares that size with the rows
 * present, and rowsReplaced() clears it when no row is left. framePaths() and frameNames() read
 * back what each FrameItem keeps beside its cells.
 */
#include "model/FrameModel.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "model/RowTimes.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace model {

// Built once, on the first call, and shared by reference. A row's place is its column number, so a
// new column needs the same place here, in FrameColumn and in the values that setupModelData()
// appends.
const ::util::ListColumns& frameColumns() {
    using ::util::ColumnRole;
    using ::util::ColumnSort;
    using ::util::ListColumn;
    constexpr auto kPlain = ColumnSort::kValue;
    constexpr auto kNoRole = ColumnRole::kNone;
    constexpr auto kNo = ::util::kNotFiltered;
    constexpr auto kYes = ::util::kSearched;
    // One row per column, in the order of FrameColumn.
    static const ::util::ListColumns columns(QVector<ListColumn>{
        {QString(), {}, kPlain, kNo, false, kNoRole},
        {"Job", {}, kPlain, kNo, false, ColumnRole::kJob},
        {"Order", {}, ColumnSort::kDotted, kYes, false, ColumnRole::kKey},
        {"Name", {}, kPlain, kYes, false, kNoRole},
        {"Status", {}, kPlain, kNo, false, ColumnRole::kStatus},
        {"Started", {}, kPlain, kNo, false, kNoRole},
        {"Elapsed", {}, kPlain, kNo, false, kNoRole},
        {"Completed", {}, kPlain, kYes, false, kNoRole},
        {"Instance ID", {}, kPlain, kYes, false, kNoRole},
        {"Host", {}, kPlain, kNo, false, kNoRole},
    });
    return columns;
}

// The root item carries the column titles and belongs to no job (-1). The job, key and status
// columns are looked up by their role in the table, the elapsed column by its enum number.
FrameModel::FrameModel(QObject* parent)
    : KeyedRowModel(
          std::make_shared<FrameItem>(titleValues(frameColumns().titles()), QString(), QString(),
                                      -1, nullptr),
          Columns{frameColumns().columnOf(::util::ColumnRole::kJob),
                  frameColumns().columnOf(::util::ColumnRole::kKey),
                  frameColumns().columnOf(::util::ColumnRole::kStatus), FrameColumn::kElapsed},
          parent) {}

FrameModel::~FrameModel() = default;

void FrameModel::setupModelData(const std::shared_ptr<FrameItem>& root,
                                const std::shared_ptr<type::VornJob>& job) {
    VN_ASSERT(root != nullptr, QStringLiteral("Invalid parent frame item"));
    VN_ASSERT(job != nullptr, QStringLiteral("Invalid job"));
    // Captures the text between "(outputPaths=" and the next ")": "ok
    // (outputPaths=/a/1.png,/a/2.png) end" gives "/a/1.png,/a/2.png". The dot option lets the
    // match cross line breaks in the result.
    static const QRegularExpression outputPaths(QStringLiteral("^.*\\(outputPaths=([^\\)]+).*$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // One reading for the whole fill, so that running rows are all measured against the same
    // moment.
    const QDateTime now = ticker().now();
    // Asked once: the clock and the time zone cost more than the rows.
    const QDate today = now.date();
    const int columns = FrameColumn::kCount;
    // Taken before the cap, as shownNote() needs the full size: with 12,000 items and a limit of
    // 10,000, this holds 12,000.
    workItems_ = job->agenda.size();
    const int rows = std::min(job->agenda.size(), mostRows_);
    for (int row = 0; row < rows; ++row) {
        const type::VornWork& work = job->agenda.at(row);
        QString paths;
        // Most results name no paths: a plain search first spares the expression.
        if (work.result.contains(QLatin1String("(outputPaths="))) {
            const QRegularExpressionMatch match = outputPaths.match(work.result);
            if (match.hasMatch()) {
                paths = match.captured(1);
            }
        }
        // The cell gets the first path alone, while the item keeps the joined text for
        // framePaths().
        const QString first = paths.section(QLatin1Char(','), 0, 0);
        QList<QVariant> values;
        values.reserve(columns);
        values << first << job->id << work.id << work.name << work.status;
        // Values go in by position, so the five time, instance and host cells are filled with
        // empty text to keep the row at full width.
        if (util::notStarted(work.status, work.timeStart)) {
            while (values.size() < columns) {
                values << QString();
            }
        } else {
            // A running item shows "--" as its completion. A negative subId means no instance and
            // gives an empty cell; otherwise the number itself is stored, not its text.
            values << ::util::formatDateTimeWithSeconds(work.timeStart, today)
                   << util::elapsedText(work.timeStart, work.timeComplete, work.done, now)
                   << (work.status == QLatin1String("running")
                           ? QStringLiteral("--")
                           : ::util::formatDateTimeWithSeconds(work.timeComplete, today))
                   << (work.subId < 0 ? QVariant(QString()) : QVariant(work.subId)) << work.host;
        }
        auto item = std::make_shared<FrameItem>(values, work.name, paths, job->id, root);
        // Without a start time there is nothing to count from, so such an item keeps an invalid
        // runningSince().
        if (!work.done && !util::notStarted(work.status, work.timeStart) &&
            util::hasTime(work.timeStart)) {
            item->setRunningSince(work.timeStart);
        }
        stampElapsed(*item);
        root->appendChild(item);
    }
}

void FrameModel::setMostRows(int rows) {
    // Zero and negative limits become 1. Rows already made stay as they are; the limit counts from
    // the next setupModelData().
    mostRows_ = std::max(1, rows);
}

void FrameModel::rowsReplaced() {
    // Without this the size of the former job would outlive its rows. It is cleared before the
    // signal, so that a receiver asking for shownNote() gets the new state.
    if (root()->childCount() == 0) {
        workItems_ = 0;
    }
    emit rowsShown();
}

QString FrameModel::shownNote() const {
    const int rows = root()->childCount();
    if (workItems_ <= rows) {
        return QString();
    }
    // The window's texts are English: its counts are grouped so in any
    // locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Showing the first %1 of %2 work items")
        .arg(english.toString(rows), english.toString(workItems_));
}

QStringList FrameModel::framePaths() const {
    QStringList paths;
    for (int row = 0; row < root()->childCount(); ++row) {
        const std::shared_ptr<FrameItem> item = root()->child(row);
        VN_ASSERT(item != nullptr, QStringLiteral("Invalid child frame item"));
        // Rows without paths add nothing and rows with several add them all: "a,b", "" and "c"
        // give a, b, c. An index here is therefore no row number.
        paths += item->imagePath().split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return paths;
}

QStringList FrameModel::frameNames() const {
    QStringList names;
    for (int row = 0; row < root()->childCount(); ++row) {
        const std::shared_ptr<FrameItem> item = root()->child(row);
        VN_ASSERT(item != nullptr, QStringLiteral("Invalid child frame item"));
        // One entry per row, even for an empty name, so here the index is the row number.
        names.append(item->name());
    }
    return names;
}

}  // namespace model
