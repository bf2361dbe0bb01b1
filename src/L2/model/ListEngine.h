#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "context/StoreChange.h"
#include "model/FilterEvaluator.h"
#include "model/LevelFunctions.h"
#include "model/NumericSortRules.h"
#include "model/RowId.h"
#include "model/ValueOrder.h"
#include "type/VornItemData.h"

namespace context {
class RowStore;
}  // namespace context

namespace model {

// The rows of one farm list (jobs or workers) as a list dock shows them,
// straight over the list's row store: grouped by the levels (one tree level
// per level, their level functions giving the keys and the order of the
// level rows), filtered by the filter-text language with the status and
// forced-value rules, and sorted by one column (ties by id), all kept in
// place as the store changes.
//
// Every shown parent holds its rows in the order of the sorted column
// after every batch the store announces, applied in one pass: a changed
// row is placed by binary search and announced as a move (also into
// another group when its level key changed, so that views keep it
// selected), a row that enters or leaves the filter as one insertion or
// removal, a changed cell as dataChanged of its changed columns only. A
// level row shows its key and the number of rows shown below it,
// "%1 (%2)", and is shown while the filter leaves a row below it; level
// rows are kept and updated as rows come and go, made afresh only by
// rebuild() (a change of levels, a reload). A filter change and a sort
// are one layout change each, and so is the rest of a batch that has told
// a few moves, insertions and removals under shown parents one by one
// (views lay out their rows again for each). A batch costs O(changed rows
// x log n).
//
// Rows hold their id and the store's row (its values and record); nothing
// of a row is copied but the value of the sorted column. A key of a list
// of texts puts the row under one level row per text.
//
// With process grouping on (setProcessGrouping), the jobs of a process
// group are also shown under its leading job (the job whose id is the
// group's), as they are under the job list's levels: below each row of the
// leading job, one row per member job, in the sorted column's order (ties
// by id), each passing the filter by its own values (the leading job's id
// helping its free-text terms, as a level row's key helps its rows). A
// member job keeps its own row in its groups as well. A leading job's row
// counts in its level rows by the member rows it shows, or as one row when
// it shows none. A member whose leading job the list does not hold, or
// does not show, shows under none. Member rows follow their jobs in place:
// a changed job moves among its leading job's rows, to another leading job
// when its process group changes, and comes and goes with the filter.
// GUI thread only.
class ListEngine : public QAbstractItemModel {
    Q_OBJECT
public:
    // A row's background; null for a level row.
    using BackgroundFunction = std::function<QVariant(const type::VornItemData*)>;

    // Column titles (the header, and the names of the filter's column
    // terms) and the columns that free text searches.
    ListEngine(const QStringList& titles, const QList<int>& filterColumns,
               QObject* parent = nullptr);
    ~ListEngine() override;

    // The store whose rows are shown (null: none): the rows are built
    // from it, and (`follow`) each batch it announces is applied as it
    // comes. An owner that does not let the engine follow applies the
    // batches itself, each while the store announces it; one that holds
    // changes back for a while applies them later as one batch of changed
    // ids (apply() takes an id it does not hold as new), never a removal
    // after the store announced it.
    void setStore(const context::RowStore* store, bool follow = true);
    const context::RowStore* store() const { return store_; }
    // Applies one batch of the store (called for every batch it announces;
    // the store must hold the rows the batch names as they are now).
    void apply(const context::StoreChange& change);
    // Builds every row and level row from the store afresh: one reset.
    void rebuild();
    // The same after the store's batch `change`, which was not applied:
    // the rows held that it does not name are as the store holds them
    // (every batch before it was applied, or built), and keep what was read
    // of them; only the batch's rows are read. Costs the batch's rows and a
    // placing of every row, where rebuild() makes every row afresh.
    void rebuild(const context::StoreChange& change);

    // The levels, outermost first; each change rebuilds.
    void setLevels(const QList<LevelFunctions>& levels);
    void addLevel(const GetLevelKeyFunction& key, LevelOrderFunction order);
    void resetLevels();
    int levelCount() const { return levels_.size(); }

    void setNumericalSorting(int column);
    void setDotNumericalSorting(int column);
    void setPositionalNumericalSorting(int column, int position);
    void setNaturalSorting(int column);
    void setDurationSorting(int column);
    // -1: by id alone.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The filter text (the filter-text language); rows that fail it are
    // not shown.
    void setFilterText(const QString& pattern);
    const QString& filterText() const { return pattern_; }
    // Rows whose text in the column is not one of the statuses are not
    // shown; an empty list hides nothing.
    void setStatuses(int column, const QStringList& statuses);
    // Rows whose value in the column differs from the value are not shown;
    // column -1 switches this off.
    void forceExcludeNotMatchedOnColumn(int column, const QVariant& value);
    bool filtering() const;

