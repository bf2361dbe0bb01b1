#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <QStringList>
#include <functional>
#include <memory>

#include "model/InstanceItem.h"
#include "model/VornModel.h"

namespace type {
class VornJob;
}

namespace model {

namespace util {
// The value of a one-pair allocation text ("host.processors=4" gives "4");
// empty without exactly one "=".
QString getAllocationValue(const QString& allocation);
}  // namespace util

// The instances (subjobs) of one job, one row each: job, id, status, host,
// slots allocated, started, elapsed and completed.
// Rebuilt as a whole (model reset) on every update. GUI thread only.
class InstanceModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The background colour of a status (the window installs the theme's).
    using StatusColorFunction = std::function<QVariant(const QString&)>;

    explicit InstanceModel(QObject* parent = nullptr);
    ~InstanceModel() override;

    void update(const std::shared_ptr<type::VornJob>& job);
    void setStatusColorFunction(StatusColorFunction function);

    void populateModelDataMap();
    static void traverseModel(const InstanceModel* model, const QModelIndex& parent);
    // The row of the job's instance of that id (column 1), or invalid.
    static QModelIndex persistentIndex(const int& jobId, const int& instanceId);
    static void clearModelDataMap();

    void setupModelData(const std::shared_ptr<InstanceItem>& root,
                        const std::shared_ptr<type::VornJob>& job);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // For the helper.
    const std::shared_ptr<InstanceItem>& root() const { return root_; }
    QModelIndex makeIndex(int row, int column, void* item) const {
        return createIndex(row, column, item);
    }

    static QMap<int, QMap<int, QPersistentModelIndex>> modelDataMap_;

private:
    std::shared_ptr<VornModel<InstanceModel, InstanceItem>> helper_;
    std::shared_ptr<InstanceItem> root_;
    StatusColorFunction statusColor_;
};

}  // namespace model
