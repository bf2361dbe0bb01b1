#include "model/ListEngine.h"

#include <QDateTime>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "context/RowStore.h"
#include "model/ItemModelDefaults.h"
#include "model/SearchedText.h"
#include "model/ValueText.h"
#include "type/VornItem.h"

namespace model {

// Named inside the unnamed namespace: the models' helpers share names and
// may be compiled in one batch.
namespace {
namespace engine {

const QVariant kNoValue;

bool variantLess(const QVariant& a, const QVariant& b) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return a < b;
    QT_WARNING_POP
}

// The keys a level's key names: one per distinct text of a list of texts.
QVector<QVariant> keysOf(const QVariant& key) {
    if (key.userType() != QMetaType::QStringList) {
        return {key};
    }
    QVector<QVariant> keys;
    QSet<QString> seen;
    for (const QString& text : key.toStringList()) {
        if (!seen.contains(text)) {
            seen.insert(text);
            keys.append(text);
        }
    }
    return keys;
}

// Whole passes read rows scattered over the heap, each through a chain of
// pointers (placement, item, the store's row, its map of values, the map's
// nodes): each step is asked for some rows ahead of its turn, the next
// step fewer rows ahead, so that the processor has many loads under way
// instead of waiting for one after the other. A wrong hint costs only the
// load.
const QMapDataBase* mapData(const QMap<int, QVariant>& values) {
    return *reinterpret_cast<const QMapDataBase* const*>(&values);
}

template <typename RowAt>
void prefetchRows(RowAt rowAt, std::size_t i, std::size_t count) {
    if (i + 6 < count) {
        if (const type::VornItemData* row = rowAt(i + 6)) {
            __builtin_prefetch(mapData(row->values));
        }
    }
    if (i + 3 < count) {
        if (const type::VornItemData* row = rowAt(i + 3)) {
            const QMapNodeBase* top = mapData(row->values)->header.left;
            __builtin_prefetch(top);
            if (top) {
                __builtin_prefetch(top->left);
                __builtin_prefetch(top->right);
            }
        }
    }
}

// Threads kept for the passes of every engine (the GUI thread's only): a
// keystroke's pass starts none.
QThreadPool& partsPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(3);
        pool.setExpiryTimeout(60000);
        return true;
    }();
    (void)sized;
    return pool;
}

// Runs part(from, to) over [0, count) in a few parts at once, this thread
// taking the first, when the work (`weight`, rows) is worth the threads;
// else as one part.
template <typename Part>
void inParts(std::size_t count, std::size_t weight, Part part) {
    constexpr std::size_t kWorth = 16384;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min<std::size_t>({4, cores, weight / kWorth + 1, count});
    if (parts <= 1) {
        part(std::size_t(0), count);
        return;
    }
    QThreadPool& pool = partsPool();
    QSemaphore done;
    const std::size_t share = (count + parts - 1) / parts;
    for (std::size_t i = 1; i < parts; ++i) {
        const std::size_t from = std::min(count, i * share);
        const std::size_t to = std::min(count, from + share);
        pool.start([&part, &done, from, to] {
            part(from, to);
            done.release();
        });
    }
    part(std::size_t(0), std::min(count, share));
    done.acquire(static_cast<int>(parts - 1));
}

// Merges the sorted parts of `values` ([first, second) each, side by side
// and in order, covering it): pairs of neighbouring parts at once, then
// pairs of those.
template <typename T, typename Less>
void mergeParts(std::vector<T>& values, std::vector<std::pair<std::size_t, std::size_t>> parts,
                Less less) {
    std::sort(parts.begin(), parts.end());
    const auto at = [&values](std::size_t i) {
        return values.begin() + static_cast<std::ptrdiff_t>(i);
    };
    while (parts.size() > 1) {
        const std::size_t pairs = parts.size() / 2;
        inParts(pairs, values.size(), [&](std::size_t from, std::size_t to) {
            for (std::size_t pair = from; pair < to; ++pair) {
                const auto& left = parts[2 * pair];
                const auto& right = parts[2 * pair + 1];
                std::inplace_merge(at(left.first), at(right.first), at(right.second), less);
            }
        });
        std::vector<std::pair<std::size_t, std::size_t>> merged;
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            merged.emplace_back(parts[2 * pair].first, parts[2 * pair + 1].second);
        }
        if (parts.size() % 2 == 1) {
            merged.push_back(parts.back());
        }
        parts.swap(merged);
    }
}

// std::sort of `values` in parts at once, then merged.
template <typename T, typename Less>
void sortInParts(std::vector<T>& values, Less less) {
    std::mutex partsLock;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    inParts(values.size(), values.size(), [&](std::size_t from, std::size_t to) {
        std::sort(values.begin() + static_cast<std::ptrdiff_t>(from),
                  values.begin() + static_cast<std::ptrdiff_t>(to), less);
        const std::lock_guard<std::mutex> hold(partsLock);
        parts.emplace_back(from, to);
    });
    mergeParts(values, std::move(parts), less);
}

}  // namespace engine
}  // namespace

