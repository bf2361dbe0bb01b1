// Helpers the list engine's files share: the value of no cell, the order
// of level keys, and for its whole passes rows read ahead of their turn and
// work shared out to a few threads and merged again.
#pragma once

#include <QMap>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "type/VornItemData.h"

namespace model {
// Named: the models' helpers share names and may be compiled in one batch.
namespace engine {

inline const QVariant kNoValue;

inline bool variantLess(const QVariant& a, const QVariant& b) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return a < b;
    QT_WARNING_POP
}

// The roles a changed row of a coloured list is told with: its colour is
// made of its whole record.
inline const QVector<int>& rowColourRoles() {
    static const QVector<int> roles{Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole,
                                    Qt::ForegroundRole};
    return roles;
}

// The keys a level's key names: one per distinct text of a list of texts.
inline QVector<QVariant> keysOf(const QVariant& key) {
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
inline const QMapDataBase* mapData(const QMap<int, QVariant>& values) {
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
inline QThreadPool& partsPool() {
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
// Work (rows) below which a pass runs as one part.
constexpr std::size_t kWorthParts = 16384;

template <typename Part>
void inParts(std::size_t count, std::size_t weight, Part part) {
    constexpr std::size_t kWorth = kWorthParts;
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
}  // namespace model
