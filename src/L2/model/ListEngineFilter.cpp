// The list engine's filter: the text, status buttons and forced column a
// row must pass, and the copy of the searched texts that answers them.
#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "model/SearchedText.h"
#include "model/ValueText.h"

namespace model {

// ---------------------------------------------------------------------------
// The filter

bool ListEngine::filtering() const {
    // A status column counts only along with a non-empty list of statuses, and column -1 turns
    // either column condition off.
    return !pattern_.isEmpty() || (statusColumn_ != -1 && !statuses_.isEmpty()) ||
           forcedColumn_ != -1;
}

void ListEngine::prepareFilter() {
    // itemAccepted() asks the evaluator for answers on the prepared pattern, so this has to run
    // after pattern_ changes and before rows are filtered.
    evaluator_.prepare(pattern_, columnNames_);
}

bool ListEngine::textsUsable() const {
    // The copy is used together with a 64 bit mask of the terms a group's text matches. A pattern
    // whose terms do not fit is answered from the rows' values.
    return !pattern_.isEmpty() && evaluator_.termsFitMask();
}

// changeItem() tests a change's columns against these bits, and copies a row's texts again only
// when they share one.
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
        // releaseTexts() puts the slot last in the free list and leaves it in the item, so taking
        // the last one off again gives the item the slot it had, with its old bytes counted as
        // waste.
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
                // Kind 1 is lowered ASCII text and kind 2 an integer's digits. Kind 0 is left for
                // what the copy cannot answer, such as other types, and is looked up in the row
                // itself.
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
        // With 10000 bytes held, 5001 wasted ones bring this on and 5000 do not. Every cell's
        // offset changes here, so no pointer into texts_ may be held across keepTexts().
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
    // From here on addItem(), changeItem() and removeItem() keep the copy in step with the rows.
    textsKept_ = true;
}

void ListEngine::releaseTexts(Item& item) {
    if (item.textSlot < 0) {
        return;
    }
    // Slots are found by the number of searched columns, so filterColumns_ must keep its length
    // for as long as slots are held.
    const std::size_t columns = static_cast<std::size_t>(filterColumns_.size());
    TextCell* cells = textCells_.data() + static_cast<std::size_t>(item.textSlot) * columns;
    for (std::size_t i = 0; i < columns; ++i) {
        // The bytes stay in texts_ and are only counted; keepTexts() closes the gaps later.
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
    // Swapped with empty vectors rather than cleared, which would keep their memory.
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
    // The answer depends on the group the placement stands in, so an item under two groups may be
    // shown in one and not the other. changeItem() relies on this when it sets a new parent for
    // the length of one call.
    const Group* above = p.parent;
    std::uint64_t terms = 0;
    if (textsKept_ && p.item->textSlot >= 0 && above != &root_) {
        // A group's matched terms are worked out once per filter text and then shared by the rows
        // under it.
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
    // Statuses and the forced value are asked first, as they need no text matching.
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
            // The position must follow the order of filterColumns_, as keepTexts() writes it: with
            // columns 2 and 5 searched, column 5 has position 1, and in slot 3 its cell is 3 * 2 +
            // 1 = 7.
            const int position = column >= 0 && column < static_cast<int>(filterPositions_.size())
                                     ? filterPositions_[static_cast<std::size_t>(column)]
                                     : -1;
            const TextCell* text = position < 0 ? nullptr : cells + position;
            // Undecided is not a refusal: the evaluator also gets `cell`, which reads the row's
            // own value.
            if (!text || text->kind == 0) {
                *decided = false;
                return false;
            }
            // A pattern that no integer can match is refused without looking at the digits.
            if (text->kind == 2 && !pattern.canMatchInteger()) {
                *decided = true;
                return false;
            }
            return pattern.matchesAsciiLower(texts_.data() + text->offset,
                                             static_cast<int>(text->size), decided);
        };
        return evaluator_.acceptsPreparedWith(filterColumns_, cell, fast, aboveTerms);
    }
    // Handed over as a function, so the group's text is made only if the evaluator asks for it.
    // Rows right under the root have no such text.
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
    // Prepared before the relayout, because textsUsable() asks about the terms of the new pattern.
    // The new version makes the terms kept in each group stale.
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
    // An empty list lifts the condition whatever column is given. The filter version stays, since
    // the groups' terms depend on the pattern alone.
    statusColumn_ = statuses.isEmpty() ? -1 : column;
    relayout([this] { refilterAll(); });
}

void ListEngine::forceExcludeNotMatchedOnColumn(int column, const QVariant& value) {
    // Column -1 lifts the condition, and the value is then not looked at.
    forcedColumn_ = column;
    forcedValue_ = value;
    relayout([this] { refilterAll(); });
}

}  // namespace model
