#include "model/FrameModel.h"

#include <QColor>
#include <QRegularExpression>

#include "model/RowTimes.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace model {

QMap<int, QMap<QString, QPersistentModelIndex>> FrameModel::modelDataMap_;

namespace {

const QStringList& titles() {
    static const QStringList list{QString(),
                                  QStringLiteral("Job"),
                                  QStringLiteral("Order"),
                                  QStringLiteral("Name"),
                                  QStringLiteral("Status"),
                                  QStringLiteral("Started"),
                                  QStringLiteral("Elapsed"),
                                  QStringLiteral("Completed"),
                                  QStringLiteral("Instance ID"),
                                  QStringLiteral("Host")};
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

FrameModel::FrameModel(QObject* parent)
    : QAbstractItemModel(parent),
      helper_(std::make_shared<VornModel<FrameModel, FrameItem>>(this)),
      root_(std::make_shared<FrameItem>(titleValues(), QString(), QString(), -1, nullptr)),
      statusColor_(noColor) {
    clearModelDataMap();
}

FrameModel::~FrameModel() = default;

void FrameModel::setStatusColorFunction(StatusColorFunction function) {
    statusColor_ = function ? std::move(function) : StatusColorFunction(noColor);
}

void FrameModel::update(const std::shared_ptr<type::VornJob>& job) {
    beginResetModel();
    root_->clear();
    if (job) {
        setupModelData(root_, job);
    }
    endResetModel();
    populateModelDataMap();
}

void FrameModel::setupModelData(const std::shared_ptr<FrameItem>& root,
                                const std::shared_ptr<type::VornJob>& job) {
    VN_ASSERT(root != nullptr, QStringLiteral("Invalid parent frame item"));
    VN_ASSERT(job != nullptr, QStringLiteral("Invalid job"));
    static const QRegularExpression outputPaths(QStringLiteral("^.*\\(outputPaths=([^\\)]+).*$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QDateTime now = QDateTime::currentDateTime();
    // Asked once: the clock and the time zone cost more than the rows.
    const QDate today = now.date();
    const int columns = titles().size();
    for (const type::VornWork& work : job->agenda) {
        QString paths;
        // Most results name no paths: a plain search first spares the expression.
        if (work.result.contains(QLatin1String("(outputPaths="))) {
            const QRegularExpressionMatch match = outputPaths.match(work.result);
            if (match.hasMatch()) {
                paths = match.captured(1);
            }
        }
        const QString first = paths.section(QLatin1Char(','), 0, 0);
        QList<QVariant> values;
        values.reserve(columns);
        values << first << job->id << work.id << work.name << work.status;
        if (util::notStarted(work.status, work.timeStart)) {
            while (values.size() < columns) {
                values << QString();
            }
        } else {
            values << ::util::formatDateTimeWithSeconds(work.timeStart, today)
                   << util::elapsedText(work.timeStart, work.timeComplete, work.done, now)
                   << (work.status == QLatin1String("running")
                           ? QStringLiteral("--")
                           : ::util::formatDateTimeWithSeconds(work.timeComplete, today))
                   << (work.subId < 0 ? QVariant(QString()) : QVariant(work.subId)) << work.host;
        }
        root->appendChild(std::make_shared<FrameItem>(values, work.name, paths, job->id, root));
    }
}

QStringList FrameModel::framePaths() const {
    QStringList paths;
    for (int row = 0; row < root_->childCount(); ++row) {
        const std::shared_ptr<FrameItem> item = root_->child(row);
        VN_ASSERT(item != nullptr, QStringLiteral("Invalid child frame item"));
        paths += item->imagePath().split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return paths;
}

QStringList FrameModel::frameNames() const {
    QStringList names;
    for (int row = 0; row < root_->childCount(); ++row) {
        const std::shared_ptr<FrameItem> item = root_->child(row);
        VN_ASSERT(item != nullptr, QStringLiteral("Invalid child frame item"));
        names.append(item->name());
    }
    return names;
}

void FrameModel::populateModelDataMap() {
    traverseModel(this, QModelIndex());
}

void FrameModel::traverseModel(const FrameModel* model, const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex order = model->index(row, 2, parent);
        const int jobId = model->index(row, 1, parent).data().toInt();
        modelDataMap_[jobId].insert(order.data().toString(), QPersistentModelIndex(order));
    }
}

QModelIndex FrameModel::persistentIndex(const int& jobId, const QString& order) {
    const auto job = modelDataMap_.constFind(jobId);
    if (job == modelDataMap_.cend()) {
        return QModelIndex();
    }
    const auto found = job.value().constFind(order);
    return found != job.value().cend() && found.value().isValid() ? QModelIndex(found.value())
                                                                  : QModelIndex();
}

void FrameModel::clearModelDataMap() {
    modelDataMap_.clear();
}

QModelIndex FrameModel::index(int row, int column, const QModelIndex& parent) const {
    return helper_->index(row, column, parent);
}

QModelIndex FrameModel::parent(const QModelIndex& index) const {
    return helper_->parent(index);
}

int FrameModel::rowCount(const QModelIndex& parent) const {
    return helper_->rowCount(parent);
}

int FrameModel::columnCount(const QModelIndex& parent) const {
    return helper_->columnCount(parent);
}

QVariant FrameModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    const auto* item = static_cast<const FrameItem*>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return item->data(index.column());
    }
    if (role == Qt::BackgroundRole) {
        // A status without a colour paints no background: an invalid colour
        // given to a view would be drawn black.
        const QVariant colour = statusColor_(item->data(4).toString());
        if (colour.userType() == QMetaType::QColor && !colour.value<QColor>().isValid()) {
            return QVariant();
        }
        return colour;
    }
    return QVariant();
}

QVariant FrameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return helper_->headerData(section, orientation, role);
}

Qt::ItemFlags FrameModel::flags(const QModelIndex& index) const {
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::ItemFlags();
}

}  // namespace model
