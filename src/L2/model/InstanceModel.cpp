/*
 * Turns the instances of one job into rows of eight display values. setupModelData() appends one
 * InstanceItem per entry of subJobs, in their order and without a limit on the rows.
 * instanceColumns() supplies the titles and the job, key and status columns, and
 * getAllocationValue() shortens the allocation text for its cell.
 */
#include "model/InstanceModel.h"

#include "model/RowTimes.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace model {

namespace util {

QString getAllocationValue(const QString& allocation) {
    // A shortcut: without "=" the split would leave one part and end in empty text as well.
    if (!allocation.contains(QLatin1Char('='))) {
        return QString();
    }
    const QStringList parts =
        allocation.split(QLatin1Char('='), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // "host.processors=4" splits into two parts, "a=1=2" into three; the latter gives empty text
    // instead of picking one of the values.
    return parts.size() == 2 ? parts.at(1) : QString();
}

}  // namespace util

// Built on the first call and shared from then on. The place of a row is the column number that
// setupModelData() fills by position, so the two must change together with InstanceColumn.
const ::util::ListColumns& instanceColumns() {
    using ::util::ColumnRole;
    using ::util::ColumnSort;
    using ::util::ListColumn;
    constexpr auto kPlain = ColumnSort::kValue;
    constexpr auto kNoRole = ColumnRole::kNone;
    constexpr auto kNo = ::util::kNotFiltered;
    constexpr auto kYes = ::util::kSearched;
    // One row per column, in the order of InstanceColumn.
    static const ::util::ListColumns columns(QVector<ListColumn>{
        {"Job", {}, ColumnSort::kNumber, kYes, false, ColumnRole::kJob},
        {"Id", {}, kPlain, kYes, false, ColumnRole::kKey},
        {"Status", {}, kPlain, kYes, false, ColumnRole::kStatus},
        {"Host", {}, kPlain, kNo, false, kNoRole},
        {"Slots Allocated", {}, kPlain, kNo, false, kNoRole},
        {"Started", {}, kPlain, kNo, false, kNoRole},
        {"Elapsed", {}, kPlain, kNo, false, kNoRole},
        {"Completed", {}, kPlain, kNo, false, kNoRole},
    });
    return columns;
}

// The root item holds the titles and no job (-1). Three columns are found by role, the elapsed one
// by its enum number.
InstanceModel::InstanceModel(QObject* parent)
    : KeyedRowModel(
          std::make_shared<InstanceItem>(titleValues(instanceColumns().titles()), -1, nullptr),
          Columns{instanceColumns().columnOf(::util::ColumnRole::kJob),
                  instanceColumns().columnOf(::util::ColumnRole::kKey),
                  instanceColumns().columnOf(::util::ColumnRole::kStatus),
                  InstanceColumn::kElapsed},
          parent) {}

InstanceModel::~InstanceModel() = default;

void InstanceModel::setupModelData(const std::shared_ptr<InstanceItem>& root,
                                   const std::shared_ptr<type::VornJob>& job) {
    VN_ASSERT(root != nullptr, QStringLiteral("Invalid parent instance item"));
    VN_ASSERT(job != nullptr, QStringLiteral("Invalid job"));
    // Read once, so that the elapsed times of one fill agree with each other.
    const QDateTime now = ticker().now();
    // Asked once: the clock and the time zone cost more than the rows.
    const QDate today = now.date();
    const int columns = InstanceColumn::kCount;
    for (const type::VornSubJob& instance : job->subJobs) {
        QList<QVariant> values;
        values.reserve(columns);
        // These five cells are filled whether or not the instance has started; the three time
        // cells follow below.
        values << QString::number(job->id) << QString::number(instance.id) << instance.status
               << instance.host << util::getAllocationValue(instance.allocations);
        // Empty text fills the row up to kCount, so that started and waiting instances have
        // equally many cells.
        if (util::notStarted(instance.status, instance.timeStart)) {
            while (values.size() < columns) {
                values << QString();
            }
        } else {
            // Unlike in FrameModel, the completion time is formatted as it stands, with no "--"
            // for a running instance.
            values << ::util::formatDateTimeWithSeconds(instance.timeStart, today)
                   << util::elapsedText(instance.timeStart, instance.timeComplete, instance.done,
                                        now)
                   << ::util::formatDateTimeWithSeconds(instance.timeComplete, today);
        }
        auto item = std::make_shared<InstanceItem>(values, job->id, root);
        // Only an instance that has started, is not done and has a start time gets a running
        // start; for others runningSince() stays invalid.
        if (!instance.done && !util::notStarted(instance.status, instance.timeStart) &&
            util::hasTime(instance.timeStart)) {
            item->setRunningSince(instance.timeStart);
        }
        stampElapsed(*item);
        root->appendChild(item);
    }
}

}  // namespace model
