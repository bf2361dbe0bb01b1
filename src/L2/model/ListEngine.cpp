// The list engine's set-up: its columns, the store it shows, the levels
// it groups by and the rules its columns sort by.
#include "model/ListEngine.h"

#include "context/RowStore.h"
#include "model/ValueText.h"

namespace model {

ListEngine::ListEngine(const QStringList& titles, const QList<int>& filterColumns, QObject* parent)
    : QAbstractItemModel(parent), filterColumns_(filterColumns), evaluator_(&util::toString) {
    // Titles are keyed in lower case, so two titles that differ only in case share one name, and
    // the later column takes it.
    for (int column = 0; column < titles.size(); ++column) {
        titles_.append(titles.at(column));
        columnNames_.insert(titles.at(column).toLower(), column);
    }
    // Inverts filterColumns into a lookup by column. For {3, 1, 3} the table grows to four entries
    // and ends as {-1, 1, -1, 0}: a repeated column keeps its first place, and a negative one is
    // skipped.
    for (int column : filterColumns) {
        if (column >= 0) {
            if (static_cast<std::size_t>(column) >= filterPositions_.size()) {
                filterPositions_.resize(static_cast<std::size_t>(column) + 1, -1);
            }
            if (filterPositions_[static_cast<std::size_t>(column)] < 0) {
                filterPositions_[static_cast<std::size_t>(column)] = filterColumns.indexOf(column);
            }
        }
    }
    // The root counts as looked into from the start, so changes of the outermost rows are
    // announced before any index is asked for.
    root_.level = true;
    root_.seen = true;
    idRule_ = sortRules_.hasRuleFor(0);
}

ListEngine::~ListEngine() {
    clearAll();
}

// ---------------------------------------------------------------------------
// Set-up

void ListEngine::setStore(const context::RowStore* store, bool follow) {
    if (storeConnection_) {
        disconnect(storeConnection_);
    }
    // Without this, the end of a store shown earlier would still run the lambda below and empty a
    // list that has since moved to another store.
    if (storeGoneConnection_) {
        disconnect(storeGoneConnection_);
    }
    store_ = store;
    builtFrom_ = nullptr;
    if (store && follow) {
        storeConnection_ = connect(store, &context::RowStore::changed, this, &ListEngine::apply);
    }
    if (store) {
        // A store that goes has freed its rows already (its members go
        // before the QObject that announces it): the rows held are let go
        // unread.
        storeGoneConnection_ = connect(store, &QObject::destroyed, this, [this] {
            store_ = nullptr;
            builtFrom_ = nullptr;
            rebuild();
        });
    }
    rebuild();
}

// Path numbers are positions in paths_, so the items' numbers must go together with the tables;
// one left behind would name another path once the tables fill again. The swap also gives back the
// vector's memory, which clear() would keep.
void ListEngine::forgetPaths() {
    keyNumbers_.clear();
    pathNumbers_.clear();
    std::vector<Path>().swap(paths_);
    for (Item* item : list_) {
        item->path = kNoPath;
    }
}

// Numbers the keys per depth, then the row of numbers as a whole. With two levels, (A, X) becomes
// {0, 0} and path 0, (A, Y) becomes {0, 1} and path 1, and (A, X) again finds path 0.
std::uint32_t ListEngine::internPath(const QVariant* keys, int count) {
    // Stops short of kNoPath, so that no real path gets that number. A full table answers kNoPath
    // for known paths too.
    if (paths_.size() >= 0xfffffff0u) {
        return kNoPath;
    }
    keyNumbers_.resize(static_cast<std::size_t>(count));
    pathScratch_.resize(count);
    for (int depth = 0; depth < count; ++depth) {
        QHash<RowId, std::uint32_t>& numbers = keyNumbers_[static_cast<std::size_t>(depth)];
        const RowId key(keys[depth]);
        auto number = numbers.find(key);
        if (number == numbers.end()) {
            number = numbers.insert(key, static_cast<std::uint32_t>(numbers.size()));
        }
        pathScratch_[depth] = number.value();
    }
    // The number is the index at which emplace_back puts the keys, so paths_[number] gives them
    // back.
    const auto next = static_cast<std::uint32_t>(paths_.size());
    const auto found = pathNumbers_.constFind(pathScratch_);
    if (found != pathNumbers_.cend()) {
        return found.value();
    }
    pathNumbers_.insert(pathScratch_, next);
    paths_.emplace_back(keys, keys + count);
    return next;
}

void ListEngine::setLevels(const QList<LevelFunctions>& levels) {
    forgetPaths();
    levels_.clear();
    for (const LevelFunctions& level : levels) {
        // An empty order function is replaced here, so each entry of levels_ has one that can be
        // called.
        levels_.append(
            LevelFunctions{level.key, level.order ? level.order : defaultLevelOrderFunction()});
    }
    rebuild();
}

void ListEngine::addLevel(const GetLevelKeyFunction& key, LevelOrderFunction order) {
    forgetPaths();
    levels_.append(LevelFunctions{key, order ? std::move(order) : defaultLevelOrderFunction()});
    rebuild();
}

void ListEngine::resetLevels() {
    forgetPaths();
    levels_.clear();
    rebuild();
}

void ListEngine::setNumericalSorting(int column) {
    sortRules_.setNumerical(column);
    rulesChanged();
}

void ListEngine::setDotNumericalSorting(int column) {
    sortRules_.setDotNumerical(column);
    rulesChanged();
}

void ListEngine::setPositionalNumericalSorting(int column, int position) {
    sortRules_.setPositionalNumerical(column, position);
    rulesChanged();
}

void ListEngine::setNaturalSorting(int column) {
    sortRules_.setNatural(column);
    rulesChanged();
}

void ListEngine::setDurationSorting(int column) {
    sortRules_.setDuration(column);
    rulesChanged();
}

// Runs after a rule is set for any column, the sorted one or not. Column 0's rule is read first
// because ids break ties in every sort. With no rows held there is no layout to change, and only
// the sorted column's flag is refreshed.
void ListEngine::rulesChanged() {
    idRule_ = sortRules_.hasRuleFor(0);
    if (!items_.isEmpty()) {
        relayout([this] { resortAll(); });
    } else {
        sortRule_ = sortColumn_ >= 0 && sortRules_.hasRuleFor(sortColumn_);
    }
}

void ListEngine::setBackgroundRoleFunction(BackgroundFunction function) {
    background_ = std::move(function);
}

}  // namespace model
