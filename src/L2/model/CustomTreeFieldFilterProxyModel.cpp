#include "model/CustomTreeFieldFilterProxyModel.h"

#include <QDateTime>
#include <QHash>
#include <QMetaMethod>
#include <algorithm>

#include "exception/Assert.h"
#include "model/ValueOrder.h"
#include "model/ValueText.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "type/VornItem.h"

namespace model {

namespace {

// The node of a row's parent row: null for a top-level row.
const type::VornItem* aboveOf(const QModelIndex& sourceParent) {
    return sourceParent.isValid()
               ? static_cast<const type::VornItem*>(sourceParent.internalPointer())
               : nullptr;
}

}  // namespace

CustomTreeFieldFilterProxyModel::CustomTreeFieldFilterProxyModel(const QList<int>& filterColumns,
                                                                 QObject* parent)
    : QSortFilterProxyModel(parent), filterColumns_(filterColumns), evaluator_(&util::toString) {
    snapshot_.setColumns(filterColumns_);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this,
            &CustomTreeFieldFilterProxyModel::rebuildColumnNames);
    auto forgetCounts = [this] { shownCounts_.clear(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, forgetCounts);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetCounts);
    connect(this, &QAbstractItemModel::rowsMoved, this, forgetCounts);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetCounts);
    connect(this, &QAbstractItemModel::modelReset, this, forgetCounts);
    connect(this, &QAbstractItemModel::dataChanged, this, forgetCounts);
}

void CustomTreeFieldFilterProxyModel::forgetShownCounts() {
    if (!shownCounts_.isEmpty()) {
        shownCounts_.clear();
    }
}

CustomTreeFieldFilterProxyModel::~CustomTreeFieldFilterProxyModel() = default;

void CustomTreeFieldFilterProxyModel::setSourceModel(QAbstractItemModel* model) {
    auto* grouping = qobject_cast<VornItemCustomTreeProxyModel*>(model);
    // Checked before anything changes, so a refused model leaves the proxy as it was.
    VN_ASSERT(grouping, QStringLiteral("Invalid Tree Proxy"));
    if (grouping_) {
        disconnect(grouping_, nullptr, this, nullptr);
    }
    grouping_ = grouping;
    forgetDecisions();
    // Connected before the base class, so that it never asks a kept answer
    // of a row that changed.
    const auto forget = [this] { forgetDecisions(); };
    // Rows that come, go or change under a parent nobody has looked into
    // reach this model's own signals only once it is looked into: the
    // counts of the level rows above them are forgotten at once.
    const auto forgetCounts = [this] { forgetShownCounts(); };
    connect(grouping, &QAbstractItemModel::dataChanged, this, forgetCounts);
    connect(grouping, &QAbstractItemModel::rowsInserted, this, forgetCounts);
    connect(grouping, &QAbstractItemModel::rowsRemoved, this, forgetCounts);
    connect(grouping, &QAbstractItemModel::dataChanged, this, forget);
    connect(grouping, &QAbstractItemModel::rowsAboutToBeInserted, this, forget);
    connect(grouping, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
    connect(grouping, &QAbstractItemModel::rowsAboutToBeMoved, this, forget);
    connect(grouping, &QAbstractItemModel::columnsAboutToBeInserted, this, forget);
    connect(grouping, &QAbstractItemModel::columnsAboutToBeRemoved, this, forget);
    connect(grouping, &QAbstractItemModel::columnsAboutToBeMoved, this, forget);
    connect(grouping, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
    connect(grouping, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    // The snapshot follows each change for the rows it concerns; a reset
    // or a change of the columns takes it anew, so that the first filter
    // change after a build does not wait for it. Moved rows change parents:
    // the snapshot is dropped and taken at the next filter change.
    connect(grouping, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A change of cells that the snapshot does not keep (the
                // progress, the times) leaves it as it is.
                bool kept = false;
                for (int column = topLeft.column(); column <= bottomRight.column() && !kept;
                     ++column) {
                    kept = snapshot_.positionOf(column) >= 0;
                }
                if (kept) {
                    refreshSnapshot(topLeft.parent(), topLeft.row(), bottomRight.row());
                }
            });
    connect(grouping, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                refreshSnapshot(parent, first, last);
            });
    connect(grouping, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                releaseFromSnapshot(parent, first, last);
            });
    const auto retake = [this] {
        if (const type::VornItem* root = grouping_->root()) {
            snapshot_.rebuild(*root);
        } else {
            snapshot_.clear();
        }
    };
    connect(grouping, &QAbstractItemModel::modelReset, this, retake);
    connect(grouping, &QAbstractItemModel::columnsInserted, this, retake);
    connect(grouping, &QAbstractItemModel::columnsRemoved, this, retake);
    connect(grouping, &QAbstractItemModel::columnsMoved, this, retake);
    const auto drop = [this] { snapshot_.clear(); };
    connect(grouping, &QAbstractItemModel::rowsMoved, this, drop);
    connect(grouping, &QAbstractItemModel::layoutChanged, this, drop);
    retake();
    seen_.clear();
    lastSeen_ = nullptr;
    insertsPassed_.clear();
    QSortFilterProxyModel::setSourceModel(model);
    takeOverRowSignals(grouping);
    // Connected after the base class, so these run once it has followed.
    connect(grouping, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                recheckLevelsAbove(topLeft.parent(), topLeft.row(), bottomRight.row());
            });
    connect(grouping, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                recheckLevelsAbove(parent, first, last);
            });
    // Removed rows cannot bring a hidden group back: no rows to look at.
    connect(grouping, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int, int) { recheckLevelsAbove(parent, 0, -1); });
}