    void setBackgroundRoleFunction(BackgroundFunction function);

    // Shows the member jobs of each process group under the rows of its
    // leading job too (one layout change; the rows shown keep their places).
    void setProcessGrouping(bool on);
    bool processGrouping() const { return processGroups_; }

    // A view closed the level row `parent`: the groups below it that
    // nobody holds an index under (a selected or current row, an open
    // group, a persistent index of the program's own) count as never
    // looked into again, so changes of their rows are made without a word
    // until someone asks for an index below them. Without it a group
    // opened once kept every later change of its hidden rows announced,
    // and every view laid them out, for the rest of the session.
    void closeGroup(const QModelIndex& parent);

    // The index of the id's first shown row; invalid when none is shown.
    QModelIndex indexOfId(const QVariant& id, int column = 0) const;
    // The id of an item row; invalid for a level row or an invalid index.
    QVariant idOf(const QModelIndex& index) const;
    // The store's row of an item row; null for a level row.
    const type::VornItemData* rowOf(const QModelIndex& index) const;
    bool isLevel(const QModelIndex& index) const;
    // A level row's key; invalid for an item row.
    QVariant levelKey(const QModelIndex& index) const;
    // The rows shown below a level row (all shown rows for the root).
    int shownCount(const QModelIndex& level = QModelIndex()) const;
    // Rows held (shown or not).
    int heldCount() const { return static_cast<int>(items_.size()); }
    bool holds(const QVariant& id) const { return items_.contains(RowId(id)); }

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Group;
    struct Item;
    // What the order reads first of a row's sorted value and id, kept
    // beside each placement, so that a binary search over a group's rows
    // reads the placements it passes and not their items: the value's
    // kind (orderedLess's), a number's value, or a text's first units as
    // one number that orders as they do, and a whole-number id. Where it
    // cannot tell two rows apart the rows are compared.
    struct SortKey {
        std::uint64_t value = 0;
        std::int32_t id = 0;
        std::int8_t kind = 0;
        // Whether `value` orders the rows of the same kind (unequal values
        // only, for texts), and whether `id` orders equal values.
        bool valueOrders = false;
        bool valueDecidesTies = false;
        bool idOrders = false;
    };
    // What an index points at: a level row or one placement of an item.
    struct Entry {
        Group* parent = nullptr;
        bool level = false;
    };
    struct Copies;
    // One place of an item: under one innermost group (the root without
    // levels), or, with process grouping, under one place of its leading
    // job (a member row: `leader` set, `parent` null).
    struct Placement : Entry {
        Item* item = nullptr;
        bool shown = false;
        // The row it stood at before the change under way (-1: none).
        int oldRow = -1;
        // Its item's, here beside it.
        SortKey key;
        // The row it was last found or put at among its group's shown rows
        // (rows before it may have come or gone since): looked at first.
        mutable int rowHint = -1;
        // The item's row in the copy of the searched texts (textSlot),
        // here so that a filter pass need not read the item.
        int slot = -1;
        // A member row: the leading job's place it stands under.
        Placement* leader = nullptr;
        // A leading job's place: the member rows below it.
        std::unique_ptr<Copies> copies;
    };
    // The member rows below one place of a leading job: all of them and
    // those the filter takes, each in the order of before().
    struct Copies {
        ~Copies();
        std::vector<Placement*> all;  // owned
        std::vector<Placement*> shown;
        // The leading job's row when last looked for: views ask for the
        // parent of each member row, many times in a row.
        mutable int leaderRow = -1;
    };
    struct Group : Entry {
        QVariant key;
        RowId keyId;
        int depth = 0;
        // Place among the parent's groups in its level's order.
        int order = 0;
        // Row among the parent's shown groups, -1 while not shown.
        int row = -1;
        // Rows shown below, and placements below (shown or not).
        int count = 0;
        int total = 0;
        // What the member rows below the shown leading jobs add to count: a
        // leading job's row counts by the member rows it shows.
        int copyRows = 0;
        QHash<RowId, Group*> byKey;
        // Groups below: all by order, and those shown.
        std::vector<Group*> groups;
        std::vector<Group*> shownGroups;
        // Innermost: those shown, sorted, and while a filter is set every
        // placement, sorted too (without a filter all are shown).
        std::vector<Placement*> all;
        std::vector<Placement*> shownRows;
        // The batch that last changed its count, and the count before it.
        quint64 touched = 0;
        int countBefore = 0;
        // The free-text terms its key matches, for the filter text of
        // termsFor (see filterVersion_).
        mutable std::uint64_t terms = 0;
        mutable quint64 termsFor = 0;
        // Whether anyone has asked for an index below it (index(), or
        // indexOfId()): until then nobody holds one, and changes of its
        // rows are made without a word (a view that looks in later asks
        // for what is there then).
        mutable bool seen = false;
    };
    struct Item {
        QVariant id;
        const type::VornItemData* row = nullptr;
        // The sorted column's value and what orderedLess reads of it; the
        // id's likewise (both point at the values here).
        QVariant sortValue;
        OrderedValue sortOrder{sortValue};
        OrderedValue idOrder{id};
        std::vector<std::unique_ptr<Placement>> placements;
        // Its place in the order, while a whole pass sorts (rankAll), and
        // its key beside it (the sort reads both).
        std::uint64_t rank = 0;
        SortKey key;
        // Its row in the copy of the searched texts, -1 for none.
        int textSlot = -1;
        // Its place in list_.
        int index = -1;
        // Its keys at every level, as one of paths_ (kNoPath: not known,
        // or more than one path).
        std::uint32_t path = kNoPath;
        // With process grouping: the leading job of its process group, when
        // it is a member of one (its record a job of another job's group).
        int leader = 0;
        bool member = false;
    };
    static constexpr std::uint32_t kNoPath = 0xffffffffu;
    using Path = QVector<QVariant>;