ListEngine::ListEngine(const QStringList& titles, const QList<int>& filterColumns, QObject* parent)
    : QAbstractItemModel(parent), filterColumns_(filterColumns), evaluator_(&util::toString) {
    for (int column = 0; column < titles.size(); ++column) {
        titles_.append(titles.at(column));
        columnNames_.insert(titles.at(column).toLower(), column);
    }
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

void ListEngine::forgetPaths() {
    keyNumbers_.clear();
    pathNumbers_.clear();
    std::vector<Path>().swap(paths_);
    for (Item* item : list_) {
        item->path = kNoPath;
    }
}

std::uint32_t ListEngine::internPath(const QVariant* keys, int count) {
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

// ---------------------------------------------------------------------------
// Order

const QVariant& ListEngine::value(const Item& item, int column) const {
    if (!item.row) {
        return engine::kNoValue;
    }
    const auto found = item.row->values.constFind(column);
    return found == item.row->values.cend() ? engine::kNoValue : found.value();
}

void ListEngine::cacheSortValue(Item& item, bool placements) const {
    item.sortValue = sortColumn_ >= 0 ? value(item, sortColumn_) : QVariant();
    item.sortOrder = OrderedValue(item.sortValue);
    SortKey& key = item.key;
    key = SortKey();
    key.kind = static_cast<std::int8_t>(item.sortOrder.kind);
    const QVariant& sorted = item.sortValue;
    const int type = sorted.userType();
    if (!sorted.isValid()) {
        // Every missing value is as good as another: the ids tell.
        key.valueOrders = true;
        key.valueDecidesTies = true;
    } else if (orderedAsText(item.sortOrder)) {
        if (type == QMetaType::QString) {
            // The first four units, each as the next 16 bits: unequal ones
            // order as QString orders the texts (a shorter text stands
            // against zeros, before any unit but a zero one).
            const QString& text = *static_cast<const QString*>(sorted.constData());
            const ushort* units = text.utf16();
            const int length = std::min(4, text.size());
            for (int i = 0; i < 4; ++i) {
                key.value = (key.value << 16) | (i < length ? units[i] : 0u);
            }
            key.valueOrders = true;
        }
    } else if (type != QMetaType::QDateTime && type != QMetaType::QTime) {
        // A number: its bits made to order as the numbers (no -0 apart
        // from 0, NaN after all).
        const double number = item.sortOrder.number + 0.0;
        if (std::isnan(number)) {
            key.value = ~std::uint64_t(0);
        } else {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            key.value = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
        }
        key.valueOrders = true;
        key.valueDecidesTies = true;
    }
    if (item.id.userType() == QMetaType::Int) {
        key.id = item.id.toInt();
        key.idOrders = true;
    }
    if (placements) {
        for (const auto& p : item.placements) {
            p->key = key;
        }
    }
}

int ListEngine::keyOrder(const SortKey& a, const SortKey& b) const {
    if (sortColumn_ >= 0) {
        if (sortRule_) {
            return 0;
        }
        if (a.kind != b.kind) {
            return a.kind < b.kind ? -1 : 1;
        }
        if (!a.valueOrders || !b.valueOrders) {
            return 0;
        }
        if (a.value != b.value) {
            return a.value < b.value ? -1 : 1;
        }
        if (!a.valueDecidesTies) {
            return 0;
        }
    }
    if (idRule_ || !a.idOrders || !b.idOrders) {
        return 0;
    }
    return a.id == b.id ? 2 : (a.id < b.id ? -1 : 1);
}

const ListEngine::SortKey& ListEngine::placedKey(const Placement& p) {
    // A member row below its leading job is one of the copies the item does
    // not list among its placements: it reads its item's key, never one
    // left from before a change.
    return p.leader != nullptr ? p.item->key : p.key;
}

bool ListEngine::placedBefore(const Placement& p, const Item& item) const {
    const SortKey& placed = placedKey(p);
    const int order =
        sortOrder_ == Qt::DescendingOrder ? keyOrder(item.key, placed) : keyOrder(placed, item.key);
    return order == 0 ? before(*p.item, item) : order == -1;
}

bool ListEngine::beforePlaced(const Item& item, const Placement& p) const {
    const SortKey& placed = placedKey(p);
    const int order =
        sortOrder_ == Qt::DescendingOrder ? keyOrder(placed, item.key) : keyOrder(item.key, placed);
    return order == 0 ? before(item, *p.item) : order == -1;
}

bool ListEngine::cellLess(int column, bool rule, const QVariant& l, const OrderedValue& lo,
                          const QVariant& r, const OrderedValue& ro) const {
    // As the list's sort has always compared: date-times by time, then the
    // column's rules, then the order of values.
    if (rule) {
        if (l.userType() == QMetaType::QDateTime && r.userType() == QMetaType::QDateTime) {
            return l.toDateTime() < r.toDateTime();
        }
        bool less = false;
        if (sortRules_.decide(column, l, r, &less)) {
            return less;
        }
    }
    return orderedLess(lo, ro);
}

bool ListEngine::ascendingLess(const Item& a, const Item& b) const {
    if (sortColumn_ >= 0) {
        if (cellLess(sortColumn_, sortRule_, a.sortValue, a.sortOrder, b.sortValue, b.sortOrder)) {
            return true;
        }
        if (cellLess(sortColumn_, sortRule_, b.sortValue, b.sortOrder, a.sortValue, a.sortOrder)) {
            return false;
        }
    }
    return cellLess(0, idRule_, a.id, a.idOrder, b.id, b.idOrder);
}

bool ListEngine::before(const Item& a, const Item& b) const {
    return sortOrder_ == Qt::DescendingOrder ? ascendingLess(b, a) : ascendingLess(a, b);
}

int ListEngine::insertionPoint(const std::vector<Placement*>& rows, const Item& item) const {
    const auto at = std::lower_bound(
        rows.begin(), rows.end(), &item,
        [this](const Placement* p, const Item* wanted) { return placedBefore(*p, *wanted); });
    return static_cast<int>(at - rows.begin());
}

int ListEngine::findIn(const std::vector<Placement*>& rows, const Placement* p) const {
    const int at = insertionPoint(rows, *p->item);
    if (at < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(at)] == p) {
        return at;
    }
    // Not where its order puts it (its order was not kept, which must not
    // happen): found the long way, so that the tree stays whole.
    const auto found = std::find(rows.begin(), rows.end(), p);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

int ListEngine::findShown(const Placement* p) const {
    const std::vector<Placement*>& rows = p->parent->shownRows;
    const auto hint = static_cast<std::size_t>(p->rowHint);
    if (p->rowHint >= 0 && hint < rows.size() && rows[hint] == p) {
        return p->rowHint;
    }
    p->rowHint = findIn(rows, p);
    return p->rowHint;
}

// ---------------------------------------------------------------------------
// Keys and groups

QVariant ListEngine::keyOf(int depth, const Item& item) const {
    const GetLevelKeyFunction& key = levels_.at(depth).key;
    const int column = key.keyColumn();
    if (column >= 0) {
        return value(item, column);
    }
    // Other keys read a node of the row: one made for the question, whose
    // values and record are the store's (shared, not copied).
    QVector<QVariant> values(titles_.size());
    if (item.row) {
        for (auto it = item.row->values.cbegin(); it != item.row->values.cend(); ++it) {
            if (it.key() >= 0 && it.key() < values.size()) {
                values[it.key()] = it.value();
            }
        }
    }
    auto node = std::make_shared<type::VornItem>(values, nullptr);
    if (item.row) {
        node->setElement(item.row->element);
    }
    if (const GetLevelKeyFunction::TextFunction* text = key.textFunction()) {
        return QVariant((*text)(node.get()));
    }
    return key.run(node);
}

QVector<ListEngine::Path> ListEngine::pathsOf(const Item& item) const {
    QVector<Path> paths{Path()};
    for (int depth = 0; depth < levels_.size(); ++depth) {
        const QVector<QVariant> keys = engine::keysOf(keyOf(depth, item));
        if (keys.size() == 1) {
            for (Path& path : paths) {
                path.append(keys.first());
            }
            continue;
        }
        QVector<Path> longer;
        longer.reserve(paths.size() * keys.size());
        for (const Path& path : paths) {
            for (const QVariant& key : keys) {
                longer.append(path);
                longer.last().append(key);
            }
        }
        paths = longer;
    }
    return paths;
}

bool ListEngine::singlePath(const Item& item) const {
    keys_.resize(static_cast<std::size_t>(levels_.size()));
    for (int depth = 0; depth < levels_.size(); ++depth) {
        QVariant& key = keys_[static_cast<std::size_t>(depth)];
        key = keyOf(depth, item);
        if (key.userType() == QMetaType::QStringList) {
            return false;
        }
    }
    return true;
}

ListEngine::Path ListEngine::pathOf(const Group* leaf) const {
    Path path(leaf->depth);
    for (const Group* group = leaf; group != &root_; group = group->parent) {
        path[group->depth - 1] = group->key;
    }
    return path;
}

bool ListEngine::levelKeysMayChange(quint64 columns) const {
    for (const LevelFunctions& level : levels_) {
        const int column = level.key.keyColumn();
        // Other keys read the record, which any change may bring.
        if (column < 0 || (columns & context::StoreChange::columnBit(column)) != 0) {
            return true;
        }
    }
    return false;
}

ListEngine::Group* ListEngine::leafFor(const Path& path, bool* made) {
    return leafFor(path.constData(), path.size(), made);
}

ListEngine::Group* ListEngine::leafFor(const QVariant* path, int count, bool* made) {
    Group* group = &root_;
    for (int depth = 0; depth < count; ++depth) {
        const QVariant& key = path[depth];
        const RowId id(key);
        Group*& below = group->byKey[id];
        if (!below) {
            below = new Group;
            below->level = true;
            below->parent = group;
            below->key = key;
            below->keyId = id;
            below->depth = depth + 1;
            if (made) {
                placeGroup(group, below);
                *made = true;
            }
        }
        group = below;
    }
    return group;
}

void ListEngine::placeGroup(Group* parent, Group* group) {
    parent->groups.push_back(group);
    reorderGroups(parent);
}

void ListEngine::reorderGroups(Group* parent) {
    // The level's order of the parent's keys, as a full build gives it:
    // the keys in value order, then the level's order function.
    QList<QVariant> keys;
    keys.reserve(static_cast<int>(parent->groups.size()));
    for (const Group* group : parent->groups) {
        keys.append(group->key);
    }
    std::sort(keys.begin(), keys.end(), engine::variantLess);
    const LevelOrderFunction& order = levels_.at(parent->depth).order;
    const QList<QVariant> ordered = order ? order(keys) : keys;
    QHash<RowId, int> places;
    places.reserve(ordered.size());
    for (const QVariant& key : ordered) {
        const RowId id(key);
        if (!places.contains(id)) {
            places.insert(id, places.size());
        }
    }
    // Keys the order function left out stand after the others.
    int next = places.size();
    for (const QVariant& key : keys) {
        const RowId id(key);
        if (!places.contains(id)) {
            places.insert(id, next++);
        }
    }
    for (Group* group : parent->groups) {
        group->order = places.value(group->keyId);
    }
    auto byOrder = [](const Group* a, const Group* b) { return a->order < b->order; };
    std::sort(parent->groups.begin(), parent->groups.end(), byOrder);
    // The shown ones keep their places relative to each other (the
    // level's order functions order keys by value).
    std::stable_sort(parent->shownGroups.begin(), parent->shownGroups.end(), byOrder);
    renumber(parent, 0);
}

void ListEngine::renumber(Group* parent, std::size_t from) {
    for (std::size_t row = from; row < parent->shownGroups.size(); ++row) {
        parent->shownGroups[row]->row = static_cast<int>(row);
    }
}

// ---------------------------------------------------------------------------
// The filter

bool ListEngine::filtering() const {
    return !pattern_.isEmpty() || (statusColumn_ != -1 && !statuses_.isEmpty()) ||
           forcedColumn_ != -1;
}

void ListEngine::prepareFilter() {
    evaluator_.prepare(pattern_, columnNames_);
}

bool ListEngine::textsUsable() const {
    return !pattern_.isEmpty() && evaluator_.termsFitMask();
}

quint64 ListEngine::searchedBits() const {
    quint64 bits = 0;
    for (int column : filterColumns_) {
        bits |= context::StoreChange::columnBit(column);
    }
    return bits;
}

void ListEngine::keepTexts(Item& item) {
    const std::size_t columns = static_cast<std::size_t>(filterColumns_.size());
    if (item.textSlot < 0) {
        if (!freeTextSlots_.empty()) {
            item.textSlot = freeTextSlots_.back();
            freeTextSlots_.pop_back();
        } else {
            item.textSlot = textSlots_++;
            textCells_.resize(static_cast<std::size_t>(textSlots_) * columns);
            slotItems_.resize(static_cast<std::size_t>(textSlots_));
        }
    } else {
        releaseTexts(item);
        freeTextSlots_.pop_back();
    }
    slotItems_[static_cast<std::size_t>(item.textSlot)] = &item;
    for (const auto& p : item.placements) {
        p->slot = item.textSlot;
    }
    TextCell* cells = textCells_.data() + static_cast<std::size_t>(item.textSlot) * columns;
    for (std::size_t i = 0; i < columns; ++i) {
        const QVariant& cell = value(item, filterColumns_.at(static_cast<int>(i)));
        TextCell& place = cells[i];
        place = TextCell();
        place.offset = static_cast<std::uint32_t>(texts_.size());
        if (cell.userType() == QMetaType::QString) {
            if (searched::appendAsciiLower(*static_cast<const QString*>(cell.constData()),
                                           &texts_)) {
                place.kind = 1;
            }
        } else if (filter::FilterEvaluator::isInteger(cell)) {
            searched::appendInteger(cell, &texts_);
            place.kind = 2;
        }
        place.size = static_cast<std::uint32_t>(texts_.size() - place.offset);
        if (place.kind == 0) {
            ++otherCells_;
        }
    }
    // Replaced texts are dropped once they outweigh the rest.
    if (textWaste_ > 4096 && textWaste_ > texts_.size() / 2) {
        std::vector<char> kept;
        kept.reserve(texts_.size() - textWaste_);
        for (TextCell& cell : textCells_) {
            const std::uint32_t offset = static_cast<std::uint32_t>(kept.size());
            kept.insert(kept.end(), texts_.begin() + cell.offset,
                        texts_.begin() + cell.offset + cell.size);
            cell.offset = offset;
        }
        texts_.swap(kept);
        textWaste_ = 0;
    }
}

void ListEngine::keepAllTexts() {
    // In the order the rows lie in memory, each asked for some rows ahead.
    const std::size_t size = list_.size();
    textCells_.reserve(size * static_cast<std::size_t>(filterColumns_.size()));
    slotItems_.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (i + 9 < size) {
            __builtin_prefetch(list_[i + 9]->row);
        }
        engine::prefetchRows([this](std::size_t j) { return list_[j]->row; }, i, size);
        keepTexts(*list_[i]);
    }
    textsKept_ = true;
}

void ListEngine::releaseTexts(Item& item) {
    if (item.textSlot < 0) {
        return;
    }
    const std::size_t columns = static_cast<std::size_t>(filterColumns_.size());
    TextCell* cells = textCells_.data() + static_cast<std::size_t>(item.textSlot) * columns;
    for (std::size_t i = 0; i < columns; ++i) {
        textWaste_ += cells[i].size;
        if (cells[i].kind == 0) {
            --otherCells_;
        }
        cells[i] = TextCell();
    }
    slotItems_[static_cast<std::size_t>(item.textSlot)] = nullptr;
    freeTextSlots_.push_back(item.textSlot);
}

void ListEngine::dropTexts() {
    for (Item* item : list_) {
        item->textSlot = -1;
        for (const auto& p : item->placements) {
            p->slot = -1;
        }
    }
    std::vector<Item*>().swap(slotItems_);
    std::vector<std::uint8_t>().swap(slotAnswers_);
    std::vector<TextCell>().swap(textCells_);
    std::vector<char>().swap(texts_);
    std::vector<int>().swap(freeTextSlots_);
    textWaste_ = 0;
    textSlots_ = 0;
    textsKept_ = false;
    otherCells_ = 0;
}

bool ListEngine::accepted(const Placement& p) const {
    const Group* above = p.parent;
    std::uint64_t terms = 0;
    if (textsKept_ && p.item->textSlot >= 0 && above != &root_) {
        if (above->termsFor != filterVersion_) {
            above->terms = evaluator_.freeTermsMatchedBy(util::toString(above->key));
            above->termsFor = filterVersion_;
        }
        terms = above->terms;
    }
    return itemAccepted(*p.item, textsKept_ ? p.item->textSlot : -1, above, terms);
}

bool ListEngine::passesStatusesAndForced(const Item& item) const {
    if (statusColumn_ != -1 && !statuses_.isEmpty() &&
        !statuses_.contains(value(item, statusColumn_).toString(), Qt::CaseSensitive)) {
        return false;
    }
    return forcedColumn_ == -1 || value(item, forcedColumn_) == forcedValue_;
}

bool ListEngine::itemAccepted(const Item& item, int slot, const Group* above,
                              std::uint64_t aboveTerms) const {
    if (!passesStatusesAndForced(item)) {
        return false;
    }
    if (pattern_.isEmpty()) {
        return true;
    }
    const auto cell = [this, &item](int column, bool) -> const QVariant& {
        return value(item, column);
    };
    if (textsKept_ && slot >= 0) {
        const TextCell* cells =
            textCells_.data() +
            static_cast<std::size_t>(slot) * static_cast<std::size_t>(filterColumns_.size());
        const auto fast = [this, cells](int column, const filter::TextPattern& pattern,
                                        bool* decided) {
            const int position = column >= 0 && column < static_cast<int>(filterPositions_.size())
                                     ? filterPositions_[static_cast<std::size_t>(column)]
                                     : -1;
            const TextCell* text = position < 0 ? nullptr : cells + position;
            if (!text || text->kind == 0) {
                *decided = false;
                return false;
            }
            if (text->kind == 2 && !pattern.canMatchInteger()) {
                *decided = true;
                return false;
            }
            return pattern.matchesAsciiLower(texts_.data() + text->offset,
                                             static_cast<int>(text->size), decided);
        };
        return evaluator_.acceptsPreparedWith(filterColumns_, cell, fast, aboveTerms);
    }
    const auto parentText = [this, above](QString* text) {
        if (!above || above == &root_) {
            return false;
        }
        *text = util::toString(above->key);
        return true;
    };
    return evaluator_.acceptsPrepared(filterColumns_, cell, parentText);
}

void ListEngine::setFilterText(const QString& pattern) {
    if (pattern == pattern_) {
        return;
    }
    pattern_ = pattern;
    prepareFilter();
    ++filterVersion_;
    relayout([this] {
        // The searched texts are copied at the first filter text, and
        // kept for the keystrokes after it.
        if (!textsUsable()) {
            dropTexts();
        } else if (!textsKept_) {
            keepAllTexts();
        }
        refilterAll();
    });
}

void ListEngine::setStatuses(int column, const QStringList& statuses) {
    statuses_ = statuses;
    statusColumn_ = statuses.isEmpty() ? -1 : column;
    relayout([this] { refilterAll(); });
}

void ListEngine::forceExcludeNotMatchedOnColumn(int column, const QVariant& value) {
    forcedColumn_ = column;
    forcedValue_ = value;
    relayout([this] { refilterAll(); });
}

// ---------------------------------------------------------------------------
// Indexes

const ListEngine::Entry* ListEngine::entryOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return static_cast<const Entry*>(index.internalPointer());
}