namespace {

// The base class's own handlers of the source's signals.
QMetaMethod baseSlot(const char* signature) {
    const QMetaObject& meta = QSortFilterProxyModel::staticMetaObject;
    return meta.method(meta.indexOfSlot(signature));
}

}  // namespace

void CustomTreeFieldFilterProxyModel::takeOverRowSignals(VornItemCustomTreeProxyModel* grouping) {
    // The base class follows a changed or inserted row of a parent whose
    // rows it has not mapped by mapping them first (filtering and sorting
    // every row of that parent), and keeps that mapping up to date from then
    // on. Rows under a parent that nobody has looked into through this model
    // are left to the base class's first look instead: it maps them from the
    // source as they are then. These three handlers pass a change on only
    // for a parent in seen_, which holds every parent the base class can
    // have mapped (a superset: a parent stays in it).
    static const QMetaMethod changed =
        baseSlot("_q_sourceDataChanged(QModelIndex,QModelIndex,QVector<int>)");
    static const QMetaMethod aboutToInsert =
        baseSlot("_q_sourceRowsAboutToBeInserted(QModelIndex,int,int)");
    static const QMetaMethod inserted = baseSlot("_q_sourceRowsInserted(QModelIndex,int,int)");
    const bool taken =
        changed.isValid() && aboutToInsert.isValid() && inserted.isValid() &&
        disconnect(grouping, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)), this,
                   SLOT(_q_sourceDataChanged(QModelIndex, QModelIndex, QVector<int>))) &&
        disconnect(grouping, SIGNAL(rowsAboutToBeInserted(QModelIndex, int, int)), this,
                   SLOT(_q_sourceRowsAboutToBeInserted(QModelIndex, int, int))) &&
        disconnect(grouping, SIGNAL(rowsInserted(QModelIndex, int, int)), this,
                   SLOT(_q_sourceRowsInserted(QModelIndex, int, int)));
    VN_ASSERT(taken, QStringLiteral("The sort filter proxy's source handlers were not found"));
    connect(grouping, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QVector<int>& roles) {
                if (wasSeen(topLeft.parent())) {
                    changed.invoke(this, Qt::DirectConnection, Q_ARG(QModelIndex, topLeft),
                                   Q_ARG(QModelIndex, bottomRight), Q_ARG(QVector<int>, roles));
                }
            });
    connect(grouping, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Rows that come below an item row (copies below a process
                // group's leading job) under a parent somebody looked into
                // are passed on: the view learns that the row has rows
                // below it now, as a view that asked whether it had any
                // would have.
                const auto* node = static_cast<const type::VornItem*>(parent.internalPointer());
                const bool itemBelowSeen =
                    node && !node->isLevel() && parent.isValid() && wasSeen(parent.parent());
                if (itemBelowSeen) {
                    noteSeen(parent);
                }
                const bool passed = itemBelowSeen || wasSeen(parent);
                insertsPassed_.push_back(passed);
                if (passed) {
                    aboutToInsert.invoke(this, Qt::DirectConnection, Q_ARG(QModelIndex, parent),
                                         Q_ARG(int, first), Q_ARG(int, last));
                }
            });
    connect(grouping, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                bool passed = false;
                if (!insertsPassed_.empty()) {
                    passed = insertsPassed_.back();
                    insertsPassed_.pop_back();
                }
                // A parent first looked into while the rows came was mapped
                // without them: the base class adds them now.
                if (passed || wasSeen(parent)) {
                    inserted.invoke(this, Qt::DirectConnection, Q_ARG(QModelIndex, parent),
                                    Q_ARG(int, first), Q_ARG(int, last));
                }
            });
    // The base class drops every mapping when the source's reset ends;
    // whatever is asked from then on is noted again.
    connect(grouping, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        seen_.clear();
        lastSeen_ = nullptr;
        insertsPassed_.clear();
    });
}

bool CustomTreeFieldFilterProxyModel::wasSeen(const QModelIndex& sourceParent) const {
    return !sourceParent.isValid() || seen_.count(sourceParent.internalPointer()) > 0;
}