    bool innermost(const Group* group) const { return group->depth == levels_.size(); }
    // Whether item a is shown before item b (sorted column, order, id).
    bool before(const Item& a, const Item& b) const;
    // As before(), for the item of a placement and another item, from the
    // keys where they tell.
    bool placedBefore(const Placement& p, const Item& item) const;
    bool beforePlaced(const Item& item, const Placement& p) const;
    // -1 (a first), 1 (b first), 2 (neither: the same row), 0 (the keys do
    // not tell), in the ascending order.
    int keyOrder(const SortKey& a, const SortKey& b) const;
    // The key a placement is ordered by (a member row's is its item's).
    static const SortKey& placedKey(const Placement& p);
    bool ascendingLess(const Item& a, const Item& b) const;
    bool cellLess(int column, bool rule, const QVariant& l, const OrderedValue& lo,
                  const QVariant& r, const OrderedValue& ro) const;
    int findIn(const std::vector<Placement*>& rows, const Placement* p) const;
    // The row of a shown placement among its group's shown rows.
    int findShown(const Placement* p) const;
    int insertionPoint(const std::vector<Placement*>& rows, const Item& item) const;
    // The same among rows[first, end).
    int insertionPoint(const std::vector<Placement*>& rows, const Item& item, std::size_t first,
                       std::size_t end) const;
    // Reads the item's sorted value and key, and gives the key to its
    // placements unless `placements` is false (a whole sort gives them as
    // it sorts them).
    void cacheSortValue(Item& item, bool placements = true) const;
    void rulesChanged();
    const QVariant& value(const Item& item, int column) const;

    // Keys and paths.
    QVariant keyOf(int depth, const Item& item) const;
    QVector<Path> pathsOf(const Item& item) const;
    // The item's key at every level into keys_; false when a key is a list
    // of texts (the item has more than one path: pathsOf).
    bool singlePath(const Item& item) const;
    // The number of the path of keys (keys_ of singlePath, or one path),
    // the same for the same keys while the levels stay; kNoPath when the
    // table has grown too far.
    std::uint32_t internPath(const QVariant* keys, int count);
    void forgetPaths();
    Group* leafFor(const QVariant* keys, int count, bool* made);
    Path pathOf(const Group* leaf) const;
    bool levelKeysMayChange(quint64 columns) const;
    Group* leafFor(const Path& path, bool* made);
    void placeGroup(Group* parent, Group* group);
    void reorderGroups(Group* parent);

    bool accepted(const Placement& p) const;
    // As accepted, for the item alone (no level row's text helps it).
    // `slot`: its row in the copy of the texts, -1 for none.
    // The status buttons' and the forced column's part of the filter.
    bool passesStatusesAndForced(const Item& item) const;
    bool itemAccepted(const Item& item, int slot, const Group* above,
                      std::uint64_t aboveTerms) const;
    void listItem(Item* item);
    void unlistItem(Item* item);
    void prepareFilter();
    // The copy of the searched columns' texts (ASCII lower case, integers
    // as digits) that filter passes read instead of the store's rows, kept
    // while a filter text is set: each row's cells side by side in one
    // array, refreshed when its searched cells change.
    struct TextCell {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        // 0 not kept (ask the row), 1 text, 2 integer.
        std::uint8_t kind = 0;
    };
    bool textsUsable() const;
    void keepTexts(Item& item);
    void keepAllTexts();
    void releaseTexts(Item& item);
    void dropTexts();
    quint64 searchedBits() const;

