#include "api/VnDataTable.h"

namespace {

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
    if (this == &other) {
        return;
    }
    rowLabels_.copy(other.rowLabels_);
    colLabels_.copy(other.colLabels_);
    data_.copy(other.data_);
    title_ = other.title_;
}

void VnDataTable::encode() {
    store(1, colLabels_);
    store(3, rowLabels_);
    store(4, data_);
    store(7, title_);
}

void VnDataTable::decode() {
    restore(1, colLabels_);
    restore(3, rowLabels_);
    restore(4, data_);
    restore(7, title_);
}

void VnDataTable::encodeXML() {
    storeXML("col_labels", colLabels_);
    storeXML("row_labels", rowLabels_);
    storeXML("data", data_);
    storeXML("title", title_);
}

void VnDataTable::decodeXML() {
    restoreXML("col_labels", colLabels_);
    restoreXML("row_labels", rowLabels_);
    restoreXML("data", data_);
    restoreXML("title", title_);
}

const VnString& VnDataTable::data(const VnString& row, const VnString& column) const {
    const VnString* cell = data_.get(cellKey(row, column));
    return cell != nullptr ? *cell : empty_;
}

void VnDataTable::data(const VnString& row, const VnString& column, const VnString& text) {
    const VnString key = cellKey(row, column);
    VnString* cell = data_.get(key);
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
