#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QMap>
#include <QPersistentModelIndex>
#include <functional>
#include <memory>

#include "model/ElapsedTicker.h"
#include "model/RowTimes.h"
#include "model/VornModel.h"
#include "ui/PlainText.h"

namespace type {
class VornJob;
}

namespace model {

// The rows of one job's records, one row each, registered class-wide by job
// id and a key column: what the frame and the instance models share. A
// newer record of the job shown, with the same keys in the same order,
// writes its values into the rows in place (ranged dataChanged; rows,
// items and selections stay); any other update rebuilds the model as a
// whole (model reset). A row is painted by its status through the
// installed colours. The elapsed column of a running row (one whose item
// has a valid runningSince()) runs on each second from its start while a
// view shows the model (the ticker), between the farm's reports: each beat
// tells the rows on the screen, and any other row is counted up to the beat
// when it is read. Item is the row item (FrameItem, InstanceItem), Key the
// type of the key column's value; each pair has its own registry. GUI
// thread only.
template <typename Item, typename Key>
class KeyedRowModel : public QAbstractItemModel {
public:
    // The background colour of a status (the window installs the theme's).
    using StatusColorFunction = std::function<QVariant(const QString&)>;
    // Where a row holds its job id, its key, its status and its elapsed
    // time.
    struct Columns {
        int job;
        int key;
        int status;
        int elapsed;
    };

    ~KeyedRowModel() override = default;

    // Replaces the rows by those of the job (none for a null job) and
    // registers them; the job shown, with the same keys in the same order,
    // is written into the rows in place.
    void update(const std::shared_ptr<type::VornJob>& job) {
        if (job && root_->childCount() > 0 &&
            root_->child(0)->data(columns_.job).toInt() == job->id && updateInPlace(job)) {
            runningRowsReplaced();
            rowsReplaced();
            return;
        }
        beginResetModel();
        root_->clear();
        if (job) {
            setupModelData(root_, job);
        }
        endResetModel();
        populateModelDataMap();
        runningRowsReplaced();
        rowsReplaced();
    }
    // Appends the job's rows to the root.
    virtual void setupModelData(const std::shared_ptr<Item>& root,
                                const std::shared_ptr<type::VornJob>& job) = 0;

    void setStatusColorFunction(StatusColorFunction function) {
        statusColor_ = function ? std::move(function) : StatusColorFunction(noColor);
    }

    void populateModelDataMap() { traverseModel(this, QModelIndex()); }
    static void traverseModel(const KeyedRowModel* model, const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex key = model->index(row, model->columns_.key, parent);
            const int jobId = model->index(row, model->columns_.job, parent).data().toInt();
            modelDataMap_[jobId].insert(key.data().template value<Key>(),
                                        QPersistentModelIndex(key));
        }
    }
    // The row of the job's record of that key (the key column's index), or
    // invalid.
    static QModelIndex persistentIndex(const int& jobId, const Key& key) {
        const auto job = modelDataMap_.constFind(jobId);
        if (job == modelDataMap_.cend()) {
            return QModelIndex();
        }
        const auto found = job.value().constFind(key);
        return found != job.value().cend() && found.value().isValid() ? QModelIndex(found.value())
                                                                      : QModelIndex();
    }
    static void clearModelDataMap() { modelDataMap_.clear(); }

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override {
        return helper_->index(row, column, parent);
    }
    QModelIndex parent(const QModelIndex& index) const override { return helper_->parent(index); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return helper_->rowCount(parent);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return helper_->columnCount(parent);
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid()) {
            return QVariant();
        }
        auto* item = static_cast<Item*>(index.internalPointer());
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (index.column() == columns_.elapsed) {
                // A row off the screen is told of no beat: counted on as it
                // is read.
                freshen(*item);
            }
            const QVariant value = item->data(index.column());
            if (role == Qt::DisplayRole && value.userType() == QMetaType::QString) {
                // A view fitting its columns lays out every shown text
                // whole: a farm's text of a megabyte held the window for
                // seconds.
                return ui::boundedLines(value.toString());
            }
            return value;
        }
        if (role == Qt::BackgroundRole) {
            // A status without a colour paints no background: an invalid colour
            // given to a view would be drawn black.
            const QVariant colour = statusColor_(item->data(columns_.status).toString());
            if (colour.userType() == QMetaType::QColor && !colour.value<QColor>().isValid()) {
                return QVariant();
            }
            return colour;
        }
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override {
        return helper_->headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? QAbstractItemModel::flags(index) : Qt::ItemFlags();
    }

    ElapsedTicker* elapsedTicker() { return &ticker_; }
    // A beat: the elapsed time of the running rows a shown view has on the
    // screen written up to the ticker's now, each run of changed rows
    // announced once, elapsed column only.
    void tickElapsed() {
        const int column = columns_.elapsed;
        ticker_.tickShown(
            this, column, [&](int row) { return freshen(*root_->child(row)); },
            [&](int first, int last) {
                emit dataChanged(index(first, column), index(last, column),
                                 {Qt::DisplayRole, Qt::EditRole});
            });
    }

    // For the helper.
    const std::shared_ptr<Item>& root() const { return root_; }
    QModelIndex makeIndex(int row, int column, void* item) const {
        return createIndex(row, column, item);
    }

    // Class-wide: job id, then key, to the key column's index of the row.
    inline static QMap<int, QMap<Key, QPersistentModelIndex>> modelDataMap_;