    // Changes under way, each announced.
    QModelIndex indexOfGroup(const Group* group) const;
    QModelIndex indexOfPlacement(const Placement* p, int row, int column = 0) const;
    void addCount(Group* from, int delta);
    void addTotal(Group* from, int delta);
    void showChain(Group* leaf);
    void hideEmptyChain(Group* leaf, bool lastRow);
    void insertShown(Placement* p);
    void removeShown(Placement* p, int row);
    void moveShown(Placement* p, Group* to);
    void repositionShown(Placement* p, int row);
    void dropEmptyGroups(Group* leaf);
    void renumber(Group* parent, std::size_t from);
    void addItem(const QVariant& id, const type::VornItemData* row);
    // A new placement of the item in an innermost group, counted and shown
    // when the filter takes it.
    void placeUnder(Item* item, Group* leaf);
    void removeItem(Item* item);
    void changeItem(Item* item, const type::VornItemData* row, quint64 columns);
    void announceChangedCells(Item& item, quint64 columns);
    // Asks for the memory the changes [from, end) of a batch (16 at most)
    // will read: their items, places and groups.
    void askAheadFor(const context::StoreChange& change, std::size_t from, std::size_t end) const;
    // Whether a move, insertion or removal under a parent views have seen
    // (`heard`) is told now; false as well once the batch under way has
    // told kToldOneByOne of them: its rest is then one change of layout.
    bool tells(bool heard);
    void announceCounts();

    void rebuildWith(const context::StoreChange* change);
    // The batch's rows into the rows held, for rebuild(change).
    void takeBatchIntoHeld(const context::StoreChange& change);
    // Whole passes: every row's answer again, every group sorted again.
    void relayout(const std::function<void()>& change);
    // Ends a change of layout: the held indexes (`before`, as at its start)
    // where their rows stand now.
    void endLayout(const QModelIndexList& before);
    void refilterAll();
    void resortAll();
    // The same column's other direction: every group's rows backwards.
    void reverseAll();
    // Gives every item its rank in the order when the order allows (no
    // rule of the ids, none of the column but one that orders every pair,
    // whole-number ids): a whole pass then sorts numbers.
    // `known`: what a pass that read every item found of them already,
    // (every id a whole number, every sorted value a QString ordered as
    // a text), so that this one need not read them for it.
    struct ItemsRead {
        bool wholeIds = true;
        bool texts = true;
    };
    bool rankAll(const ItemsRead* known = nullptr);
    // The places of the sorted values in their order when all are texts
    // held as QStrings (false, and nothing placed, else).
    bool placeTexts(std::vector<int>& places, const ItemsRead* known) const;
    // The same when all are whole numbers held as ints.
    bool placeWholeNumbers(std::vector<int>& places) const;
    // The places of distinct values by the sorted column's rule.
    std::vector<int> placesByRule(const std::vector<QVariant>& values) const;
    // The places of distinct values of a column sorted by the number at a
    // position among their digit groups, each number read once; false when
    // the rule and the plain order together do not order the values as one
    // order (date-times among them; values without the number that stand
    // among the numbers in the plain order).
    bool placesByPosition(const std::vector<QVariant>& values, std::vector<int>* places) const;
    // The values without the number (`has` 0) placed among those with it
    // (`byNumber`, in their order; their places among themselves in
    // `places`), into `places`; false as above.
    bool placeAmongNumbers(const std::vector<QVariant>& values, const std::vector<char>& has,
                           const std::vector<int>& byNumber, std::vector<int>* places) const;
    // `giveKeys`: the placements take their items' keys (they were read
    // afresh).
    void sortRows(std::vector<Placement*>& rows, bool ranked, bool giveKeys) const;
    // Keep the placements of an innermost group in its list of all
    // placements while a filter holds some back (allKept_).
    void keepInAll(Group* leaf, Placement* p);
    void dropFromAll(Group* leaf, Placement* p);
    void clearAll();
    // Frees the groups; the items keep their (stale) placements.
    void clearGroups();
    void freeGroup(Group* group);

