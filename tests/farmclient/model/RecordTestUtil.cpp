#include "RecordTestUtil.h"

namespace rectest {

namespace {
long be32(const ByteVec& b, size_t at) {
    return static_cast<long>((static_cast<unsigned long>(b[at]) << 24) | (b[at + 1] << 16) |
                             (b[at + 2] << 8) | b[at + 3]);
}
}  // namespace

std::vector<int> fieldIds(const ByteVec& b) {
    std::vector<int> ids;
    size_t at = 4;
    while (at + 4 <= b.size()) {
        const int id = (b[at] << 8) | b[at + 1];
        const int type = (b[at + 2] << 8) | b[at + 3];
        at += 4;
        ids.push_back(id);
        switch (type) {
            case 1:
            case 5:
                at += 4;
                break;
            case 2:
            case 6:
                at += 1;
                break;
            case 7:
                at += 8;
                break;
            case 3:
                at += 4 + static_cast<size_t>(be32(b, at));
                break;
            case 4:
                at += 8 + static_cast<size_t>(be32(b, at + 4));
                break;
            default:
                return ids;
        }
    }
    return ids;
}

}  // namespace rectest