void CustomTreeFieldFilterProxyModel::noteSeen(const QModelIndex& sourceParent) const {
    // A view asks for the rows of one parent many times in a row.
    if (!sourceParent.isValid() || sourceParent.internalPointer() == lastSeen_) {
        return;
    }
    lastSeen_ = sourceParent.internalPointer();
    // The base class maps a parent's parents with it: they are noted too,
    // up to the first one noted before (whose parents are in already).
    for (QModelIndex parent = sourceParent; parent.isValid(); parent = parent.parent()) {
        if (!seen_.insert(parent.internalPointer()).second) {
            break;
        }
    }
}

void CustomTreeFieldFilterProxyModel::noteSeenBelow(const QModelIndex& proxyParent) const {
    if (proxyParent.isValid() && proxyParent.model() == this) {
        noteSeen(mapToSource(proxyParent));
    }
}

QModelIndex CustomTreeFieldFilterProxyModel::index(int row, int column,
                                                   const QModelIndex& parent) const {
    noteSeenBelow(parent);
    return QSortFilterProxyModel::index(row, column, parent);
}

int CustomTreeFieldFilterProxyModel::rowCount(const QModelIndex& parent) const {
    noteSeenBelow(parent);
    return QSortFilterProxyModel::rowCount(parent);
}

int CustomTreeFieldFilterProxyModel::columnCount(const QModelIndex& parent) const {
    noteSeenBelow(parent);
    return QSortFilterProxyModel::columnCount(parent);
}

QModelIndex CustomTreeFieldFilterProxyModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (sourceIndex.isValid() && sourceIndex.model() == grouping_) {
        noteSeen(sourceIndex.parent());
    }
    return QSortFilterProxyModel::mapFromSource(sourceIndex);
}

void CustomTreeFieldFilterProxyModel::rebuildColumnNames() {
    forgetDecisions();
    QAbstractItemModel* source = sourceModel();
    if (!source) {
        return;
    }
    const int columns = source->columnCount(QModelIndex());
    for (int column = 0; column < columns; ++column) {
        columnNames_.insert(
            source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toLower(),
            column);
    }
}

void CustomTreeFieldFilterProxyModel::setStatuses(int column, const QStringList& statuses) {
    statuses_ = statuses;
    statusColumn_ = statuses.isEmpty() ? -1 : column;
    decideAll();
    invalidate();
}

void CustomTreeFieldFilterProxyModel::forceExcludeNotMatchedOnColumn(int column,
                                                                     const QVariant& value) {
    forcedColumn_ = column;
    forcedValue_ = value;
    decideAll();
    invalidate();
}

void CustomTreeFieldFilterProxyModel::setNumericalSorting(int column) {
    sortRules_.setNumerical(column);
}

void CustomTreeFieldFilterProxyModel::setDotNumericalSorting(int column) {
    sortRules_.setDotNumerical(column);
}

void CustomTreeFieldFilterProxyModel::setPositionalNumericalSorting(int column, int position) {
    sortRules_.setPositionalNumerical(column, position);
}

void CustomTreeFieldFilterProxyModel::setNaturalSorting(int column) {
    sortRules_.setNatural(column);
}

void CustomTreeFieldFilterProxyModel::setDurationSorting(int column) {
    sortRules_.setDuration(column);
}

void CustomTreeFieldFilterProxyModel::setFilterRegExp(const QString& pattern) {
    setFilterRegExp(QRegExp(pattern, filterCaseSensitivity(), QRegExp::RegExp));
}

void CustomTreeFieldFilterProxyModel::setFilterRegExp(const QRegExp& expression) {
    if (expression.pattern() == expression_.pattern()) {
        return;
    }
    // Kept here, not in the base class: it would ask every mapped row
    // again (and announce nothing, the rows shown being the same) before
    // the change below does the work.
    expression_ = expression;
    decideAll();
    invalidate();
}

void CustomTreeFieldFilterProxyModel::forgetDecisions() {
    decisions_.clear();
    slotAnswersKept_ = false;
}