const ListEngine::Group* ListEngine::groupOf(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return &root_;
    }
    const Entry* entry = entryOf(parent);
    return entry && entry->level && parent.column() == 0 ? static_cast<const Group*>(entry)
                                                         : nullptr;
}

void ListEngine::markSeen(const Group* group) const {
    for (; group && !group->seen; group = group->parent) {
        group->seen = true;
    }
}

QModelIndex ListEngine::indexOfGroup(const Group* group) const {
    if (group == &root_ || group->row < 0) {
        return QModelIndex();
    }
    return createIndex(group->row, 0, const_cast<Entry*>(static_cast<const Entry*>(group)));
}

QModelIndex ListEngine::indexOfPlacement(const Placement* p, int row, int column) const {
    return createIndex(row, column, const_cast<Entry*>(static_cast<const Entry*>(p)));
}

QModelIndex ListEngine::index(int row, int column, const QModelIndex& parent) const {
    if (const Placement* leader = leaderPlacement(parent)) {
        const std::vector<Placement*>& shown = leader->copies->shown;
        return row >= 0 && column >= 0 && column < titles_.size() &&
                       static_cast<std::size_t>(row) < shown.size()
                   ? indexOfPlacement(shown[static_cast<std::size_t>(row)], row, column)
                   : QModelIndex();
    }
    const Group* group = groupOf(parent);
    if (!group || row < 0 || column < 0 || column >= titles_.size()) {
        return QModelIndex();
    }
    markSeen(group);
    const std::size_t at = static_cast<std::size_t>(row);
    if (innermost(group)) {
        return at < group->shownRows.size() ? indexOfPlacement(group->shownRows[at], row, column)
                                            : QModelIndex();
    }
    if (at >= group->shownGroups.size()) {
        return QModelIndex();
    }
    return createIndex(row, column,
                       const_cast<Entry*>(static_cast<const Entry*>(group->shownGroups[at])));
}

