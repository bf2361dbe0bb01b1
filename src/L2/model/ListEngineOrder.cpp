// The list engine's order: the values its rows sort by, the keys kept
// beside each row's placement and where a row stands among its group's.
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"

namespace model {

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

namespace {

// Asks for the memory of the placement that a search reads (its key and
// whether it is a member row, past its first 32 bytes), without waiting.
inline void prefetchPlacement(const void* placement) {
    const char* at = static_cast<const char*>(placement);
    __builtin_prefetch(at + 32);
    __builtin_prefetch(at + 63);
}

}  // namespace

int ListEngine::insertionPoint(const std::vector<Placement*>& rows, const Item& item) const {
    return insertionPoint(rows, item, 0, rows.size());
}

int ListEngine::insertionPoint(const std::vector<Placement*>& rows, const Item& item,
                               std::size_t first, std::size_t end) const {
    // A binary search whose every step reads a placement somewhere on the
    // heap, one after the other: each step asks for the two placements the
    // next step may read while this one's is compared, so that the search
    // waits on memory about once instead of at every step (the batches'
    // largest share was these waits).
    Placement* const* const base = rows.data();
    std::size_t count = end - first;
    while (count > 0) {
        const std::size_t half = count / 2;
        const std::size_t right = count - half - 1;
        if (half > 0) {
            prefetchPlacement(base[first + half / 2]);
        }
        if (right > 0) {
            prefetchPlacement(base[first + half + 1 + right / 2]);
        }
        if (placedBefore(*base[first + half], item)) {
            first += half + 1;
            count = right;
        } else {
            count = half;
        }
    }
    return static_cast<int>(first);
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
    // A few rows before it came or went since: it stands near the hint,
    // which comparing addresses finds without reading any placement (a
    // search reads one at each step, each somewhere else on the heap).
    if (p->rowHint >= 0) {
        constexpr std::size_t kNear = 4;
        const std::size_t from = hint > kNear ? hint - kNear : 0;
        const std::size_t to = std::min(rows.size(), hint + kNear + 1);
        for (std::size_t at = from; at < to; ++at) {
            if (rows[at] == p) {
                p->rowHint = static_cast<int>(at);
                return p->rowHint;
            }
        }
    }
    p->rowHint = findIn(rows, p);
    return p->rowHint;
}

}  // namespace model