void CustomTreeFieldFilterProxyModel::decideFromSnapshot() {
    // The rows in the snapshot's order, reading its arrays one after the
    // other; a row that passes marks the level rows above it (up to the
    // first one marked already), as decideBelow answers "any row below".
    const int slotTotal = snapshot_.slotCount();
    const bool filtered = filtering();
    std::vector<std::uint8_t> item(static_cast<std::size_t>(slotTotal), 0);
    std::vector<std::uint8_t> below(static_cast<std::size_t>(slotTotal), 0);
    // The free-text terms each parent row's text matches, once per parent.
    std::vector<std::uint64_t> parentTerms(static_cast<std::size_t>(slotTotal), 0);
    std::vector<std::uint8_t> parentKnown(static_cast<std::size_t>(slotTotal), 0);
    for (int slot = 0; slot < slotTotal; ++slot) {
        const type::VornItem* node = snapshot_.node(slot);
        if (!node || (snapshot_.levelLike(slot) && snapshot_.level(slot))) {
            continue;
        }
        const int parent = snapshot_.parentSlot(slot);
        std::uint64_t terms = 0;
        if (parent >= 0) {
            const std::size_t at = static_cast<std::size_t>(parent);
            if (!parentKnown[at]) {
                const QString text = util::toString(snapshot_.node(parent)->data(0));
                parentTerms[at] = evaluator_.freeTermsMatchedBy(text);
                parentKnown[at] = 1;
            }
            terms = parentTerms[at];
        }
        if (!snapshotAccepted(*node, slot, terms)) {
            continue;
        }
        item[static_cast<std::size_t>(slot)] = 1;
        if (snapshot_.level(slot)) {
            // A level row answers for the rows below it, not for itself.
            continue;
        }
        for (int up = parent; up >= 0 && !below[static_cast<std::size_t>(up)];
             up = snapshot_.parentSlot(up)) {
            below[static_cast<std::size_t>(up)] = 1;
            if (!snapshot_.level(up)) {
                break;
            }
        }
    }
    slotAnswers_.assign(static_cast<std::size_t>(slotTotal), 0);
    for (int slot = 0; slot < slotTotal; ++slot) {
        if (!snapshot_.node(slot)) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(slot);
        const bool yes = snapshot_.levelLike(slot) ? (!filtered || below[at]) : item[at] != 0;
        slotAnswers_[at] = yes ? 2 : 1;
    }
    // The counts that level rows show, as shownRowsBelow counts: a shown
    // row that is not a level row and has no shown row below it counts
    // once for every row above it, when all of those are shown.
    shownBelow_.assign(static_cast<std::size_t>(slotTotal), 0);
    std::vector<std::uint8_t> shownChild(static_cast<std::size_t>(slotTotal), 0);
    for (int slot = 0; slot < slotTotal; ++slot) {
        const int parent = snapshot_.parentSlot(slot);
        if (parent >= 0 && slotAnswers_[static_cast<std::size_t>(slot)] == 2) {
            shownChild[static_cast<std::size_t>(parent)] = 1;
        }
    }
    for (int slot = 0; slot < slotTotal; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot);
        if (slotAnswers_[at] != 2 || snapshot_.level(slot) || shownChild[at]) {
            continue;
        }
        bool shown = true;
        for (int up = snapshot_.parentSlot(slot); up >= 0 && shown; up = snapshot_.parentSlot(up)) {
            shown = slotAnswers_[static_cast<std::size_t>(up)] == 2;
        }
        if (!shown) {
            continue;
        }
        for (int up = snapshot_.parentSlot(slot); up >= 0; up = snapshot_.parentSlot(up)) {
            ++shownBelow_[static_cast<std::size_t>(up)];
        }
    }
    slotAnswersKept_ = true;
}

RowDecisions::Answer CustomTreeFieldFilterProxyModel::keptAnswer(
    const type::VornItem& node, int sourceRow, const QModelIndex& sourceParent) const {
    if (slotAnswersKept_) {
        const int slot = snapshot_.slotOf(node);
        if (slot >= 0 && static_cast<std::size_t>(slot) < slotAnswers_.size() &&
            slotAnswers_[static_cast<std::size_t>(slot)] != 0) {
            return slotAnswers_[static_cast<std::size_t>(slot)] == 2 ? RowDecisions::Answer::Yes
                                                                     : RowDecisions::Answer::No;
        }
        return RowDecisions::Answer::Unknown;
    }
    if (decisions_.isEmpty()) {
        return RowDecisions::Answer::Unknown;
    }
    // The parent's node, the root for a top-level row (as nodeAt finds it).
    const void* parent = sourceParent.isValid() ? sourceParent.internalPointer()
                                                : static_cast<const void*>(grouping_->root());
    return decisions_.find(parent, sourceRow);
}

void CustomTreeFieldFilterProxyModel::refreshSnapshot(const QModelIndex& sourceParent, int first,
                                                      int last) {
    if (!grouping_ || !snapshot_.isBuilt()) {
        return;
    }
    const type::VornItem* above = aboveOf(sourceParent);
    // The grouping model announces changes of rows that are out of the
    // tree too (a row taken out keeps its copies): those stay out.
    const type::VornItem* root = grouping_->root();
    const type::VornItem* up = above;
    while (up && up != root) {
        up = up->parentNode();
    }
    if (above && up != root) {
        return;
    }
    const int parentSlot = above ? snapshot_.slotOf(*above) : -1;
    for (int row = std::max(first, 0); row <= last; ++row) {
        if (const type::VornItem* node = grouping_->nodeAt(row, sourceParent)) {
            // New rows may come with rows below them; a changed row's
            // children are announced on their own.
            if (snapshot_.slotOf(*node) < 0) {
                snapshot_.refreshBelow(*node, parentSlot);
            } else {
                snapshot_.refresh(*node, parentSlot);
            }
        }
    }
}

