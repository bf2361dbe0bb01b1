/*
 * Hands OpenImageIO's reads to a FrameFile: read() goes through pread() at the current position
 * and advances it by the bytes obtained, while pread() leaves the position alone.
 */
#include "image/FrameFileProxy.h"

#include <QString>

#include "image/FrameFile.h"

namespace image {

FrameFileProxy::FrameFileProxy(FrameFile& file)
    : IOProxy(file.path().toUtf8().toStdString(), IOProxy::Read), file_(file) {}

FrameFileProxy::~FrameFileProxy() = default;

bool FrameFileProxy::seek(int64_t offset) {
    if (offset < 0) {
        return false;
    }
    m_pos = offset;
    return true;
}

size_t FrameFileProxy::read(void* buf, size_t size) {
    const size_t got = pread(buf, size, m_pos);
    m_pos += int64_t(got);
    return got;
}

size_t FrameFileProxy::pread(void* buf, size_t size, int64_t offset) {
    const qint64 got = file_.read(buf, qint64(size), offset);
    if (got < 0) {
        // The unsigned result cannot carry -1, so a failure becomes 0 bytes with the reason passed
        // to error().
        error(file_.failure().toStdString());
        return 0;
    }
    return size_t(got);
}

size_t FrameFileProxy::size() const {
    return size_t(file_.size());
}

}  // namespace image
