#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariant>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/FilterEvaluator.h"
#include "model/FilterSnapshot.h"
#include "model/NumericSortRules.h"
#include "model/RowDecisions.h"

namespace model {

class VornItemCustomTreeProxyModel;

}  // namespace model

namespace type {
class VornItem;
}  // namespace type

namespace model {

// The sort and filter model between a list's grouping tree and its view.
// Rows pass the filter text (in the filter-text language, free text
// searching the filter columns given at construction), an optional list of
// accepted statuses and an optional forced column value; level rows always
// stay visible unless a filter leaves no row below them, and while a filter
// is set their counts count the rows it lets through. Rows of one parent
// sort by the sorted column's values; level rows keep the order their
// grouping level gives them, in either sort direction. The source must be
// a grouping tree model. GUI thread only.
class CustomTreeFieldFilterProxyModel : public QSortFilterProxyModel {
public:
    explicit CustomTreeFieldFilterProxyModel(const QList<int>& filterColumns,
                                             QObject* parent = nullptr);
    ~CustomTreeFieldFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel* model) override;

    // Maps each lower-cased header title of the source to its column.
    void rebuildColumnNames();
    // Rows whose text in the column is not one of the statuses are hidden;
    // an empty list hides nothing.
    void setStatuses(int column, const QStringList& statuses);
    // Rows whose value in the column differs from the value are hidden;
    // column -1 switches this off.
    void forceExcludeNotMatchedOnColumn(int column, const QVariant& value);
    void setNumericalSorting(int column);
    void setDotNumericalSorting(int column);
    void setPositionalNumericalSorting(int column, int position);
    // The column's texts sort naturally: "render9" before "render10".
    void setNaturalSorting(int column);
    // The column's lengths of time sort by how long they are: "45s" before
    // "01:30" (see NumericSortRules).
    void setDurationSorting(int column);

    // Sets the filter text. The rows are filtered again as one layout
    // change, which keeps the view's expansion and selection of rows that
    // stay, instead of one removal or insertion per run of rows (each of
    // which makes Qt walk every persistent index). Every row's answer is
    // worked out beforehand in one walk over the tree, so the view's
    // relayout that follows (which asks row by row, as it maps each parent)
    // only looks the answers up.
    void setFilterRegExp(const QString& pattern);
    void setFilterRegExp(const QRegExp& expression);
    // The filter text last set (hides the base class's, which this model
    // does not use).
    QRegExp filterRegExp() const { return expression_; }

    // The filter-text test of one row.
    bool filterOnColumns(int sourceRow, const QModelIndex& sourceParent) const;

    // The copy of the filter columns' texts that a filter change reads,
    // kept in step with the source (for tests).
    const FilterSnapshot& snapshot() const { return snapshot_; }

