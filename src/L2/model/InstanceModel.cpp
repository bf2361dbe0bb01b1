#include "model/InstanceModel.h"

#include "model/RowTimes.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace model {

namespace util {

QString getAllocationValue(const QString& allocation) {
    if (!allocation.contains(QLatin1Char('='))) {
        return QString();
    }
    const QStringList parts =
        allocation.split(QLatin1Char('='), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return parts.size() == 2 ? parts.at(1) : QString();
}

}  // namespace util

namespace {

const QStringList& titles() {
    static const QStringList list{QStringLiteral("Job"),
                                  QStringLiteral("Id"),
                                  QStringLiteral("Status"),
                                  QStringLiteral("Host"),
                                  QStringLiteral("Slots Allocated"),
                                  QStringLiteral("Started"),
                                  QStringLiteral("Elapsed"),
                                  QStringLiteral("Completed")};
    return list;
}

}  // namespace

InstanceModel::InstanceModel(QObject* parent)
    : KeyedRowModel(std::make_shared<InstanceItem>(titleValues(titles()), -1, nullptr),
                    Columns{0, 1, 2}, parent) {}

InstanceModel::~InstanceModel() = default;

void InstanceModel::setupModelData(const std::shared_ptr<InstanceItem>& root,
                                   const std::shared_ptr<type::VornJob>& job) {
    VN_ASSERT(root != nullptr, QStringLiteral("Invalid parent instance item"));
    VN_ASSERT(job != nullptr, QStringLiteral("Invalid job"));
    const QDateTime now = QDateTime::currentDateTime();
    // Asked once: the clock and the time zone cost more than the rows.
    const QDate today = now.date();
    const int columns = titles().size();
    for (const type::VornSubJob& instance : job->subJobs) {
        QList<QVariant> values;
        values.reserve(columns);
        values << QString::number(job->id) << QString::number(instance.id) << instance.status
               << instance.host << util::getAllocationValue(instance.allocations);
        if (util::notStarted(instance.status, instance.timeStart)) {
            while (values.size() < columns) {
                values << QString();
            }
        } else {
            values << ::util::formatDateTimeWithSeconds(instance.timeStart, today)
                   << util::elapsedText(instance.timeStart, instance.timeComplete, instance.done,
                                        now)
                   << ::util::formatDateTimeWithSeconds(instance.timeComplete, today);
        }
        root->appendChild(std::make_shared<InstanceItem>(values, job->id, root));
    }
}

}  // namespace model
