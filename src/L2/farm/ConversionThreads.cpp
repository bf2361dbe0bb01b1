#include "farm/ConversionThreads.h"

#include <algorithm>

#include "util/UsableCores.h"

namespace farm {

namespace {
constexpr int kMostParts = 4;

int usableParts() {
    static const int parts = std::max(1, std::min(kMostParts, util::usableCores()));
    return parts;
}
}  // namespace

QThreadPool& conversionPool() {
    static QThreadPool* pool = [] {
        // Never deleted: a fetch may still be converting on a pool thread
        // while the program's statics go at exit.
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(1, usableParts() - 1));
        p->setExpiryTimeout(60000);
        return p;
    }();
    return *pool;
}

std::size_t conversionParts(std::size_t records) {
    const std::size_t worth = records / kConversionPartRecords + 1;
    return std::min<std::size_t>(static_cast<std::size_t>(usableParts()), worth);
}

}  // namespace farm