QModelIndex ListEngine::parent(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    if (entry && !entry->level) {
        if (const Placement* leader = static_cast<const Placement*>(entry)->leader) {
            return indexOfShownPlacement(leader);
        }
    }
    if (!entry || !entry->parent || entry->parent == &root_) {
        return QModelIndex();
    }
    return indexOfGroup(entry->parent);
}

int ListEngine::rowCount(const QModelIndex& parent) const {
    if (const Placement* leader = leaderPlacement(parent)) {
        return static_cast<int>(leader->copies->shown.size());
    }
    const Group* group = groupOf(parent);
    if (!group) {
        return 0;
    }
    return static_cast<int>(innermost(group) ? group->shownRows.size() : group->shownGroups.size());
}

int ListEngine::columnCount(const QModelIndex&) const {
    return titles_.size();
}

bool ListEngine::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant ListEngine::data(const QModelIndex& index, int role) const {
    const Entry* entry = entryOf(index);
    if (!entry) {
        return QVariant();
    }
    if (entry->level) {
        const auto* group = static_cast<const Group*>(entry);
        if (role == Qt::BackgroundRole) {
            return background_ ? background_(nullptr) : QVariant();
        }
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() == 0) {
            return QStringLiteral("%1 (%2)")
                .arg(group->key.toString())
                .arg(group->count + group->copyRows);
        }
        return QVariant();
    }
    const Item& item = *static_cast<const Placement*>(entry)->item;
    if (role == Qt::BackgroundRole) {
        return background_ ? background_(item.row) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    return value(item, index.column());
}

QVariant ListEngine::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < titles_.size()) {
        return titles_.at(section);
    }
    return QVariant();
}

Qt::ItemFlags ListEngine::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemFlags();
    }
    // A row of a job or worker never has rows below it: views need not ask.
    // Without levels every row is one, and its entry is not read (a view
    // laying out a re-sorted list asks for every row, whose entries then
    // lie all over memory).
    // With process grouping a leading job's row has its members below it.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (levels_.isEmpty() && !processGroups_) {
        return flags | Qt::ItemNeverHasChildren;
    }
    const Entry* entry = entryOf(index);
    if (entry && !entry->level && processGroups_) {
        return static_cast<const Placement*>(entry)->leader ? flags | Qt::ItemNeverHasChildren
                                                            : flags;
    }
    return entry && !entry->level ? flags | Qt::ItemNeverHasChildren : flags;
}

QModelIndex ListEngine::indexOfId(const QVariant& id, int column) const {
    const Item* item = items_.value(RowId(id), nullptr);
    if (!item) {
        return QModelIndex();
    }
    for (const auto& p : item->placements) {
        if (p->shown) {
            const int row = findShown(p.get());
            if (row >= 0) {
                markSeen(p->parent);
                return indexOfPlacement(p.get(), row, column);
            }
        }
    }
    return QModelIndex();
}

QVariant ListEngine::idOf(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && !entry->level ? static_cast<const Placement*>(entry)->item->id : QVariant();
}

const type::VornItemData* ListEngine::rowOf(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && !entry->level ? static_cast<const Placement*>(entry)->item->row : nullptr;
}

bool ListEngine::isLevel(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && entry->level;
}

QVariant ListEngine::levelKey(const QModelIndex& index) const {
    const Entry* entry = entryOf(index);
    return entry && entry->level ? static_cast<const Group*>(entry)->key : QVariant();
}

int ListEngine::shownCount(const QModelIndex& level) const {
    const Group* group = groupOf(level);
    return group ? group->count + group->copyRows : 0;
}

// ---------------------------------------------------------------------------
// Counts and the level rows they show

void ListEngine::addCount(Group* from, int delta) {
    for (Group* group = from; group; group = group->parent) {
        if (group->touched != batch_) {
            group->touched = batch_;
            group->countBefore = group->count;
            touched_.push_back(group);
        }
        group->count += delta;
    }
}

void ListEngine::addTotal(Group* from, int delta) {
    for (Group* group = from; group; group = group->parent) {
        group->total += delta;
    }
}

void ListEngine::showChain(Group* leaf) {
    // The highest group of the chain that is not shown comes in as one
    // row, with the groups below it already in place.
    Group* top = nullptr;
    for (Group* group = leaf; group != &root_ && group->row < 0; group = group->parent) {
        top = group;
    }
    if (!top) {
        return;
    }
    for (Group* group = leaf; group != top; group = group->parent) {
        Group* above = group->parent;
        const auto at =
            std::lower_bound(above->shownGroups.begin(), above->shownGroups.end(), group,
                             [](const Group* a, const Group* b) { return a->order < b->order; });
        const std::size_t place = static_cast<std::size_t>(at - above->shownGroups.begin());
        above->shownGroups.insert(at, group);
        renumber(above, place);
    }
    Group* above = top->parent;
    const auto at =
        std::lower_bound(above->shownGroups.begin(), above->shownGroups.end(), top,
                         [](const Group* a, const Group* b) { return a->order < b->order; });
    const int row = static_cast<int>(at - above->shownGroups.begin());
    const bool told = tells(above->seen);
    if (told) {
        beginInsertRows(indexOfGroup(above), row, row);
    }
    above->shownGroups.insert(at, top);
    renumber(above, static_cast<std::size_t>(row));
    if (told) {
        endInsertRows();
    }
}

void ListEngine::hideEmptyChain(Group* leaf, bool lastRow) {
    // A shown innermost group left without shown rows (or about to lose
    // its last one, `lastRow`) goes, as one row with the groups above it
    // that held nothing else.
    if (leaf == &root_ || leaf->row < 0 || leaf->shownRows.size() != (lastRow ? 1u : 0u)) {
        return;
    }
    Group* top = leaf;
    while (top->parent != &root_ && top->parent->shownGroups.size() == 1) {
        top = top->parent;
    }
    Group* above = top->parent;
    const int row = top->row;
    const bool told = tells(above->seen);
    if (told) {
        beginRemoveRows(indexOfGroup(above), row, row);
    }
    above->shownGroups.erase(above->shownGroups.begin() + row);
    renumber(above, static_cast<std::size_t>(row));
    leaf->shownRows.clear();
    for (Group* group = leaf; group != above; group = group->parent) {
        group->row = -1;
        if (group != top) {
            group->parent->shownGroups.clear();
        }
    }
    if (told) {
        endRemoveRows();
    }
}

void ListEngine::insertShown(Placement* p) {
    Group* leaf = p->parent;
    const int row = insertionPoint(leaf->shownRows, *p->item);
    const bool leafShown = leaf == &root_ || leaf->row >= 0;
    const bool told = tells(leafShown && leaf->seen);
    if (told) {
        beginInsertRows(indexOfGroup(leaf), row, row);
    }
    leaf->shownRows.insert(leaf->shownRows.begin() + row, p);
    p->rowHint = row;
    p->shown = true;
    if (told) {
        endInsertRows();
    } else if (!leafShown) {
        showChain(leaf);
    }
    addCount(leaf, 1);
    if (p->copies) {
        addCopyRows(leaf, copyExtra(p));
    }
}

void ListEngine::removeShown(Placement* p, int row) {
    Group* leaf = p->parent;
    if (row < 0) {
        return;
    }
    if (p->copies) {
        addCopyRows(leaf, -copyExtra(p));
    }
    p->shown = false;
    addCount(leaf, -1);
    if (leaf != &root_ && leaf->shownRows.size() == 1) {
        // The group's last shown row: the group goes with it.
        hideEmptyChain(leaf, true);
        return;
    }
    const bool told = tells(leaf->seen);
    if (told) {
        beginRemoveRows(indexOfGroup(leaf), row, row);
    }
    leaf->shownRows.erase(leaf->shownRows.begin() + row);
    if (told) {
        endRemoveRows();
    }
}

void ListEngine::repositionShown(Placement* p, int row) {
    // The item's order has changed; its neighbours tell whether it moves.
    std::vector<Placement*>& rows = p->parent->shownRows;
    const Item& item = *p->item;
    int to = row;
    const auto placed = [this](const Placement* q, const Item* wanted) {
        return placedBefore(*q, *wanted);
    };
    if (row > 0 && beforePlaced(item, *rows[static_cast<std::size_t>(row - 1)])) {
        to = static_cast<int>(std::lower_bound(rows.begin(), rows.begin() + row, &item, placed) -
                              rows.begin());
    } else if (row + 1 < static_cast<int>(rows.size()) &&
               placedBefore(*rows[static_cast<std::size_t>(row + 1)], item)) {
        to = static_cast<int>(std::lower_bound(rows.begin() + row + 1, rows.end(), &item, placed) -
                              rows.begin()) -
             1;
    }
    if (to == row) {
        return;
    }
    const bool told = tells(p->parent->seen);
    if (told) {
        const QModelIndex parent = indexOfGroup(p->parent);
        beginMoveRows(parent, row, row, parent, to > row ? to + 1 : to);
    }
    if (to > row) {
        std::rotate(rows.begin() + row, rows.begin() + row + 1, rows.begin() + to + 1);
    } else {
        std::rotate(rows.begin() + to, rows.begin() + row, rows.begin() + row + 1);
    }
    p->rowHint = to;
    if (told) {
        endMoveRows();
    }
}

