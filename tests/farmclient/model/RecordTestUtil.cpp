/*
 * Reduces a packed stream to its field ids, so tests can compare order alone.
 */
#include "RecordTestUtil.h"

namespace rectest {

std::vector<int> fieldIds(const ByteVec& b) {
    std::vector<int> ids;
    for (const vntest::WireField& f : vntest::wireFields(b.data(), b.size())) {
        ids.push_back(f.id);
    }
    return ids;
}

}  // namespace rectest