void CustomTreeFieldFilterProxyModel::releaseFromSnapshot(const QModelIndex& sourceParent,
                                                          int first, int last) {
    if (!grouping_ || !snapshot_.isBuilt()) {
        return;
    }
    for (int row = std::max(first, 0); row <= last; ++row) {
        if (const type::VornItem* node = grouping_->nodeAt(row, sourceParent)) {
            snapshot_.releaseBelow(*node);
        }
    }
}

void CustomTreeFieldFilterProxyModel::decideAll() {
    decisions_.clear();
    slotAnswersKept_ = false;
    const type::VornItem* root = grouping_ ? grouping_->root() : nullptr;
    if (!root) {
        return;
    }
    evaluator_.prepare(filterRegExp().pattern(), columnNames_);
    if (!snapshot_.isBuilt()) {
        snapshot_.rebuild(*root);
    }
    if (evaluator_.termsFitMask()) {
        decideFromSnapshot();
        return;
    }
    // The leaves and, roughly, the level rows above them.
    decisions_.reserve(static_cast<std::size_t>(root->descendantCount()) * 17 / 16 + 16);
    const bool filtered = filtering();
    const int count = root->childCount();
    const std::size_t first = decisions_.addParent(root, count);
    for (int row = 0; row < count; ++row) {
        if (const type::VornItem* top = root->child(row).get()) {
            decideBelow(*top, nullptr, nullptr, filtered, first + static_cast<std::size_t>(row));
        }
    }
}

bool CustomTreeFieldFilterProxyModel::decideBelow(const type::VornItem& node,
                                                  const type::VornItem* above,
                                                  const QString* aboveText, bool filtered,
                                                  std::size_t place) {
    // As filterAcceptsRow and anyRowBelowAccepted decide, every node once.
    bool below = false;
    const int count = node.childCount();
    if (count > 0) {
        const QString text = util::toString(node.data(0));
        const std::size_t first = decisions_.addParent(&node, count);
        for (int row = 0; row < count; ++row) {
            if (const type::VornItem* child = node.child(row).get()) {
                below = decideBelow(*child, &node, &text, filtered,
                                    first + static_cast<std::size_t>(row)) ||
                        below;
            }
        }
    }
    const bool levelLike = !node.data(1).isValid();
    const bool level = node.isLevel();
    const bool item = (!levelLike || !level) && nodeAccepted(node, above, aboveText, true);
    decisions_.set(place, levelLike ? (!filtered || below) : item);
    return level ? below : item;
}

bool CustomTreeFieldFilterProxyModel::snapshotAccepted(const type::VornItem& node, int slot,
                                                       std::uint64_t aboveTerms) {
    if (statusColumn_ != -1 && statusColumn_ < grouping_->columnCount() && !statuses_.isEmpty() &&
        !statuses_.contains(node.data(statusColumn_).toString(), Qt::CaseSensitive)) {
        return false;
    }
    if (forcedColumn_ != -1 && node.data(forcedColumn_) != forcedValue_) {
        return false;
    }
    const auto cell = [&node](int column, bool) -> const QVariant& { return node.data(column); };
    const auto fast = [this, slot](int column, const filter::TextPattern& pattern, bool* decided) {
        const int position = snapshot_.positionOf(column);
        if (position < 0) {
            *decided = false;
            return false;
        }
        const FilterSnapshot::Cell text = snapshot_.cell(slot, position);
        switch (text.kind) {
            case FilterSnapshot::Kind::Integer:
                if (!pattern.canMatchInteger()) {
                    *decided = true;
                    return false;
                }
                return pattern.matchesAsciiLower(text.data, text.size, decided);
            case FilterSnapshot::Kind::Text:
                return pattern.matchesAsciiLower(text.data, text.size, decided);
            case FilterSnapshot::Kind::Other:
                break;
        }
        *decided = false;
        return false;
    };
    return evaluator_.acceptsPreparedWith(filterColumns_, cell, fast, aboveTerms);
}

bool CustomTreeFieldFilterProxyModel::filtering() const {
    return !filterRegExp().pattern().isEmpty() || (statusColumn_ != -1 && !statuses_.isEmpty()) ||
           forcedColumn_ != -1;
}

bool CustomTreeFieldFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                       const QModelIndex& sourceParent) const {
    if (!grouping_) {
        return true;
    }
    const type::VornItem* node = grouping_->nodeAt(sourceRow, sourceParent);
    if (!node) {
        return true;
    }
    const RowDecisions::Answer decided = keptAnswer(*node, sourceRow, sourceParent);
    if (decided != RowDecisions::Answer::Unknown) {
        return decided == RowDecisions::Answer::Yes;
    }
    // Level rows have no second value. Without a filter they all stay;
    // with one, those it leaves no row below are hidden.
    if (!node->data(1).isValid()) {
        return !filtering() || anyRowBelowAccepted(grouping_->index(sourceRow, 0, sourceParent));
    }
    return itemAccepted(sourceRow, sourceParent);
}

