/*
 * Reads a path's existence, size and modification time into one comparable stamp; an empty or
 * missing path keeps size and time at -1.
 */
#include "image/FileStamp.h"

#include <QDateTime>
#include <QFileInfo>

namespace image {

FileStamp fileStamp(const QString& path) {
    FileStamp stamp;
    if (path.isEmpty()) {
        return stamp;
    }
    const QFileInfo info(path);
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modifiedMs =
            path.startsWith(QLatin1Char(':')) ? 0 : info.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

}  // namespace image