protected:
    // Called once the rows hold a newer record (in place or rebuilt).
    virtual void rowsReplaced() {}

    // Over a root item holding the column titles; empties the registry.
    KeyedRowModel(std::shared_ptr<Item> root, Columns columns, QObject* parent)
        : QAbstractItemModel(parent),
          helper_(std::make_shared<VornModel<KeyedRowModel, Item>>(this)),
          root_(std::move(root)),
          columns_(columns),
          statusColor_(noColor) {
        clearModelDataMap();
        QObject::connect(&ticker_, &ElapsedTicker::tick, this, [this] { tickElapsed(); });
    }

    // For setupModelData: a new item's elapsed text is the one of the
    // ticker's beat (counted from the ticker's now when the rows are made).
    void stampElapsed(Item& item) const { item.setElapsedBeat(ticker_.beat()); }
    const ElapsedTicker& ticker() const { return ticker_; }

    // The column titles as the root item's values.
    static QList<QVariant> titleValues(const QStringList& titles) {
        QList<QVariant> values;
        values.reserve(titles.size());
        for (const QString& title : titles) {
            values.append(title);
        }
        return values;
    }

private:
    static QVariant noColor(const QString&) { return QVariant::fromValue(QColor()); }

    // Gives the row its elapsed time of the ticker's beat; true when it moved.
    bool freshen(Item& item) const {
        return ticker_.freshen(item, columns_.elapsed, item.runningSince().isValid(), [&] {
            return util::elapsedText(item.runningSince(), QDateTime(), false, ticker_.beatNow());
        });
    }
    // The beat runs while a row runs.
    void runningRowsReplaced() {
        bool running = false;
        for (int row = 0; row < root_->childCount() && !running; ++row) {
            running = root_->child(row)->runningSince().isValid();
        }
        ticker_.setRunningRows(running);
    }

    // The job's rows written into the rows shown when they have the same
    // keys in the same order, each run of changed rows announced once;
    // false (nothing changed) otherwise.
    bool updateInPlace(const std::shared_ptr<type::VornJob>& job) {
        // A root of the same titles, for the newer rows.
        auto newer = std::make_shared<Item>(*root_);
        newer->clear();
        setupModelData(newer, job);
        const int rows = root_->childCount();
        if (newer->childCount() != rows) {
            return false;
        }
        for (int row = 0; row < rows; ++row) {
            if (root_->child(row)->data(columns_.key) != newer->child(row)->data(columns_.key)) {
                return false;
            }
        }
        const int lastColumn = root_->columnCount() - 1;
        int first = -1;
        for (int row = 0; row <= rows; ++row) {
            const bool changed = row < rows && root_->child(row)->takeRow(*newer->child(row));
            if (changed && first < 0) {
                first = row;
            } else if (!changed && first >= 0) {
                emit dataChanged(index(first, 0), index(row - 1, lastColumn));
                first = -1;
            }
        }
        return true;
    }

    std::shared_ptr<VornModel<KeyedRowModel, Item>> helper_;
    std::shared_ptr<Item> root_;
    Columns columns_;
    StatusColorFunction statusColor_;
    ElapsedTicker ticker_;
};

}  // namespace model