bool CustomTreeFieldFilterProxyModel::itemAccepted(int sourceRow,
                                                   const QModelIndex& sourceParent) const {
    const type::VornItem* node = grouping_->nodeAt(sourceRow, sourceParent);
    if (!node) {
        return false;
    }
    return nodeAccepted(*node, aboveOf(sourceParent), nullptr, false);
}

bool CustomTreeFieldFilterProxyModel::nodeAccepted(const type::VornItem& node,
                                                   const type::VornItem* above,
                                                   const QString* aboveText, bool prepared) const {
    if (statusColumn_ != -1 && statusColumn_ < grouping_->columnCount() && !statuses_.isEmpty() &&
        !statuses_.contains(node.data(statusColumn_).toString(), Qt::CaseSensitive)) {
        return false;
    }
    if (forcedColumn_ != -1 && node.data(forcedColumn_) != forcedValue_) {
        return false;
    }
    return columnsAccept(node, above, aboveText, prepared);
}

bool CustomTreeFieldFilterProxyModel::anyRowBelowAccepted(const QModelIndex& sourceLevel) const {
    const int rows = grouping_->rowCount(sourceLevel);
    for (int row = 0; row < rows; ++row) {
        const type::VornItem* child = grouping_->nodeAt(row, sourceLevel);
        if (!child) {
            continue;
        }
        if (child->isLevel() ? anyRowBelowAccepted(grouping_->index(row, 0, sourceLevel))
                             : itemAccepted(row, sourceLevel)) {
            return true;
        }
    }
    return false;
}

void CustomTreeFieldFilterProxyModel::recheckLevelsAbove(const QModelIndex& sourceParent, int first,
                                                         int last) {
    if (!grouping_ || !filtering()) {
        return;
    }
    bool stale = false;
    for (QModelIndex level = sourceParent; level.isValid() && !stale; level = level.parent()) {
        const auto* node = static_cast<const type::VornItem*>(level.internalPointer());
        if (!node || !node->isLevel()) {
            continue;
        }
        const QModelIndex shown = mapFromSource(level);
        if (shown.isValid()) {
            // Shown with nothing left below it.
            stale = rowCount(shown) == 0;
        } else if (level == sourceParent) {
            // Hidden: only the rows that changed or came can bring it back.
            for (int row = std::max(first, 0); row <= last && !stale; ++row) {
                const type::VornItem* child = grouping_->nodeAt(row, level);
                stale = child &&
                        (child->isLevel() ? anyRowBelowAccepted(grouping_->index(row, 0, level))
                                          : itemAccepted(row, level));
            }
        }
    }
    if (stale) {
        // Rare (a group that the filter empties or fills again): the base
        // class asks its mapped rows again and announces what changed.
        invalidateFilter();
    }
}

bool CustomTreeFieldFilterProxyModel::hasChildren(const QModelIndex& parent) const {
    // Asked by the view for every row it lays out: an item row without rows
    // below it is answered from its node, without the base class's way
    // through the source's row and column counts.
    if (parent.isValid() && grouping_ && parent.model() == this) {
        // (The base class maps nothing for such a row; rows that come below
        // it later are passed on, see takeOverRowSignals.)
        const QModelIndex source = mapToSource(parent);
        const auto* node = static_cast<const type::VornItem*>(source.internalPointer());
        if (node && !node->isLevel() && node->childCount() == 0) {
            return false;
        }
        // Rows that come below it later are announced to whoever asked.
        noteSeen(source);
    }
    return QSortFilterProxyModel::hasChildren(parent);
}

// While a filter is on, a level row counts the rows it shows: the grouping
// model's counts of the whole group told of rows the filter hides.
QVariant CustomTreeFieldFilterProxyModel::data(const QModelIndex& index, int role) const {
    if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole) && filtering() &&
        grouping_) {
        const QModelIndex source = mapToSource(index);
        const auto* node = static_cast<const type::VornItem*>(source.internalPointer());
        if (node && node->isLevel()) {
            return QStringLiteral("%1 (%2)")
                .arg(node->data(0).toString())
                .arg(shownRowsBelow(index));
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

int CustomTreeFieldFilterProxyModel::shownRowsBelow(const QModelIndex& level) const {
    const void* key = mapToSource(level).internalPointer();
    if (slotAnswersKept_ && key) {
        const int slot = snapshot_.slotOf(*static_cast<const type::VornItem*>(key));
        if (slot >= 0 && static_cast<std::size_t>(slot) < shownBelow_.size()) {
            return shownBelow_[static_cast<std::size_t>(slot)];
        }
    }
    const auto cached = shownCounts_.constFind(key);
    if (cached != shownCounts_.cend()) {
        return cached.value();
    }
    // As the grouping model counts: the rows below that are not level rows
    // and have nothing shown below them.
    int count = 0;
    const int rows = rowCount(level);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, level);
        const auto* node = static_cast<const type::VornItem*>(mapToSource(child).internalPointer());
        if (node && node->isLevel()) {
            count += shownRowsBelow(child);
        } else if (rowCount(child) > 0) {
            count += shownRowsBelow(child);
        } else {
            ++count;
        }
    }
    shownCounts_.insert(key, count);
    return count;
}

