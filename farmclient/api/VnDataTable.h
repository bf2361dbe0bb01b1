#pragma once

#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

// A labelled table of texts, as the supervisor sends its queue summaries.
// Cells are kept by the key row + ":" + column; labels are stored as key and
// value alike. A label containing ":" is not escaped, so two label pairs that
// join to the same key share one cell.
class VnDataTable : public VnPack {
public:
    enum { kType = 38 };

    VnDataTable() = default;
    // The sizes are a hint older callers pass; the table starts empty.
    VnDataTable(int rows, int columns);
    VnDataTable(const VnDataTable& other);
    VnDataTable& operator=(const VnDataTable& other);
    ~VnDataTable() override;

    void copy(const VnDataTable& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("data_table"); }

    const VnString& title() const { return title_; }
    void title(const VnString& text) { title_ = text; }

    // The cell's text, or an empty text (and no new label) when unset.
    const VnString& data(const VnString& row, const VnString& column) const;
    void data(const VnString& row, const VnString& column, const VnString& text);
    // Adds n to the cell's integer value (an unset cell counts as 0).
    void add(const VnString& row, const VnString& column, int n);

    // Append copies of the labels in slot order, not insertion order.
    void rowlabels(VnStringList& out) const;
    void collabels(VnStringList& out) const;

private:
    static void appendKeys(const VnStringHash& hash, VnStringList& out);

    VnStringHash rowLabels_;
    VnStringHash colLabels_;
    VnStringHash data_;
    VnString empty_;
    VnString title_;
};

VN_NAMED_LIST(VnDataTableList, VnDataTable, 39, "data_table_list");
