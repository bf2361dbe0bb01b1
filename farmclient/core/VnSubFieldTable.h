#pragma once

// The field table of a record subclass that adds fields after its parent's
// (a bump command is a command with a direction and a distance): the
// parent's rows in the parent's order, then the subclass's own, so the
// subclass is read by the table loop and written, copied and looked up like
// any table record:
//
//     const VnFieldTable& VnBumpCommand::fields() {
//         static const VnFieldTable& table = *new VnFieldTable(
//             vnSubFieldTable(kType, VnCommand::fields(),
//             VN_FIELD(VnBumpCommand, 10, diff_, "diff"),
//             VN_FIELD(VnBumpCommand, 11, direction_, "direction")));
//         return table;
//     }
//
// The parent's rows name the parent's members (they read a subclass object
// as the parent it is), so the parent's list stays in the parent alone. The
// subclass's table is the one its fieldTable() gives; the parent's four forms
// walk whatever fieldTable() gives, so the subclass need not restate them.
// The parent's copy(const Parent&) must then walk its own table
// (vnCopyRows(Parent::fields(), ...)), not fieldTable(): the object it copies
// from may be a plain parent.
//
// A parent may have at most kVnSubFieldTableParentRows rows; a longer one is
// cut there, which the table test of the subclass reports.

#include <cstddef>
#include <utility>

#include "core/VnFieldTable.h"

constexpr std::size_t kVnSubFieldTableParentRows = 32;

namespace vn_field {

// A parent's row as a new table takes it: its place and its link to the
// next row of the same id are the new table's to set.
inline VnFieldDesc freshRow(const VnFieldTable& parent, std::size_t i) {
    VnFieldDesc f = parent.field(static_cast<int>(i));
    f.index = -1;
    f.sameId = -1;
    return f;
}

template <std::size_t... I, typename... Own>
VnFieldTable subTable(int recordType, const VnFieldTable& parent, std::index_sequence<I...>,
                      const Own&... own) {
    return VnFieldTable(
        recordType, {freshRow(parent, I)..., own...},
        parent.skipsForeignObjects() ? VnFieldTable::kSkipForeignObjects : VnFieldTable::kPlain);
}

// The row count is known only when the parent's table is made, and a braced
// list has a fixed length: pick the instantiation of the parent's length.
template <std::size_t N, typename... Own>
VnFieldTable subTableOf(int recordType, const VnFieldTable& parent, const Own&... own) {
    if constexpr (N < kVnSubFieldTableParentRows) {
        if (static_cast<std::size_t>(parent.size()) > N) {
            return subTableOf<N + 1>(recordType, parent, own...);
        }
    }
    return subTable(recordType, parent, std::make_index_sequence<N>{}, own...);
}

}  // namespace vn_field

// Copies the rows of table t from from into to, as copyFields() does for
// the table of to's own class: a parent's copy(const Parent&) uses it with
// Parent::fields().
inline void vnCopyRows(const VnFieldTable& t, VnPack& to, const VnPack& from) {
    if (&to == &from) {
        return;
    }
    for (int i = 0; i < t.size(); ++i) {
        t.field(i).copy(to, from);
    }
}

// The table of recordType: parent's rows, then own (VN_FIELD rows of the
// subclass).
template <typename... Own>
VnFieldTable vnSubFieldTable(int recordType, const VnFieldTable& parent, const Own&... own) {
    return vn_field::subTableOf<0>(recordType, parent, own...);
}
