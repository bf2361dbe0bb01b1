/*
 * Keeps a table of texts in three hashes, one for the cells and one each for the row and column
 * labels. Writing goes through data(), which registers missing labels along with a new cell; add()
 * reads and writes through the same functions. Lookups of unset cells change nothing.
 */
#include "api/VnDataTable.h"

#include "core/VnFieldTable.h"

namespace {

// Row "a" and column "b" give the key "a:b"; reading and writing must build it alike.
VnString cellKey(const VnString& row, const VnString& column) {
    VnString key(row);
    key += ':';
    key += column;
    return key;
}

}  // namespace

VnDataTable::VnDataTable(int /*rows*/, int /*columns*/) {}

VnDataTable::VnDataTable(const VnDataTable& other) : VnPack(other) {
    copy(other);
}

VnDataTable& VnDataTable::operator=(const VnDataTable& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnDataTable::~VnDataTable() = default;

void VnDataTable::copy(const VnDataTable& other) {
    copyFields(other);
}

const VnFieldTable& VnDataTable::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnDataTable, 1, colLabels_, "col_labels"),
                                     VN_FIELD(VnDataTable, 3, rowLabels_, "row_labels"),
                                     VN_FIELD(VnDataTable, 4, data_, "data"),
                                     VN_FIELD(VnDataTable, 7, title_, "title"),
                                 });
    return table;
}

const VnString& VnDataTable::data(const VnString& row, const VnString& column) const {
    const VnString* cell = data_.get(cellKey(row, column));
    // Refers to a member and not a temporary, so the returned reference outlives the call.
    return cell != nullptr ? *cell : empty_;
}

void VnDataTable::data(const VnString& row, const VnString& column, const VnString& text) {
    const VnString key = cellKey(row, column);
    VnString* cell = data_.get(key);
    // An existing cell only gets new text; labels are added with new cells alone.
    if (cell != nullptr) {
        *cell = text;
        return;
    }
    if (colLabels_.get(column) == nullptr) {
        colLabels_.set(new VnString(column), column);
    }
    if (rowLabels_.get(row) == nullptr) {
        rowLabels_.set(new VnString(row), row);
    }
    data_.set(new VnString(text), key);
}

void VnDataTable::add(const VnString& row, const VnString& column, int n) {
    // Summed in 64 bits and kept in range: a peer's cell text can be any number.
    long long sum = static_cast<long long>(n) + data(row, column).integervalue();
    // A cell of 2147483640 plus 10 gives 2147483650 and is stored as 2147483647.
    if (sum > 0x7fffffffLL) {
        sum = 0x7fffffffLL;
    } else if (sum < -0x80000000LL) {
        sum = -0x80000000LL;
    }
    data(row, column, VnString(static_cast<int>(sum)));
}

void VnDataTable::appendKeys(const VnStringHash& hash, VnStringList& out) {
    const int n = hash.slotCount();
    for (int s = 0; s < n; ++s) {
        // Slots can be empty, and those have no key. The pushed copies belong to out.
        const VnString* key = hash.keyAt(s);
        if (key != nullptr) {
            out.push(new VnString(*key));
        }
    }
}

void VnDataTable::rowlabels(VnStringList& out) const {
    appendKeys(rowLabels_, out);
}

void VnDataTable::collabels(VnStringList& out) const {
    appendKeys(colLabels_, out);
}
