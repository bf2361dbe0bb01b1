#include "model/InstanceModel.h"

#include <QColor>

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

QMap<int, QMap<int, QPersistentModelIndex>> InstanceModel::modelDataMap_;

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

QList<QVariant> titleValues() {
    QList<QVariant> values;
    for (const QString& title : titles()) {
        values.append(title);
    }
    return values;
}

QVariant noColor(const QString&) {
    return QVariant::fromValue(QColor());
}

}  // namespace

InstanceModel::InstanceModel(QObject* parent)
    : QAbstractItemModel(parent),
      helper_(std::make_shared<VornModel<InstanceModel, InstanceItem>>(this)),
      root_(std::make_shared<InstanceItem>(titleValues(), -1, nullptr)),
      statusColor_(noColor) {
    clearModelDataMap();
}

InstanceModel::~InstanceModel() = default;

void InstanceModel::setStatusColorFunction(StatusColorFunction function) {
    statusColor_ = function ? std::move(function) : StatusColorFunction(noColor);
}

void InstanceModel::update(const std::shared_ptr<type::VornJob>& job) {
    beginResetModel();
    root_->clear();
    if (job) {
        setupModelData(root_, job);
    }
    endResetModel();
    populateModelDataMap();
}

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

void InstanceModel::populateModelDataMap() {
    traverseModel(this, QModelIndex());
}

void InstanceModel::traverseModel(const InstanceModel* model, const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex id = model->index(row, 1, parent);
        const int jobId = model->index(row, 0, parent).data().toInt();
        modelDataMap_[jobId].insert(id.data().toInt(), QPersistentModelIndex(id));
    }
}

QModelIndex InstanceModel::persistentIndex(const int& jobId, const int& instanceId) {
    const auto job = modelDataMap_.constFind(jobId);
    if (job == modelDataMap_.cend()) {
        return QModelIndex();
    }
    const auto found = job.value().constFind(instanceId);
    return found != job.value().cend() && found.value().isValid() ? QModelIndex(found.value())
                                                                  : QModelIndex();
}

void InstanceModel::clearModelDataMap() {
    modelDataMap_.clear();
}

QModelIndex InstanceModel::index(int row, int column, const QModelIndex& parent) const {
    return helper_->index(row, column, parent);
}

QModelIndex InstanceModel::parent(const QModelIndex& index) const {
    return helper_->parent(index);
}

int InstanceModel::rowCount(const QModelIndex& parent) const {
    return helper_->rowCount(parent);
}

int InstanceModel::columnCount(const QModelIndex& parent) const {
    return helper_->columnCount(parent);
}

QVariant InstanceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    const auto* item = static_cast<const InstanceItem*>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return item->data(index.column());
    }
    if (role == Qt::BackgroundRole) {
        // A status without a colour paints no background: an invalid colour
        // given to a view would be drawn black.
        const QVariant colour = statusColor_(item->data(2).toString());
        if (colour.userType() == QMetaType::QColor && !colour.value<QColor>().isValid()) {
            return QVariant();
        }
        return colour;
    }
    return QVariant();
}

QVariant InstanceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return helper_->headerData(section, orientation, role);
}

Qt::ItemFlags InstanceModel::flags(const QModelIndex& index) const {
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::ItemFlags();
}

}  // namespace model
