#pragma once

// The threads that make the GUI's records and rows of a large farm reply
// beside the thread that fetched it. A list of 100,000 jobs took its fetch
// thread longer to turn into rows than to inflate and decode; in parts at
// once the rows are there in a fraction of that, so the reload shows
// sooner. The pool is their own: the list engine's passes on the GUI thread
// keep theirs, and a reload never waits behind the farm calls of the
// program's global pool.

#include <QThreadPool>
#include <cstddef>

#include "util/InParts.h"

namespace farm {

/// Records below which a conversion runs as one part on the calling thread:
/// the threads' start and hand-over cost more than they would save.
constexpr std::size_t kConversionPartRecords = 8192;

/// The pool of the conversions' parts (at most three threads beside the
/// caller, fewer on a machine with fewer usable cores).
QThreadPool& conversionPool();

/// How many parts a conversion of `records` records is cut into.
std::size_t conversionParts(std::size_t records);

/// Runs part(from, to) over [0, records) in conversionParts(records) parts
/// at once, the calling thread taking its share (util::runInParts).
template <typename Part>
void convertInParts(std::size_t records, Part part) {
    util::runInParts(conversionPool(), records, conversionParts(records), part);
}

}  // namespace farm
