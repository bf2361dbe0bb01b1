#pragma once

// The pictures the simulated farm's jobs render (--output-folder): a small
// frame per completed work item, in the format its name ends with (.png,
// .jpg, .tif, .exr), written through OpenImageIO.

#include <string>

/// Writes frame `frame` of job `jobId` at `path` (its folder made first);
/// false when it could not be written.
bool writeFarmSimFrame(const std::string& path, int jobId, int frame);