void ListEngine::moveShown(Placement* p, Group* to) {
    // A shown row whose level key changed, into the shown leaf `to`: one
    // move, so that views keep it (and its selection); the groups it
    // leaves empty go after it, those it comes to are shown before.
    Group* from = p->parent;
    const int row = p->oldRow;
    // A row someone may hold goes where it will be looked for.
    if (from->seen) {
        markSeen(to);
    }
    showChain(to);
    const int dest = insertionPoint(to->shownRows, *p->item);
    const bool moves = tells(from->seen);
    const bool comes = !quiet_ && !moves && tells(to->seen);
    if (moves) {
        beginMoveRows(indexOfGroup(from), row, row, indexOfGroup(to), dest);
    } else if (comes) {
        beginInsertRows(indexOfGroup(to), dest, dest);
    }
    from->shownRows.erase(from->shownRows.begin() + row);
    to->shownRows.insert(to->shownRows.begin() + dest, p);
    p->rowHint = dest;
    p->parent = to;
    if (moves) {
        endMoveRows();
    } else if (comes) {
        endInsertRows();
    }
    addCount(from, -1);
    addCount(to, 1);
    if (p->copies) {
        addCopyRows(from, -copyExtra(p));
        addCopyRows(to, copyExtra(p));
    }
    hideEmptyChain(from, false);
}

void ListEngine::keepInAll(Group* leaf, Placement* p) {
    if (allKept_) {
        leaf->all.insert(leaf->all.begin() + insertionPoint(leaf->all, *p->item), p);
    }
}

void ListEngine::dropFromAll(Group* leaf, Placement* p) {
    if (allKept_) {
        const int at = findIn(leaf->all, p);
        if (at >= 0) {
            leaf->all.erase(leaf->all.begin() + at);
        }
    }
}

void ListEngine::dropEmptyGroups(Group* leaf) {
    // Groups with no placement left below go (none of them is shown).
    Group* group = leaf;
    while (group != &root_ && group->total == 0) {
        Group* above = group->parent;
        above->byKey.remove(group->keyId);
        above->groups.erase(std::find(above->groups.begin(), above->groups.end(), group));
        group->parent = nullptr;
        dead_.push_back(group);
        group = above;
    }
}

// ---------------------------------------------------------------------------
// Batches

void ListEngine::addItem(const QVariant& id, const type::VornItemData* row) {
    auto* item = new Item;
    item->id = id;
    item->idOrder = OrderedValue(item->id);
    item->row = row;
    cacheSortValue(*item);
    items_.insert(RowId(id), item);
    listItem(item);
    if (textsKept_) {
        keepTexts(*item);
    }
    std::vector<Group*> leaves;
    bool made = false;
    if (singlePath(*item)) {
        leaves.push_back(leafFor(keys_.data(), static_cast<int>(keys_.size()), &made));
    } else {
        for (const Path& path : pathsOf(*item)) {
            leaves.push_back(leafFor(path, &made));
        }
    }
    for (Group* leaf : leaves) {
        placeUnder(item, leaf);
    }
    if (processGroups_) {
        joinLeader(item);
    }
}

void ListEngine::placeUnder(Item* item, Group* leaf) {
    auto p = std::make_unique<Placement>();
    p->parent = leaf;
    p->item = item;
    p->slot = item->textSlot;
    p->key = item->key;
    keepInAll(leaf, p.get());
    addTotal(leaf, 1);
    if (accepted(*p)) {
        insertShown(p.get());
    }
    Placement* placed = p.get();
    item->placements.push_back(std::move(p));
    if (processGroups_) {
        attachCopies(placed);
    }
}

void ListEngine::removeItem(Item* item) {
    if (processGroups_) {
        leaveLeader(item);
    }
    for (const auto& p : item->placements) {
        Group* leaf = p->parent;
        if (p->shown) {
            removeShown(p.get(), findShown(p.get()));
        }
        dropFromAll(leaf, p.get());
        addTotal(leaf, -1);
        dropEmptyGroups(leaf);
    }
    if (textsKept_) {
        releaseTexts(*item);
    }
    items_.remove(RowId(item->id));
    unlistItem(item);
    if (quiet_) {
        // Held indexes may point at it until the change of layout ends.
        doomed_.push_back(item);
    } else {
        delete item;
    }
}

void ListEngine::changeItem(Item* item, const type::VornItemData* row, quint64 columns) {
    const bool sortMoves =
        sortColumn_ >= 0 && (columns & context::StoreChange::columnBit(sortColumn_)) != 0;
    const bool regroups = !levels_.isEmpty() && levelKeysMayChange(columns);
    // Its member rows, out of their order while it changes.
    std::vector<std::unique_ptr<Placement>> copies;
    if (processGroups_) {
        copies = detachCopies(item);
    }
    // Where each placement stands, by the order it had.
    for (const auto& p : item->placements) {
        p->oldRow = p->shown ? findShown(p.get()) : -1;
        if (sortMoves || regroups) {
            dropFromAll(p->parent, p.get());
        }
    }
    item->row = row;
    if (sortMoves) {
        cacheSortValue(*item);
    }
    if (textsKept_ && (columns & searchedBits()) != 0) {
        keepTexts(*item);
    }
    // Placements whose path is gone go to the paths that are new (moved),
    // the rest are dropped; new paths left over get placements of their own.
    std::vector<std::unique_ptr<Placement>> kept;
    std::vector<std::unique_ptr<Placement>> leaving;
    QVector<Path> arriving;
    bool samePlace = false;
    if (regroups && item->placements.size() == 1 && singlePath(*item)) {
        // One place before and after: the same when every key names the
        // group it stands in.
        samePlace = true;
        const Group* group = item->placements.front()->parent;
        for (int depth = levels_.size() - 1; depth >= 0 && samePlace; --depth) {
            samePlace = group->keyId == RowId(keys_[static_cast<std::size_t>(depth)]);
            group = group->parent;
        }
    }
    if (regroups && !samePlace) {
        QVector<Path> paths = pathsOf(*item);
        // Its path is numbered again by the next build, which reads its
        // keys (a batch keeps to what it changes).
        item->path = kNoPath;
        for (auto& p : item->placements) {
            const Path path = pathOf(p->parent);
            const int found = paths.indexOf(path);
            if (found >= 0) {
                paths.remove(found);
                kept.push_back(std::move(p));
            } else {
                leaving.push_back(std::move(p));
            }
        }
        arriving = paths;
    } else {
        kept = std::move(item->placements);
    }
    item->placements.clear();
    for (auto& p : kept) {
        Group* leaf = p->parent;
        const bool now = accepted(*p);
        if (p->shown && now) {
            if (sortMoves) {
                repositionShown(p.get(), p->oldRow);
            }
        } else if (p->shown) {
            removeShown(p.get(), p->oldRow);
        } else if (now) {
            insertShown(p.get());
        }
        if (sortMoves || regroups) {
            keepInAll(leaf, p.get());
        }
        item->placements.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        std::unique_ptr<Placement>& p = leaving[i];
        Group* from = p->parent;
        if (static_cast<int>(i) < arriving.size()) {
            bool made = false;
            Group* to = leafFor(arriving.at(static_cast<int>(i)), &made);
            addTotal(to, 1);
            const bool was = p->shown;
            const bool now = [&] {
                Group* old = p->parent;
                p->parent = to;
                const bool answer = accepted(*p);
                p->parent = old;
                return answer;
            }();
            if (was && now) {
                moveShown(p.get(), to);
            } else {
                if (was) {
                    removeShown(p.get(), p->oldRow);
                }
                p->parent = to;
                if (now) {
                    insertShown(p.get());
                }
            }
            keepInAll(to, p.get());
            addTotal(from, -1);
            dropEmptyGroups(from);
            item->placements.push_back(std::move(p));
        } else {
            if (p->shown) {
                removeShown(p.get(), p->oldRow);
            }
            addTotal(from, -1);
            dropEmptyGroups(from);
            if (quiet_) {
                graveyard_.push_back(std::move(p));
            }
        }
    }
    for (int i = static_cast<int>(leaving.size()); i < arriving.size(); ++i) {
        bool made = false;
        placeUnder(item, leafFor(arriving.at(i), &made));
    }
    announceChangedCells(*item, columns);
    if (processGroups_) {
        reattachCopies(item, std::move(copies), columns);
    }
}

