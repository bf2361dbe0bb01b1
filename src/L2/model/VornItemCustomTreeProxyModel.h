#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "model/LevelFunctions.h"
#include "model/RowId.h"
#include "proxy/UpdateDetail.h"
#include "type/VornItem.h"

namespace model {

namespace util {
// Calls the visitor with the node and then, depth first, with every node below it.
void walkTree(const std::shared_ptr<type::VornItem>& node,
              const std::function<void(const std::shared_ptr<type::VornItem>&)>& visitor);
}  // namespace util

// Shows the rows of a flat list as a tree: level rows, one tree level per
// grouping criterion (a key and an order function), above the item rows. A
// level row shows its key and the number of item rows below it, "%1 (%2)".
// With process grouping on, the member jobs of a process group are shown a
// second time, as copies under the group's leading job.
//
// The model keeps its own tree and is driven by its owner: a full build from
// the source (the flat item model, whose row nodes it takes into its tree),
// row batches, removed ids and the poll loop's staleness question. A batch
// changes the tree in place: values are written into the nodes and announced
// with dataChanged; only rows whose level keys changed move (a removal and an
// insertion); new rows and level rows are inserted, emptied level rows removed,
// each announced for the rows concerned, so views keep their selection,
// expansion and scroll. A full build is one model reset.
//
// Every item row is a node of its own: a row that a list of keys puts under
// several level rows stands there as further nodes with the same values and
// record; a process-group copy is a node of its own too. GUI thread only.
class VornItemCustomTreeProxyModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using BackgroundFunction = std::function<QVariant(const std::shared_ptr<type::VornItem>&)>;

    explicit VornItemCustomTreeProxyModel(QObject* parent = nullptr);
    ~VornItemCustomTreeProxyModel() override;

    // Takes the flat model's rows and builds the tree; null is ignored.
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const { return source_; }
    // Builds the tree from the source again (nothing without a source).
    void build();
    void setGroupByProcessGroup(bool on);
    bool groupByProcessGroup() const { return groupByProcessGroup_; }
    void setBackgroundRoleFunction(BackgroundFunction function);
    void addLevel(const GetLevelKeyFunction& key, LevelOrderFunction order);
    void resetLevels();
    int levelCount() const { return levels_.size(); }
    // Whether the next non-empty batch builds the tree from the source (the
    // first after construction or reset()) instead of changing it in place.
    bool awaitingFirstUpdate() const { return awaitingFirstUpdate_; }
    // Forgets every id and process group; the next non-empty batch builds
    // the tree from scratch.
    void reset();

    std::shared_ptr<type::VornItem> getItem(const QModelIndex& index) const;
    // A cell's raw value (display and edit roles): no level text, no background.
    QVariant dataFast(const QModelIndex& index, int role = Qt::DisplayRole) const;
    // The node of the row under the parent (an index of this model, invalid
    // for the top level); null when there is no such row. Lets the filter
    // proxy read a row's cells without making an index per cell.
    const type::VornItem* nodeAt(int row, const QModelIndex& parent) const;
    // The root node (its children are the top-level rows); null before the
    // first build.
    const type::VornItem* root() const;
    // The index of the id's first row (column 0); invalid when it has none.
    QModelIndex findIndex(int column, const QVariant& id) const;

    void update(const type::UpdateDetail& detail);
    void removeIds(const QList<QVariant>& ids);
    // The ids (in ascending order) whose rows are older than the farm times
    // given for them, or that have no row.
    QList<QVariant> checkLastUpdates(const QMap<QVariant, int>& lastUpdates) const;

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

signals:
    // A level row that an update made (not one of a full build).
    void newLevel(const QModelIndex& index);

private:
    using Node = std::shared_ptr<type::VornItem>;
    // The level keys from the outermost level inwards that lead to one row.
    using Path = QVector<QVariant>;

    // The index's node, the root for an invalid index or one of another
    // model; as getItem, without taking a share of the node.
    const type::VornItem* nodeOf(const QModelIndex& index) const;

    // What the tree holds of one id.
    struct Rows {
        // The id's item rows in the tree, one per group its keys name; may
        // be empty (a row that no group takes).
        QVector<Node> placed;
        // The id's process-group copies under its leading job's rows.
        QVector<Node> copies;
        // The id's node when no group takes it: values and record are kept.
        Node spare;
        // The full build that last emptied the entry for its rows.
        quint32 build = 0;
        const Node& main() const { return placed.isEmpty() ? spare : placed.first(); }
    };