bool CustomTreeFieldFilterProxyModel::filterOnColumns(int sourceRow,
                                                      const QModelIndex& sourceParent) const {
    if (!grouping_) {
        return true;
    }
    const type::VornItem* node = grouping_->nodeAt(sourceRow, sourceParent);
    if (!node) {
        return false;
    }
    return columnsAccept(*node, aboveOf(sourceParent), nullptr, false);
}

bool CustomTreeFieldFilterProxyModel::columnsAccept(const type::VornItem& node,
                                                    const type::VornItem* above,
                                                    const QString* aboveText, bool prepared) const {
    const auto cell = [&node](int column, bool) -> const QVariant& { return node.data(column); };
    const auto parentText = [above, aboveText](QString* text) {
        if (!above) {
            return false;
        }
        *text = aboveText ? *aboveText : util::toString(above->data(0));
        return true;
    };
    if (prepared) {
        return evaluator_.acceptsPrepared(filterColumns_, cell, parentText);
    }
    return evaluator_.accepts(filterRegExp().pattern(), filterColumns_, columnNames_, cell,
                              parentText);
}

bool CustomTreeFieldFilterProxyModel::lessThan(const QModelIndex& left,
                                               const QModelIndex& right) const {
    const auto* l = static_cast<const type::VornItem*>(left.internalPointer());
    const auto* r = static_cast<const type::VornItem*>(right.internalPointer());
    const int leftPlace = places_.placeOf(left);
    const int rightPlace = leftPlace < 0 ? -1 : places_.placeOf(right);
    if (leftPlace >= 0 && rightPlace >= 0) {
        if (leftPlace != rightPlace || !l || !r) {
            return leftPlace < rightPlace;
        }
        return idLess(*l, *r);
    }
    if (!l || !r) {
        return left.row() < right.row();
    }
    // Level rows are never ordered by value: they keep the order of their
    // grouping level whichever way the view sorts, and stand before item
    // rows of the same parent.
    if (l->isLevel() || r->isLevel()) {
        const bool descending = sortOrder() == Qt::DescendingOrder;
        if (l->isLevel() && r->isLevel()) {
            return descending ? left.row() > right.row() : left.row() < right.row();
        }
        return descending ? r->isLevel() : l->isLevel();
    }
    const QVariant& lv = l->data(left.column());
    const QVariant& rv = r->data(right.column());
    if (valueLess(left.column(), lv, rv)) {
        return true;
    }
    // Rows of equal values stand in the order of their ids: one order
    // whatever the rows' history, so a changed row's place is the one a
    // fresh sort gives it.
    return !valueLess(left.column(), rv, lv) && idLess(*l, *r);
}

bool CustomTreeFieldFilterProxyModel::idLess(const type::VornItem& left,
                                             const type::VornItem& right) const {
    return left.columnCount() > 0 && right.columnCount() > 0 &&
           valueLess(0, left.data(0), right.data(0));
}

bool CustomTreeFieldFilterProxyModel::valueLess(int column, const QVariant& lv,
                                                const QVariant& rv) const {
    if (lv.userType() == QMetaType::Int && rv.userType() == QMetaType::Int &&
        !sortRules_.hasRuleFor(column)) {
        return lv.toInt() < rv.toInt();
    }
    if (lv.userType() == QMetaType::QDateTime && rv.userType() == QMetaType::QDateTime) {
        return lv.toDateTime() < rv.toDateTime();
    }
    bool less = false;
    if (sortRules_.decide(column, lv, rv, &less)) {
        return less;
    }
    return orderedLess(lv, rv);
}

void CustomTreeFieldFilterProxyModel::sort(int column, Qt::SortOrder order) {
    // The base class does nothing when the sort stays as it is.
    const bool sorts =
        column >= 0 && !(dynamicSortFilter() && column == sortColumn() && order == sortOrder());
    if (sorts && rowCount() > 0) {
        placeRows(mapToSource(index(0, column)).column());
    }
    QSortFilterProxyModel::sort(column, order);
    // Every later sort (a changed row, a reset) compares values again.
    places_.clear();
}