void ListEngine::announceChangedCells(Item& item, quint64 columns) {
    if (columns == 0) {
        return;
    }
    if (quiet_) {
        // Told once the change of layout has placed every row.
        untoldCells_.emplace_back(&item, columns);
        return;
    }
    const int count = titles_.size();
    for (const auto& p : item.placements) {
        if (!p->shown || !p->parent->seen) {
            continue;
        }
        const int row = findShown(p.get());
        if (row < 0) {
            continue;
        }
        // One range per run of changed columns.
        int first = -1;
        for (int column = 0; column <= count; ++column) {
            const bool changed =
                column < count && (columns & context::StoreChange::columnBit(column)) != 0;
            if (changed && first < 0) {
                first = column;
            } else if (!changed && first >= 0) {
                emit dataChanged(indexOfPlacement(p.get(), row, first),
                                 indexOfPlacement(p.get(), row, column - 1), kDisplayAndEdit);
                first = -1;
            }
        }
    }
}

void ListEngine::announceCounts() {
    // A level row whose count came back to what it showed (rows that went
    // as others came) shows the same text. The others are announced whole,
    // as one row: a tree view told of one cell finds where it stands by
    // measuring every shown row above it (each row's cells laid out again
    // after every change of layout), told of more it repaints.
    const int last = titles_.size() - 1;
    for (Group* group : touched_) {
        if (group != &root_ && group->parent && group->row >= 0 && group->parent->seen &&
            group->count != group->countBefore) {
            auto* entry = const_cast<Entry*>(static_cast<const Entry*>(group));
            emit dataChanged(createIndex(group->row, 0, entry),
                             createIndex(group->row, last, entry), kDisplayAndEdit);
        }
    }
    touched_.clear();
    for (Group* group : dead_) {
        freeGroup(group);
    }
    dead_.clear();
}

void ListEngine::apply(const context::StoreChange& change) {
    if (!store_) {
        return;
    }
    if (items_.isEmpty() && change.added.size() > 64) {
        // A first fill: one build is cheaper than row after row.
        rebuild();
        return;
    }
    ++batch_;
    inBatch_ = true;
    // The removed rows are shown as the store held them until each is out
    // (views read them, and their neighbours, while they go).
    std::vector<Item*> removed;
    removed.reserve(static_cast<std::size_t>(change.removed.size()));
    for (const QVariant& id : change.removed) {
        if (Item* item = items_.value(RowId(id), nullptr)) {
            const type::VornItemData* last = store_->departed(id);
            item->row = last ? last : store_->row(id);
            removed.push_back(item);
        }
    }
    for (Item* item : removed) {
        removeItem(item);
    }
    for (const QVariant& id : change.added) {
        const type::VornItemData* row = store_->row(id);
        Item* item = items_.value(RowId(id), nullptr);
        if (item && !row) {
            removeItem(item);
        } else if (item) {
            changeItem(item, row, ~quint64(0));
        } else if (row) {
            addItem(id, row);
        }
    }
    for (const context::StoreChange::Changed& changed : change.changed) {
        const type::VornItemData* row = store_->row(changed.id);
        Item* item = items_.value(RowId(changed.id), nullptr);
        if (item && !row) {
            removeItem(item);
        } else if (item) {
            changeItem(item, row, changed.columns);
        } else if (row) {
            addItem(changed.id, row);
        }
    }
    inBatch_ = false;
    toldInBatch_ = 0;
    if (quiet_) {
        quiet_ = false;
        QModelIndexList held;
        held.swap(heldWhileQuiet_);
        endLayout(held);
        std::vector<std::pair<Item*, quint64>> cells;
        cells.swap(untoldCells_);
        for (const auto& cell : cells) {
            announceChangedCells(*cell.first, cell.second);
        }
        for (Item* item : doomed_) {
            delete item;
        }
        doomed_.clear();
        graveyard_.clear();
    }
    announceCounts();
}

bool ListEngine::tells(bool heard) {
    if (!heard || quiet_) {
        return false;
    }
    // Member rows below leading jobs are told one by one: the change of
    // layout maps the rows it holds by their own groups, which member rows
    // have none of.
    if (!inBatch_ || processGroups_ || ++toldInBatch_ <= kToldOneByOne) {
        return true;
    }
    // Views take each move, insertion and removal under a shown parent as
    // a change of its layout (they lay out every shown row again, and the
    // selection is saved and restored each time): the rest of a batch
    // that tells many is told as one change of layout, at its end.
    emit layoutAboutToBeChanged();
    heldWhileQuiet_ = persistentIndexList();
    quiet_ = true;
    return false;
}

// ---------------------------------------------------------------------------
// Whole passes

void ListEngine::listItem(Item* item) {
    item->index = static_cast<int>(list_.size());
    list_.push_back(item);
}

void ListEngine::unlistItem(Item* item) {
    const auto at = static_cast<std::size_t>(item->index);
    if (at < list_.size() && list_[at] == item) {
        list_[at] = list_.back();
        list_[at]->index = static_cast<int>(at);
        list_.pop_back();
    }
    item->index = -1;
}

void ListEngine::clearAll() {
    members_.clear();
    dropTexts();
    forgetPaths();
    for (Item* item : list_) {
        delete item;
    }
    std::vector<Item*>().swap(list_);
    items_.clear();
    clearGroups();
}

void ListEngine::clearGroups() {
    for (Group* group : root_.groups) {
        freeGroup(group);
    }
    for (Group* group : dead_) {
        freeGroup(group);
    }
    dead_.clear();
    touched_.clear();
    root_.groups.clear();
    root_.shownGroups.clear();
    root_.byKey.clear();
    root_.all.clear();
    root_.shownRows.clear();
    root_.count = 0;
    root_.total = 0;
}

void ListEngine::freeGroup(Group* group) {
    for (Group* below : group->groups) {
        freeGroup(below);
    }
    delete group;
}

void ListEngine::rebuild() {
    beginResetModel();
    // Member rows are made afresh below, after the rows' places.
    dropAllCopies();
    // The rows of the store built last are those held: every batch since
    // was applied to them. They keep their sort values and texts and are
    // placed afresh.
    const bool reuse = store_ && builtFrom_ == store_ && items_.size() == store_->size();
    if (reuse) {
        clearGroups();
    } else {
        clearAll();
    }
    builtFrom_ = store_;
    prepareFilter();
    allKept_ = true;
    sortRule_ = sortColumn_ >= 0 && sortRules_.hasRuleFor(sortColumn_);
    // Paths of keys no row has any longer are forgotten once they outweigh
    // the rows.
    if (paths_.size() > 2 * list_.size() + 1024) {
        forgetPaths();
    }
    // Each path's leaf is found once; a row whose path is known reads no
    // key (the batches since the last build kept them).
    std::vector<Group*> leafOfPath(paths_.size(), nullptr);
    const int depthCount = levels_.size();
    auto leafOf = [&](Item* item) -> Group* {
        if (item->path == kNoPath) {
            if (!singlePath(*item)) {
                return nullptr;
            }
            item->path = internPath(keys_.data(), depthCount);
            if (item->path == kNoPath) {
                return leafFor(keys_.data(), depthCount, nullptr);
            }
        }
        if (item->path >= leafOfPath.size()) {
            leafOfPath.resize(paths_.size(), nullptr);
        }
        Group*& leaf = leafOfPath[item->path];
        if (!leaf) {
            leaf = leafFor(paths_[item->path].constData(), depthCount, nullptr);
        }
        return leaf;
    };
    if (reuse) {
        const std::vector<Item*>& items = list_;
        const std::size_t size = items.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (i + 12 < size) {
                __builtin_prefetch(items[i + 12]);
            }
            if (i + 9 < size) {
                if (!items[i + 9]->placements.empty()) {
                    __builtin_prefetch(items[i + 9]->placements.front().get());
                }
                if (items[i + 9]->path == kNoPath) {
                    __builtin_prefetch(items[i + 9]->row);
                }
            }
            engine::prefetchRows(
                [&items](std::size_t j) {
                    return items[j]->path == kNoPath ? items[j]->row : nullptr;
                },
                i, size);
            Item* item = items[i];
            auto place = [item](Group* leaf, std::size_t at) {
                if (at == item->placements.size()) {
                    item->placements.push_back(std::make_unique<Placement>());
                    item->placements.back()->item = item;
                    item->placements.back()->slot = item->textSlot;
                    item->placements.back()->key = item->key;
                }
                Placement* p = item->placements[at].get();
                p->parent = leaf;
                p->shown = false;
                leaf->all.push_back(p);
            };
            if (Group* leaf = leafOf(item)) {
                place(leaf, 0);
                item->placements.resize(1);
            } else {
                const QVector<Path> paths = pathsOf(*item);
                for (int at = 0; at < paths.size(); ++at) {
                    place(leafFor(paths.at(at), nullptr), static_cast<std::size_t>(at));
                }
                item->placements.resize(static_cast<std::size_t>(paths.size()));
            }
        }
    } else if (store_) {
        items_.reserve(store_->size());
        list_.reserve(static_cast<std::size_t>(store_->size()));
        std::vector<std::pair<const QVariant*, const type::VornItemData*>> rows;
        rows.reserve(static_cast<std::size_t>(store_->size()));
        store_->forEachRow([&rows](const QVariant& id, const type::VornItemData& row) {
            rows.emplace_back(&id, &row);
        });
        // The items in the order the store's rows lie in memory (its hash's
        // order is none): the passes over all of them read the rows ahead.
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::size_t size = rows.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (i + 9 < size) {
                __builtin_prefetch(rows[i + 9].second);
                __builtin_prefetch(rows[i + 9].first);
            }
            engine::prefetchRows([&rows](std::size_t j) { return rows[j].second; }, i, size);
            const QVariant& id = *rows[i].first;
            const type::VornItemData& row = *rows[i].second;
            auto* item = new Item;
            item->id = id;
            item->idOrder = OrderedValue(item->id);
            item->row = &row;
            cacheSortValue(*item);
            items_.insert(RowId(id), item);
            listItem(item);
            auto place = [item](Group* leaf) {
                auto p = std::make_unique<Placement>();
                p->parent = leaf;
                p->item = item;
                p->slot = item->textSlot;
                p->key = item->key;
                leaf->all.push_back(p.get());
                item->placements.push_back(std::move(p));
            };
            if (Group* leaf = leafOf(item)) {
                place(leaf);
            } else {
                for (const Path& path : pathsOf(*item)) {
                    place(leafFor(path, nullptr));
                }
            }
        }
    }
    if (!textsUsable()) {
        dropTexts();
    } else if (!textsKept_) {
        keepAllTexts();
    }
    ++filterVersion_;
    // Every group's order, rows sorted, answers and counts.
    const bool ranked = rankAll();
    std::function<void(Group*)> order = [&](Group* group) {
        if (innermost(group)) {
            sortRows(group->all, ranked, false);
            group->total = static_cast<int>(group->all.size());
            return;
        }
        group->groups.reserve(static_cast<std::size_t>(group->byKey.size()));
        for (Group* below : qAsConst(group->byKey)) {
            group->groups.push_back(below);
        }
        reorderGroups(group);
        group->total = 0;
        for (Group* below : group->groups) {
            order(below);
            group->total += below->total;
        }
    };
    order(&root_);
    if (processGroups_) {
        buildAllCopies();
    }
    refilterAll();
    endResetModel();
}

