#pragma once

namespace image {

/// Lowers the scheduling priority of the calling thread (once per thread)
/// for image decoding in the background: a pool of decoders as large as
/// the machine has cores would otherwise take the CPU from the GUI thread,
/// which then stalls for whole decode times while a large job's frames load.
void lowerReaderThreadPriority();

}  // namespace image