bool CustomTreeFieldFilterProxyModel::placeRows(int column) {
    places_.clear();
    const bool plain = !sortRules_.hasRuleFor(column);
    if (!grouping_ || column < 0 || (!plain && !sortRules_.ordersEveryPair(column))) {
        return false;
    }
    const type::VornItem* root = grouping_->root();
    if (!root) {
        return false;
    }
    // Every row's text is found and hashed first, each row apart from the
    // others so that the reads of many rows are under way at once; only
    // then is each distinct text numbered once. The tree is walked node by
    // node (the rows of a sort do not change while it runs). A row's cell
    // keeps the walk's order and its text's number; its parent's places
    // mark the row with 0 until its place is known.
    struct Cell {
        const QVariant* value;
        uint hash;
        int number;
    };
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(root->childCount()));
    std::vector<SortPlaces::Siblings> parents;
    std::vector<const type::VornItem*> pending{root};
    while (!pending.empty()) {
        const type::VornItem* parent = pending.back();
        pending.pop_back();
        const int rows = parent->childCount();
        if (rows == 0) {
            continue;
        }
        parents.emplace_back();
        SortPlaces::Siblings& siblings = parents.back();
        siblings.parent = parent;
        siblings.places.assign(static_cast<std::size_t>(rows), -1);
        for (int row = 0; row < rows; ++row) {
            const type::VornItem* node = parent->child(row).get();
            if (!node) {
                return false;
            }
            if (node->childCount() > 0) {
                pending.push_back(node);
            }
            if (node->isLevel()) {
                continue;
            }
            const QVariant& value = node->data(column);
            if (value.userType() != QMetaType::QString) {
                return false;
            }
            siblings.places[static_cast<std::size_t>(row)] = 0;
            cells.push_back(
                Cell{&value, qHash(*static_cast<const QString*>(value.constData())), 0});
        }
    }
    // Open addressing over the distinct values, at most half full: a
    // column of few values keeps a table that stays in the cache.
    std::vector<int> table(64, -1);
    std::vector<uint> valueHashes;
    std::vector<QVariant> values;
    std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QVariant& value = *cells[i].value;
        const QString& text = *static_cast<const QString*>(value.constData());
        const uint hash = cells[i].hash;
        std::size_t slot = hash & mask;
        int number = -1;
        while (table[slot] >= 0) {
            const auto known = static_cast<std::size_t>(table[slot]);
            if (valueHashes[known] == hash &&
                *static_cast<const QString*>(values[known].constData()) == text) {
                number = table[slot];
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (number < 0) {
            number = static_cast<int>(values.size());
            valueHashes.push_back(hash);
            values.push_back(value);
            if (2 * values.size() > table.size()) {
                table.assign(2 * table.size(), -1);
                mask = table.size() - 1;
                for (std::size_t known = 0; known < values.size(); ++known) {
                    std::size_t free = valueHashes[known] & mask;
                    while (table[free] >= 0) {
                        free = (free + 1) & mask;
                    }
                    table[free] = static_cast<int>(known);
                }
            } else {
                table[slot] = number;
            }
        }
        cells[i].number = number;
    }
    // The distinct texts in order.
    std::vector<int> placeOfValue;
    if (plain) {
        placeOfValue = orderedPlaces(values);
    } else {
        auto less = [&](int a, int b) {
            return valueLess(column, values[static_cast<std::size_t>(a)],
                             values[static_cast<std::size_t>(b)]);
        };
        std::vector<int> order(values.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
        placeOfValue.resize(values.size());
        placeInOrder(order, less, placeOfValue);
    }
    std::size_t cell = 0;
    for (SortPlaces::Siblings& siblings : parents) {
        for (int& p : siblings.places) {
            if (p >= 0) {
                p = placeOfValue[static_cast<std::size_t>(cells[cell++].number)];
            }
        }
        places_.byParent.emplace(siblings.parent, places_.parents.size());
        places_.parents.push_back(std::move(siblings));
    }
    places_.column = column;
    return true;
}

int CustomTreeFieldFilterProxyModel::SortPlaces::placeOf(const QModelIndex& sourceIndex) const {
    if (sourceIndex.column() != column || parents.empty()) {
        return -1;
    }
    const auto* node = static_cast<const type::VornItem*>(sourceIndex.internalPointer());
    const int row = sourceIndex.row();
    auto holds = [node, row](const Siblings& siblings) {
        return node && row >= 0 && row < static_cast<int>(siblings.places.size()) &&
               siblings.parent->child(row).get() == node;
    };
    if (!holds(parents[last])) {
        const auto found = byParent.find(node ? node->parentNode() : nullptr);
        if (found == byParent.end() || !holds(parents[found->second])) {
            return -1;
        }
        last = found->second;
    }
    return parents[last].places[static_cast<std::size_t>(row)];
}

void CustomTreeFieldFilterProxyModel::SortPlaces::clear() {
    column = -1;
    parents.clear();
    byParent.clear();
    last = 0;
}

}  // namespace model
