#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "model/RowId.h"
#include "proxy/UpdateDetail.h"
#include "type/VornItem.h"

namespace model {

// The flat model of one list: one top-level row per item (job, worker,
// running instance), found by the item's id in constant time, with the
// list's column titles as its horizontal header. Batches update the rows in
// place; a removal costs what it removes, however long the list.
//
// The row nodes are shared with the grouping model, which hangs them into
// its own tree (and process-group copies below them). This model is flat:
// its rows have no children here and no parent, whatever the grouping tree
// did with the nodes. GUI thread only.
class VornItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using BackgroundFunction = std::function<QVariant(const std::shared_ptr<type::VornItem>&)>;

    explicit VornItemModel(const QStringList& titles, QObject* parent = nullptr);
    ~VornItemModel() override;

    // Applies one batch: unknown ids are appended as new rows, every listed
    // column below the column count is written (one dataChanged per cell),
    // then the row takes the batch's record.
    void update(const type::UpdateDetail& detail);
    // The batch without the values its known rows already hold (their
    // records stay); unknown rows come whole. Applied to this model and the
    // tree above it, it announces only the cells that change.
    type::UpdateDetail changesOf(const type::UpdateDetail& detail) const;
    // Removes the rows of the ids (compared as the ids they are: numbers and
    // worker names alike).
    void removeIds(const QList<QVariant>& ids);
    // The node of every row, in row order.
    QVector<std::shared_ptr<type::VornItem>> items() const;
    // Empties the model and restores the titles given at construction.
    void reset();
    void setBackgroundRoleFunction(BackgroundFunction function);

    // The node of a valid index, else the root.
    std::shared_ptr<type::VornItem> getItem(const QModelIndex& index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns,
                       const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns,
                       const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using Node = std::shared_ptr<type::VornItem>;

    // The current row of an id, -1 when it has none.
    int rowOf(const RowId& id) const;
    // Takes the rows (ascending, distinct) out, announced as removed rows
    // for one run, else as one layout change.
    void takeRows(const std::vector<int>& rows);

    // Rows live in slots that keep their place: a removed row leaves its
    // slot empty, so a removal costs what it removes, not a shift of every
    // row behind it. A tree of counts over the slots (a Fenwick tree) turns
    // a row into its slot and back in logarithmic time. Empty slots are
    // dropped all at once when they outnumber the rows.
    int slotOfRow(int row) const;
    int rowOfSlot(int slot) const;
    void appendSlot(Node node);
    void emptySlot(int slot);
    // Drops the empty slots and counts the slots afresh.
    void compact();

    // The node of each slot (null when its row is gone) and its id (invalid
    // for rows made by insertRows).
    std::vector<Node> slots_;
    std::vector<RowId> ids_;
    // The Fenwick tree: entry i (from 1) counts the rows of the slots
    // i - (i & -i) up to i - 1.
    std::vector<int> counts_;
    int rowCount_ = 0;
    QHash<RowId, int> slotById_;
    BackgroundFunction background_;
    std::shared_ptr<type::VornItem> root_;
    QVector<QVariant> titles_;
};

}  // namespace model