void ListEngine::refilterAll() {
    // With the copy of the texts, every item is answered first in the
    // copy's order, reading its arrays one after the other, as if no level
    // row's text helped it; a row a level row's text may help (one of the
    // free-text terms matches the group's key) is asked again below. When
    // the copy decides every row alone (no cell outside it, no expression),
    // the answers touch nothing shared and are worked out by a few threads
    // at once, as are the innermost groups' shown rows.
    const bool reads = filtering();
    const bool bySlots = textsKept_ && reads;
    if (bySlots) {
        slotAnswers_.assign(slotItems_.size(), 0);
        auto answer = [this](std::size_t from, std::size_t to) {
            for (std::size_t slot = from; slot < to; ++slot) {
                // The item is read only when a cell is not in the copy.
                if (const Item* item = slotItems_[slot]) {
                    slotAnswers_[slot] =
                        itemAccepted(*item, static_cast<int>(slot), nullptr, 0) ? 1 : 0;
                }
            }
        };
        if (otherCells_ == 0 && evaluator_.decidesFromTexts(filterColumns_)) {
            engine::inParts(slotItems_.size(), slotItems_.size(), answer);
        } else {
            answer(0, slotItems_.size());
        }
    }
    // The innermost groups in order, each with the free-text terms its key
    // matches.
    std::vector<Group*> leaves;
    std::function<void(Group*)> collect = [&](Group* group) {
        if (innermost(group)) {
            leaves.push_back(group);
            return;
        }
        for (Group* below : group->groups) {
            collect(below);
        }
    };
    collect(&root_);
    std::vector<std::uint64_t> leafTerms(leaves.size(), 0);
    if (bySlots) {
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            Group* leaf = leaves[i];
            if (leaf != &root_) {
                if (leaf->termsFor != filterVersion_) {
                    leaf->terms = evaluator_.freeTermsMatchedBy(util::toString(leaf->key));
                    leaf->termsFor = filterVersion_;
                }
                leafTerms[i] = leaf->terms;
            }
        }
    }
    // Every placement's answer again; the shown rows follow from the
    // sorted placements. A group that would ask a row itself (`ask` false:
    // it may not) is left for this thread.
    std::vector<std::uint8_t> left(leaves.size(), 0);
    auto answerLeaf = [&](std::size_t at, bool ask) {
        Group* group = leaves[at];
        const std::uint64_t terms = leafTerms[at];
        if (!ask && (terms != 0 || (reads && !bySlots))) {
            left[at] = 1;
            return;
        }
        group->shownRows.clear();
        const std::vector<Placement*>& all = group->all;
        const std::size_t size = all.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (reads) {
                if (i + 16 < size) {
                    __builtin_prefetch(all[i + 16]);
                }
                if (!bySlots) {
                    if (i + 8 < size) {
                        __builtin_prefetch(all[i + 8]->item);
                    }
                    if (i + 9 < size) {
                        __builtin_prefetch(all[i + 9]->item->row);
                    }
                    engine::prefetchRows([&all](std::size_t j) { return all[j]->item->row; }, i,
                                         size);
                }
            }
            Placement* p = all[i];
            if (bySlots && p->slot >= 0) {
                p->shown = slotAnswers_[static_cast<std::size_t>(p->slot)] != 0 ||
                           (terms != 0 && accepted(*p));
            } else if (!reads) {
                p->shown = true;
            } else if (ask) {
                p->shown = accepted(*p);
            } else {
                // Not in the copy (which must not happen): asked by this
                // thread after the others.
                left[at] = 1;
                return;
            }
            if (p->shown) {
                p->rowHint = static_cast<int>(group->shownRows.size());
                group->shownRows.push_back(p);
            }
        }
        group->count = static_cast<int>(group->shownRows.size());
        if (!reads) {
            std::vector<Placement*>().swap(group->all);
        }
    };
    if (!allKept_) {
        // Without a filter every placement was shown, in order: those are
        // the lists to answer, once (a group left for this thread is
        // answered again from the same list).
        for (Group* leaf : leaves) {
            leaf->all.swap(leaf->shownRows);
        }
    }
    engine::inParts(leaves.size(), static_cast<std::size_t>(root_.total),
                    [&](std::size_t from, std::size_t to) {
                        for (std::size_t at = from; at < to; ++at) {
                            answerLeaf(at, false);
                        }
                    });
    for (std::size_t at = 0; at < leaves.size(); ++at) {
        if (left[at]) {
            answerLeaf(at, true);
        }
    }
    // The groups above, from their counts.
    std::function<int(Group*)> count = [&](Group* group) {
        if (innermost(group)) {
            return group->count;
        }
        int shown = 0;
        group->shownGroups.clear();
        for (Group* below : group->groups) {
            const int n = count(below);
            below->row = -1;
            if (n > 0) {
                below->row = static_cast<int>(group->shownGroups.size());
                group->shownGroups.push_back(below);
            }
            shown += n;
        }
        group->count = shown;
        return shown;
    };
    count(&root_);
    allKept_ = reads;
    if (processGroups_) {
        refilterCopies();
    }
}

