#pragma once

// Agendas from range texts, as the submission forms ask for them: one work
// item per frame, per chunk of frames, or per partition of the range. The
// frame arithmetic is the client library's (VnRange); this adds the binary
// order of the items and the checks of what a user typed.

#include <string>
#include <vector>

namespace vnpy {

// Sorted, distinct frames of the range, one name each ("1", "2", ...).
std::vector<std::string> frameNames(const std::string& range);
// Runs of at most size frames ("1-5", "6-10", "11-19x2", ...).
std::vector<std::string> chunkNames(int size, const std::string& range);
// The range cut into at most parts runs of equal length.
std::vector<std::string> partitionNames(int parts, const std::string& range);

// The items reordered so that the first, the last and then the middles of
// ever smaller halves come first: an early look at the whole sequence.
std::vector<std::string> binaryOrder(const std::vector<std::string>& items);

}  // namespace vnpy
