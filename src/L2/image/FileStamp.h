#pragma once

#include <QString>
#include <QtGlobal>

namespace image {

/// What tells one state of a file from the next: whether it exists, its
/// size and its modification time. A frame that is rendered (again) gets a
/// new stamp, so measurements and failed reads made before are retried.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedMs = -1;

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && size == other.size && modifiedMs == other.modifiedMs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

/// The stamp of a file path or Qt resource path (":..."); a resource never
/// changes while the program runs.
FileStamp fileStamp(const QString& path);

}  // namespace image