void ListEngine::resortAll() {
    sortRule_ = sortColumn_ >= 0 && sortRules_.hasRuleFor(sortColumn_);
    const std::vector<Item*>& items = list_;
    const std::size_t size = items.size();
    // Reading a value waits on memory more than it computes: the rows are
    // read in parts at once (the store is not changed meanwhile, and each
    // part writes its own items).
    // What the ranking asks of every item is noted on the way.
    std::atomic<bool> wholeIds{true};
    std::atomic<bool> texts{true};
    engine::inParts(size, size, [&, this](std::size_t from, std::size_t to) {
        bool partIds = true;
        bool partTexts = true;
        for (std::size_t i = from; i < to; ++i) {
            if (i + 12 < to) {
                __builtin_prefetch(items[i + 12]);
            }
            if (i + 9 < to) {
                __builtin_prefetch(items[i + 9]->row);
            }
            engine::prefetchRows([&items](std::size_t j) { return items[j]->row; }, i,
                                 std::min(to, size));
            Item& item = *items[i];
            cacheSortValue(item, false);
            partIds = partIds && item.key.idOrders;
            partTexts = partTexts && item.sortValue.userType() == QMetaType::QString &&
                        orderedAsText(item.sortOrder);
        }
        if (!partIds) {
            wholeIds = false;
        }
        if (!partTexts) {
            texts = false;
        }
    });
    ItemsRead read;
    read.wholeIds = wholeIds;
    read.texts = texts;
    const bool ranked = rankAll(&read);
    std::function<void(Group*)> pass = [&](Group* group) {
        if (!innermost(group)) {
            for (Group* below : group->groups) {
                pass(below);
            }
            return;
        }
        if (!allKept_) {
            sortRows(group->shownRows, ranked, true);
            return;
        }
        sortRows(group->all, ranked, true);
        group->shownRows.clear();
        for (Placement* p : group->all) {
            if (p->shown) {
                p->rowHint = static_cast<int>(group->shownRows.size());
                group->shownRows.push_back(p);
            }
        }
    };
    pass(&root_);
    if (processGroups_) {
        resortCopies();
    }
}

bool ListEngine::rankAll(const ItemsRead* known) {
    // A column's rule that orders every pair (lengths of time, the natural
    // order of texts) places values as well as the plain order does.
    const bool ruled = sortRule_ && sortColumn_ >= 0;
    if ((ruled && !sortRules_.ordersEveryPair(sortColumn_)) || idRule_) {
        return false;
    }
    const std::vector<Item*>& items = list_;
    if (known && !known->wholeIds) {
        return false;
    }
    for (std::size_t i = 0; !known && i < items.size(); ++i) {
        if (items[i]->id.userType() != QMetaType::Int) {
            return false;
        }
    }
    // The places of the values as orderedLess orders them, then the id:
    // the order of before(). Equal texts (most of a column's cells: a
    // status, a user, a show's names) are ordered once.
    std::vector<int> places(items.size(), 0);
    if (sortColumn_ >= 0 && (ruled || !placeTexts(places, known))) {
        std::vector<int> distinct(items.size(), 0);
        std::vector<QVariant> values;
        QHash<QString, int> texts;
        texts.reserve(1024);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QVariant& value = items[i]->sortValue;
            if (value.userType() == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(value.constData());
                auto found = texts.find(text);
                if (found == texts.end()) {
                    found = texts.insert(text, static_cast<int>(values.size()));
                    values.push_back(value);
                }
                distinct[i] = found.value();
            } else {
                distinct[i] = static_cast<int>(values.size());
                values.push_back(value);
            }
        }
        const std::vector<int> placeOf = ruled ? placesByRule(values) : orderedPlaces(values);
        for (std::size_t i = 0; i < items.size(); ++i) {
            places[i] = placeOf[static_cast<std::size_t>(distinct[i])];
        }
    }
    engine::inParts(
        items.size(), items.size(), [&items, &places](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const auto id = static_cast<std::uint32_t>(items[i]->id.toInt()) ^ 0x80000000u;
                items[i]->rank = (static_cast<std::uint64_t>(places[i]) << 32) | id;
            }
        });
    return true;
}

std::vector<int> ListEngine::placesByRule(const std::vector<QVariant>& values) const {
    std::vector<OrderedValue> read;
    read.reserve(values.size());
    for (const QVariant& value : values) {
        read.emplace_back(value);
    }
    std::vector<int> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::vector<int> places(values.size(), 0);
    placeInOrder(
        order,
        [&](int a, int b) {
            const auto l = static_cast<std::size_t>(a);
            const auto r = static_cast<std::size_t>(b);
            return cellLess(sortColumn_, true, values[l], read[l], values[r], read[r]);
        },
        places);
    return places;
}

bool ListEngine::placeTexts(std::vector<int>& places, const ItemsRead* known) const {
    const std::vector<Item*>& items = list_;
    if (known && !known->texts) {
        return false;
    }
    for (std::size_t i = 0; !known && i < items.size(); ++i) {
        const Item* item = items[i];
        if (item->sortValue.userType() != QMetaType::QString || !orderedAsText(item->sortOrder)) {
            return false;
        }
    }
    // Each part of the list is copied into a block of its own, each text
    // followed by zeros to a whole chunk, and sorted by itself on a thread
    // of its own; then the parts are merged.
    const std::size_t count = items.size();
    std::vector<TextKey> keys(count);
    std::mutex partsLock;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::vector<std::vector<char16_t>> blocks;
    engine::inParts(count, count, [&](std::size_t from, std::size_t to) {
        std::vector<char16_t> block;
        block.reserve((to - from) * 32);
        // Where each text starts in the block, and its length.
        std::vector<std::pair<std::size_t, std::size_t>> spans(to - from);
        for (std::size_t i = from; i < to; ++i) {
            if (i + 8 < to) {
                __builtin_prefetch(items[i + 8]->sortValue.constData());
            }
            const auto* text = static_cast<const QString*>(items[i]->sortValue.constData());
            const auto length = static_cast<std::size_t>(text->size());
            const auto* units = reinterpret_cast<const char16_t*>(text->utf16());
            spans[i - from] = {block.size(), length};
            block.insert(block.end(), units, units + length);
            block.resize(block.size() + TextKey::chunksOf(length) * 4 - length, u'\0');
        }
        for (std::size_t i = from; i < to; ++i) {
            const auto& span = spans[i - from];
            keys[i] = TextKey(block.data() + span.first, span.second, static_cast<int>(i));
        }
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(from),
                  keys.begin() + static_cast<std::ptrdiff_t>(to), std::less<TextKey>());
        // The texts again in their order, each once: the merge and the
        // places then read the blocks from start to end.
        std::vector<char16_t> sorted;
        sorted.reserve(block.size());
        const char16_t* last = nullptr;
        for (std::size_t i = from; i < to; ++i) {
            const TextKey& key = keys[i];
            if (i == from || !keys[i - 1].sameText(key)) {
                last = sorted.data() + sorted.size();
                sorted.insert(sorted.end(), key.units(),
                              key.units() + TextKey::chunksOf(key.length()) * 4);
            }
            keys[i] = TextKey(last, key.length(), key.index());
        }
        block.swap(sorted);
        const std::lock_guard<std::mutex> hold(partsLock);
        parts.emplace_back(from, to);
        blocks.push_back(std::move(block));
    });
    engine::mergeParts(keys, std::move(parts), std::less<TextKey>());
    int place = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || !keys[i - 1].sameText(keys[i])) {
            ++place;
        }
        places[static_cast<std::size_t>(keys[i].index())] = place;
    }
    return true;
}

void ListEngine::sortRows(std::vector<Placement*>& rows, bool ranked, bool giveKeys) const {
    // The placements take their items' keys here, as they are read.
    if (!ranked) {
        for (std::size_t i = 0; giveKeys && i < rows.size(); ++i) {
            rows[i]->key = rows[i]->item->key;
        }
        std::sort(rows.begin(), rows.end(), [this](const Placement* a, const Placement* b) {
            return before(*a->item, *b->item);
        });
        return;
    }
    // Numbers side by side sort faster than rows far apart.
    std::vector<std::pair<std::uint64_t, Placement*>> keyed;
    keyed.reserve(rows.size());
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    for (Placement* p : rows) {
        if (giveKeys) {
            p->key = p->item->key;
        }
        keyed.emplace_back(descending ? ~p->item->rank : p->item->rank, p);
    }
    engine::sortInParts(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        rows[i] = keyed[i].second;
    }
}

void ListEngine::relayout(const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    change();
    endLayout(before);
}

void ListEngine::endLayout(const QModelIndexList& before) {
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const Entry* entry = entryOf(index);
        QModelIndex now;
        if (entry && entry->level) {
            // (A group that went in a batch has no parent; it is freed after.)
            const auto* group = static_cast<const Group*>(entry);
            if (group->row >= 0 && group->parent) {
                markSeen(group->parent);
                now = createIndex(group->row, index.column(), const_cast<Entry*>(entry));
            }
        } else if (entry && static_cast<const Placement*>(entry)->leader) {
            const auto* p = static_cast<const Placement*>(entry);
            if (p->shown && p->leader->shown) {
                const int row = findIn(p->leader->copies->shown, p);
                if (row >= 0) {
                    now = indexOfPlacement(p, row, index.column());
                }
            }
        } else if (entry) {
            const auto* p = static_cast<const Placement*>(entry);
            if (p->shown) {
                const int row = findShown(p);
                if (row >= 0) {
                    markSeen(p->parent);
                    now = indexOfPlacement(p, row, index.column());
                }
            }
        }
        after.append(now);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ListEngine::sort(int column, Qt::SortOrder order) {
    if (column >= titles_.size()) {
        return;
    }
    if (column == sortColumn_ && order == sortOrder_) {
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    relayout([this] { resortAll(); });
}

}  // namespace model
