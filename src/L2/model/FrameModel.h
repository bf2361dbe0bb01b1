#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <QStringList>
#include <functional>
#include <memory>

#include "model/FrameItem.h"
#include "model/VornModel.h"

namespace type {
class VornJob;
}

namespace model {

// The work items (frames) of one job, one row each: first output path, job,
// order, name, status, started, elapsed, completed, instance and host.
// Rebuilt as a whole (model reset) on every update. GUI thread only.
class FrameModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The background colour of a status (the window installs the theme's).
    using StatusColorFunction = std::function<QVariant(const QString&)>;

    explicit FrameModel(QObject* parent = nullptr);
    ~FrameModel() override;

    void update(const std::shared_ptr<type::VornJob>& job);
    void setStatusColorFunction(StatusColorFunction function);

    // Every output path of every row, in row order.
    QStringList framePaths() const;
    QStringList frameNames() const;

    void populateModelDataMap();
    static void traverseModel(const FrameModel* model, const QModelIndex& parent);
    // The row of the job's work item of that order (column 2), or invalid.
    static QModelIndex persistentIndex(const int& jobId, const QString& order);
    static void clearModelDataMap();

    void setupModelData(const std::shared_ptr<FrameItem>& root,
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
    const std::shared_ptr<FrameItem>& root() const { return root_; }
    QModelIndex makeIndex(int row, int column, void* item) const {
        return createIndex(row, column, item);
    }

    static QMap<int, QMap<QString, QPersistentModelIndex>> modelDataMap_;

private:
    std::shared_ptr<VornModel<FrameModel, FrameItem>> helper_;
    std::shared_ptr<FrameItem> root_;
    StatusColorFunction statusColor_;
};

}  // namespace model
