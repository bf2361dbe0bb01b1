// The list engine's sort: every row ordered again by a column, the
// column's values ranked in parts at once, and the views' layout kept.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"

namespace model {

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

void ListEngine::reverseAll() {
    // Rows of equal values are ordered by their ids, so no two rows are
    // equal and the other direction is this order backwards: the rows'
    // values need not be read again, nor ranked (most header clicks turn
    // the column the list is sorted by).
    std::function<void(Group*)> pass = [&](Group* group) {
        if (!innermost(group)) {
            for (Group* below : group->groups) {
                pass(below);
            }
            return;
        }
        if (allKept_) {
            std::reverse(group->all.begin(), group->all.end());
        }
        std::vector<Placement*>& shown = group->shownRows;
        std::reverse(shown.begin(), shown.end());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            shown[i]->rowHint = static_cast<int>(i);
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
    // So does the number at a position among the texts' digit groups
    // (Progress "45%", a worker's Slots "3/16") where every value has it,
    // or where those without it ("--") stand apart from the numbers in the
    // plain order: each distinct value's number is read once, where
    // comparing the rows pair by pair read two texts' numbers at every
    // comparison, a header click on Progress at 100,000 jobs several times
    // a sort by Name.
    const bool ruled = sortRule_ && sortColumn_ >= 0;
    const bool atPosition = ruled && sortRules_.readsNumberAtPosition(sortColumn_);
    if ((ruled && !atPosition && !sortRules_.ordersEveryPair(sortColumn_)) || idRule_) {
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
    if (sortColumn_ >= 0 && (ruled || (!placeTexts(places, known) && !placeWholeNumbers(places)))) {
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
        std::vector<int> placeOf;
        if (atPosition) {
            if (!placesByPosition(values, &placeOf)) {
                return false;
            }
        } else {
            placeOf = ruled ? placesByRule(values) : orderedPlaces(values);
        }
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

bool ListEngine::placesByPosition(const std::vector<QVariant>& values,
                                  std::vector<int>* places) const {
    // Where both values of a pair have the number it decides, else the
    // plain order (a date-time is compared as a time with another one, by
    // its text's number with a text).
    std::vector<qlonglong> numbers(values.size(), 0);
    std::vector<char> has(values.size(), 0);
    std::size_t read = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].userType() == QMetaType::QDateTime) {
            return false;
        }
        if (sortRules_.numberAtPosition(sortColumn_, values[i], &numbers[i])) {
            has[i] = 1;
            ++read;
        }
    }
    if (read == 0) {
        *places = orderedPlaces(values);
        return true;
    }
    std::vector<int> order;
    order.reserve(read);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (has[i] != 0) {
            order.push_back(static_cast<int>(i));
        }
    }
    places->assign(values.size(), 0);
    placeInOrder(
        order,
        [&numbers](int a, int b) {
            return numbers[static_cast<std::size_t>(a)] < numbers[static_cast<std::size_t>(b)];
        },
        *places);
    return read == values.size() || placeAmongNumbers(values, has, order, places);
}

bool ListEngine::placeAmongNumbers(const std::vector<QVariant>& values,
                                   const std::vector<char>& has, const std::vector<int>& byNumber,
                                   std::vector<int>* places) const {
    // Some values have the number and some not (Progress "45%" beside
    // "--" or a word). Two numbers go by their numbers, any other pair by
    // the plain order. That is one order where each value without the
    // number comes, in the plain order, after a whole run of the least
    // numbers (all of a number or none) and before the rest: it stands in
    // that gap, the values of each gap in the plain order. Where some value
    // does not (a number that reads whole, "7", stands before every text in
    // the plain order and after "5%" by its number, while "--" stands
    // before "5%" and after "7"), the pairs name no one order and the rows
    // are left to the comparison of each pair, as before.
    // `places` holds the numbers' places among themselves.
    const std::vector<int> plain = orderedPlaces(values);
    std::vector<int> byPlain(values.size());
    for (std::size_t i = 0; i < byPlain.size(); ++i) {
        byPlain[i] = static_cast<int>(i);
    }
    std::sort(byPlain.begin(), byPlain.end(), [&plain](int a, int b) {
        const int l = plain[static_cast<std::size_t>(a)];
        const int r = plain[static_cast<std::size_t>(b)];
        return l != r ? l < r : a < b;
    });
    // How many numbers stand at or below each number's own place.
    std::vector<int> upTo(values.size(), 0);
    for (std::size_t i = 0; i < byNumber.size();) {
        std::size_t end = i + 1;
        const auto at = [&](std::size_t k) {
            return (*places)[static_cast<std::size_t>(byNumber[k])];
        };
        while (end < byNumber.size() && at(end) == at(i)) {
            ++end;
        }
        for (std::size_t k = i; k < end; ++k) {
            upTo[static_cast<std::size_t>(byNumber[k])] = static_cast<int>(end);
        }
        i = end;
    }
    // The gap of each value without the number: the count of numbers
    // before it in the plain order, which must be those up to a place.
    std::vector<int> gap(values.size(), -1);
    int before = 0;
    int reach = 0;
    for (std::size_t i = 0; i < byPlain.size();) {
        std::size_t end = i + 1;
        while (end < byPlain.size() && plain[static_cast<std::size_t>(byPlain[end])] ==
                                           plain[static_cast<std::size_t>(byPlain[i])]) {
            ++end;
        }
        bool numbered = false;
        bool other = false;
        for (std::size_t k = i; k < end; ++k) {
            (has[static_cast<std::size_t>(byPlain[k])] != 0 ? numbered : other) = true;
        }
        if (numbered && other) {
            return false;
        }
        for (std::size_t k = i; k < end; ++k) {
            const auto v = static_cast<std::size_t>(byPlain[k]);
            if (numbered) {
                ++before;
                reach = std::max(reach, upTo[v]);
            } else if (reach != before) {
                return false;
            } else {
                gap[v] = before;
            }
        }
        i = end;
    }
    // Each gap's values, then the next place's numbers, and on.
    std::vector<int> out(values.size(), 0);
    int place = -1;
    std::size_t text = 0;
    const auto nextText = [&] {
        while (text < byPlain.size() && has[static_cast<std::size_t>(byPlain[text])] != 0) {
            ++text;
        }
    };
    nextText();
    for (std::size_t n = 0;;) {
        int last = -1;
        while (text < byPlain.size() &&
               gap[static_cast<std::size_t>(byPlain[text])] == static_cast<int>(n)) {
            const auto v = static_cast<std::size_t>(byPlain[text]);
            if (last < 0 || plain[v] != last) {
                ++place;
                last = plain[v];
            }
            out[v] = place;
            ++text;
            nextText();
        }
        if (n == byNumber.size()) {
            break;
        }
        ++place;
        const auto end = static_cast<std::size_t>(upTo[static_cast<std::size_t>(byNumber[n])]);
        for (; n < end; ++n) {
            out[static_cast<std::size_t>(byNumber[n])] = place;
        }
    }
    places->swap(out);
    return true;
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

bool ListEngine::placeWholeNumbers(std::vector<int>& places) const {
    // A column of ints (priorities, counts) is placed by sorting the
    // numbers with their rows' indexes beside them, not QVariants pair by
    // pair.
    const std::vector<Item*>& items = list_;
    const std::size_t count = items.size();
    if (count > 0xffffffffu) {
        return false;
    }
    std::vector<std::uint64_t> keyed(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 8 < count) {
            __builtin_prefetch(items[i + 8]);
        }
        const QVariant& value = items[i]->sortValue;
        if (value.userType() != QMetaType::Int) {
            return false;
        }
        const auto number = static_cast<std::uint32_t>(*static_cast<const int*>(value.constData()));
        keyed[i] = (static_cast<std::uint64_t>(number ^ 0x80000000u) << 32) | i;
    }
    engine::sortInParts(keyed, std::less<std::uint64_t>());
    int place = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || (keyed[i - 1] >> 32) != (keyed[i] >> 32)) {
            ++place;
        }
        places[static_cast<std::size_t>(keyed[i] & 0xffffffffu)] = place;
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
    const std::size_t size = rows.size();
    for (std::size_t i = 0; i < size; ++i) {
        // Each row's item lies elsewhere: asked for ahead of its turn.
        if (i + 8 < size) {
            __builtin_prefetch(rows[i + 8]);
        }
        if (i + 4 < size) {
            __builtin_prefetch(rows[i + 4]->item);
        }
        Placement* p = rows[i];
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
    const bool turned = column >= 0 && column == sortColumn_;
    sortColumn_ = column;
    sortOrder_ = order;
    relayout([this, turned] {
        if (turned) {
            reverseAll();
        } else {
            resortAll();
        }
    });
}

}  // namespace model