    // Process grouping (the member rows below the leading jobs' rows).
    // Whether the item's record makes it a member, and of which group.
    static bool leaderOf(const Item& item, int* leader);
    Item* leaderItem(int leader) const;
    // The leading job's place an index stands for (column 0, not a member
    // row); null for anything else.
    const Placement* leaderPlacement(const QModelIndex& parent) const;
    QModelIndex indexOfShownPlacement(const Placement* p, int column = 0) const;
    bool copyAccepted(const Placement& copy) const;
    static int copyExtra(const Placement* leader);
    void addCopyRows(Group* from, int delta);
    // The member rows of a new place of a leading job, announced.
    void attachCopies(Placement* leader);
    // The item joins its group's leading job (its member rows announced).
    void joinLeader(Item* item);
    void leaveLeader(Item* item);
    void insertCopy(Placement* leader, std::unique_ptr<Placement> copy);
    void showCopy(Placement* copy);
    void hideCopy(Placement* copy, int row);
    // A changed item's member rows: taken out of their order before the
    // change (detach), placed again after it, moved where they can be.
    std::vector<std::unique_ptr<Placement>> detachCopies(Item* item);
    void reattachCopies(Item* item, std::vector<std::unique_ptr<Placement>> detached,
                        quint64 columns);
    void announceCopyCells(const Placement* copy, quint64 columns);
    // Whole passes.
    void buildAllCopies();
    void dropAllCopies();
    void refilterCopies();
    void resortCopies();
    template <typename Visit>
    void forEachLeaderPlacement(Visit visit);

    const Entry* entryOf(const QModelIndex& index) const;
    // Notes the group and every group above it as looked into.
    void markSeen(const Group* group) const;
    const Group* groupOf(const QModelIndex& parent) const;

    bool processGroups_ = false;
    // With process grouping: the members of each process group by its
    // leading job's id (whether the list holds that job or not).
    QHash<int, QSet<Item*>> members_;

    QPointer<const context::RowStore> store_;
    // The store of the last build (whose rows the items are).
    const context::RowStore* builtFrom_ = nullptr;
    QMetaObject::Connection storeConnection_;
    QMetaObject::Connection storeGoneConnection_;
    QVector<QVariant> titles_;
    QMap<QString, int> columnNames_;
    QList<int> filterColumns_;
    // By column: its place among filterColumns_, -1 for none.
    std::vector<int> filterPositions_;
    QList<LevelFunctions> levels_;
    NumericSortRules sortRules_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sortRule_ = false;
    bool idRule_ = false;
    QString pattern_;
    QStringList statuses_;
    int statusColumn_ = -1;
    QVariant forcedValue_;
    int forcedColumn_ = -1;
    mutable filter::FilterEvaluator evaluator_;
    BackgroundFunction background_;

    Group root_;
    QHash<RowId, Item*> items_;
    // The items in the order they were made (the store's order at a
    // build, whose rows lie in memory in that order): whole passes walk
    // this list rather than the hash, so that they read memory ahead.
    std::vector<Item*> list_;
    // Groups emptied by the batch under way, freed at its end.
    std::vector<Group*> dead_;
    std::vector<Group*> touched_;
    quint64 batch_ = 0;
    // The batch under way: the changes it told one by one; whether its
    // rest is told as one change of layout (quiet_), the indexes held at
    // its start, and what waits for its end there: rows removed, cells
    // changed. One row's change tells at most three (its move, the group
    // it comes to, the group it leaves empty).
    static constexpr int kToldOneByOne = 3;
    bool inBatch_ = false;
    int toldInBatch_ = 0;
    bool quiet_ = false;
    QModelIndexList heldWhileQuiet_;
    std::vector<Item*> doomed_;
    std::vector<std::unique_ptr<Placement>> graveyard_;
    std::vector<std::pair<Item*, quint64>> untoldCells_;
    // Whether the innermost groups keep their lists of all placements.
    bool allKept_ = false;
    std::vector<TextCell> textCells_;
    std::vector<char> texts_;
    std::vector<int> freeTextSlots_;
    // The item of each row of the copy (null for a free one), and a filter
    // pass's answers of the rows, without the level rows' texts.
    std::vector<Item*> slotItems_;
    std::vector<std::uint8_t> slotAnswers_;
    std::size_t textWaste_ = 0;
    // Cells of the copy that are not in it (neither ASCII text nor an
    // integer): while there are any, a filter pass may ask a row's cells.
    std::size_t otherCells_ = 0;
    int textSlots_ = 0;
    bool textsKept_ = false;
    quint64 filterVersion_ = 1;
    mutable std::vector<QVariant> keys_;
    // The paths of keys the items have had under the levels: each level's
    // keys numbered, each path by the numbers of its keys.
    std::vector<QHash<RowId, std::uint32_t>> keyNumbers_;
    QHash<QVector<std::uint32_t>, std::uint32_t> pathNumbers_;
    std::vector<Path> paths_;
    QVector<std::uint32_t> pathScratch_;
};

}  // namespace model