    // Building.
    void buildModel(const QVector<Node>& nodes);
    QVector<Node> sourceNodes() const;
    // The keys of every row of a full build, numbered per level.
    struct BuildKeys {
        struct Level {
            int numberOf(const QVariant& key);
            // As numberOf(QVariant(key)), without making the QVariant when
            // the text has its number already.
            int numberOfText(const QString& key);
            QHash<RowId, int> numbers;
            // Text keys (most keys) found without making an id of them.
            QHash<QString, int> texts;
            std::vector<QVariant> keys;
            std::vector<int> scratch;
        };
        std::vector<Level> levels;
        // The rows, their ids' entries, and for row r and level d the
        // numbers of its keys: numbers[starts[r * levels + d]] up to
        // numbers[starts[r * levels + d + 1]].
        std::vector<const Node*> entries;
        std::vector<Rows*> rows;
        std::vector<int> starts;
        std::vector<int> numbers;
        // Whether each row was put under a level row.
        std::vector<char> placed;
    };
    // The id's entry, emptied at its first use in this build.
    Rows& builtRows(const QVariant& id, int& fresh);
    // Puts the rows (numbers into keys.entries) under the parent, grouped
    // by their keys at the depth, and the levels below.
    void buildLevel(const Node& parent, BuildKeys& keys, const int* entries, std::size_t count,
                    int depth);

    // Grouping.
    QVector<Path> pathsOf(const Node& node) const;
    Path pathInTree(const Node& node) const;
    static QVector<QVariant> keysOf(const QVariant& key);
    Node findLevelRow(const Node& parent, const QVariant& key) const;

    // Incremental changes.
    struct PendingAppend {
        Node parent;
        QVector<Node> nodes;
    };
    // Writes the row's record and values into the node; true when the
    // record's carry-over rewrote the ETA or Average cell.
    bool applyValues(const Node& node, const type::VornItemData& data, int columns) const;
    void placeNew(Rows& rows, const Node& node, QVector<PendingAppend>& appends);
    void replaceIfNeeded(const RowId& id, Rows& rows, QVector<PendingAppend>& appends,
                         QVector<Node>& emptied, QSet<int>& leaders);
    static void queueAppend(const Node& parent, const Node& node, QVector<PendingAppend>& appends);
    static bool samePath(const Path& a, const Path& b);
    static bool isEmptyLevel(const Node& node);
    static RowId rowIdOf(const QVariant& key, const type::VornItemData& data);
    Node nodeFromRow(const type::VornItemData& data, int columns) const;
    Node levelRowFor(const Path& path);
    void flushAppends(QVector<PendingAppend>& appends);
    /// Takes a row out of the tree; false when it was in none.
    bool takeOut(const Node& node);
    void forgetCopiesBelow(const Node& node);
    void sweepEmptyLevels(QVector<Node> candidates);
    void registerProcessGroup(const type::VornItemData& data, QSet<int>& touchedLeaders);
    void ensureCopies(int leader);
    void addCopies(const Node& item, bool announce);
    Node makeCopy(const Node& of) const;

    static const QVector<int>& kDisplayAndEditRoles();
    QModelIndex indexOfNode(const Node& node, int column = 0) const;
    bool inTree(const Node& node) const;
    // `computed`: the ETA or Average cell changed too.
    void announceChanged(const Node& node, const type::VornItemData& data, int lastColumn,
                         bool computed);

    QHash<RowId, Rows> rows_;
    QHash<int, QVector<int>> processGroupMembers_;
    // The same members as sets: registering a row asks in constant time,
    // however large its group.
    QHash<int, QSet<int>> processGroupMemberSets_;
    BackgroundFunction background_;
    bool shadedRows_ = false;  // a background function was given
    QList<LevelFunctions> levels_;
    QPointer<QAbstractItemModel> source_;
    Node root_;
    // Level rows that removals emptied; the next move of a row sweeps them.
    QVector<std::weak_ptr<type::VornItem>> emptiedByRemoval_;
    bool groupByProcessGroup_ = false;
    bool awaitingFirstUpdate_ = true;
    // Counts the full builds (Rows::build).
    quint32 builds_ = 0;
};

}  // namespace model