    // Whether the row has rows below it (see the source file).
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    // As the base class's; each notes the parent looked into (see seen_).
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    // A level row's text counts the rows shown below it while a filter is set.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Sorts the rows by the column, as lessThan orders them. A column of
    // texts (a header click on a name or a status) has each distinct text's
    // place in the order worked out once first, so the base class's sort
    // compares two places per pair instead of two cell values.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // Passes the source's changed and inserted rows on to the base class
    // only for parents it can have mapped.
    void takeOverRowSignals(VornItemCustomTreeProxyModel* grouping);
    bool wasSeen(const QModelIndex& sourceParent) const;
    void noteSeen(const QModelIndex& sourceParent) const;
    void noteSeenBelow(const QModelIndex& proxyParent) const;
    void forgetShownCounts();
    bool filtering() const;
    bool itemAccepted(int sourceRow, const QModelIndex& sourceParent) const;
    // The item test of one node. `above` is the parent row's node (null for
    // a top-level row); `aboveText`, when given, its first column's text.
    // `prepared`: the evaluator has the current filter text cut already.
    bool nodeAccepted(const type::VornItem& node, const type::VornItem* above,
                      const QString* aboveText, bool prepared) const;
    bool columnsAccept(const type::VornItem& node, const type::VornItem* above,
                       const QString* aboveText, bool prepared) const;
    // Works out the answer of every row of the tree (see setFilterRegExp).
    void decideAll();
    // Decides the node (kept at `place`) and the rows below it; answers the
    // node's part in its parent's "any row below accepted". `above` and
    // `aboveText` as for nodeAccepted (both null for a top-level row).
    bool decideBelow(const type::VornItem& node, const type::VornItem* above,
                     const QString* aboveText, bool filtered, std::size_t place);
    // As decideAll, from the snapshot: every row of it in one pass.
    void decideFromSnapshot();
    // The answer kept for the row by either way of deciding.
    RowDecisions::Answer keptAnswer(const type::VornItem& node, int sourceRow,
                                    const QModelIndex& sourceParent) const;
    // The item test of a node that has a row in the snapshot; `aboveTerms`:
    // the free-text terms that the parent row's text matches.
    bool snapshotAccepted(const type::VornItem& node, int slot, std::uint64_t aboveTerms);
    // Keeps the snapshot in step with a change of the rows under the parent.
    void refreshSnapshot(const QModelIndex& sourceParent, int first, int last);
    void releaseFromSnapshot(const QModelIndex& sourceParent, int first, int last);
    void forgetDecisions();
    bool anyRowBelowAccepted(const QModelIndex& sourceLevel) const;
    int shownRowsBelow(const QModelIndex& level) const;
    // After a change below a level row, shows or hides the level rows above
    // it whose answer changed (the base class asks only the changed rows).
    void recheckLevelsAbove(const QModelIndex& sourceParent, int first, int last);

    // How lessThan orders two values of item rows in the column.
    bool valueLess(int column, const QVariant& left, const QVariant& right) const;
    // How lessThan orders two item rows whose values are equal: by id.
    bool idLess(const type::VornItem& left, const type::VornItem& right) const;
    // Works out the places of sort() for the source column (false, and no
    // places, unless every item row holds a text there and the column's
    // order is a plain or a natural one).
    bool placeRows(int column);

    // Each item row's place in the order of the sorted column's values
    // (rows of equal values share one), by parent and row, while sort()
    // runs; lessThan compares places for rows it holds.
    struct SortPlaces {
        struct Siblings {
            const type::VornItem* parent = nullptr;
            std::vector<int> places;  // by row; -1 for a level row
        };
        // The row's place, -1 for a row it does not hold.
        int placeOf(const QModelIndex& sourceIndex) const;
        void clear();

        int column = -1;
        std::vector<Siblings> parents;
        std::unordered_map<const type::VornItem*, std::size_t> byParent;
        // The siblings asked last: a sort compares rows of one parent.
        mutable std::size_t last = 0;
    };

    NumericSortRules sortRules_;
    SortPlaces places_;
    QMap<QString, int> columnNames_;
    QList<int> filterColumns_;
    VornItemCustomTreeProxyModel* grouping_ = nullptr;
    QVariant forcedValue_;
    QStringList statuses_;
    int statusColumn_ = -1;
    int forcedColumn_ = -1;
    mutable filter::FilterEvaluator evaluator_;
    // The filter text (the base class's stays empty).
    QRegExp expression_;
    // Shown rows below each level row, by node, until the rows shown change.
    mutable QHash<const void*, int> shownCounts_;
    // Every node's answer under the current filter, from decideAll(), until
    // the filter or anything in the source changes (then rows are asked
    // one by one again).
    RowDecisions decisions_;
    // The filter columns' texts of every row, and the answers decided from
    // it by slot (0 not decided, 1 no, 2 yes), kept as decisions_ is.
    FilterSnapshot snapshot_;
    std::vector<std::uint8_t> slotAnswers_;
    // With the answers: the rows each level row counts while they hold.
    std::vector<int> shownBelow_;
    bool slotAnswersKept_ = false;
    // The source parents (by node) whose rows anyone has asked for through
    // this model, directly or through a row's index, with their parents:
    // the base class maps a parent's rows (and its parents') only when
    // asked for them, so it has mapped no other (the top level always
    // counts as asked for). A node stays in it until the source is reset.
    mutable std::unordered_set<const void*> seen_;
    mutable const void* lastSeen_ = nullptr;
    // For each source insertion under way: whether it was passed on.
    std::vector<bool> insertsPassed_;
};

}  // namespace model
