#include "model/VnJobList.h"

void VnJobList::decode() {
    // The list's own reading: only job records, each charged to the decode
    // budget; fields of another kind are skipped.
    VnList<VnJob>::decode();
}
