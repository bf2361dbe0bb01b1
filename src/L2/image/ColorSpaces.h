#pragma once

#include <OpenImageIO/color.h>

#include <QString>
#include <QStringList>

namespace image {
namespace util {

/// The colour configuration file the reader uses: $OCIO when set, else the
/// project's own configuration (beside the program in
/// resources/ocio/config.ocio, or the copy built into the program, written
/// once per process to a private temporary folder).
QString colorConfigPath();

/// The process-wide colour configuration, made once from colorConfigPath().
/// OpenImageIO's configuration objects are safe to share between threads.
OIIO::ColorConfig& defaultColorConfig();

/// The colour-space names of the configuration, read on the first call only:
/// later calls return that list whatever configuration they pass.
QStringList buildColorSpaceNames(const OIIO::ColorConfig& config);
/// The names of a process-wide default configuration of its own.
QStringList buildColorSpaceNames();

}  // namespace util
}  // namespace image
