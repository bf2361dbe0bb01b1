#include "image/FrameFileDevice.h"

#include <algorithm>
#include <cstring>

#include "image/FrameFile.h"

namespace image {

namespace {
/// More than any of Qt's format probes looks at.
constexpr qint64 headBytes = 64 * 1024;
}  // namespace

FrameFileDevice::FrameFileDevice(FrameFile& file) : file_(file) {
    head_.resize(int(std::min(headBytes, file.size())));
    const qint64 got = file_.read(head_.data(), head_.size(), 0);
    headFailed_ = got < 0;
    head_.resize(int(std::max<qint64>(got, 0)));
    // Unbuffered: every read reaches the file's bounds at the position the
    // reader asked for.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (headFailed_) {
        setErrorString(file_.failure());
    }
}

FrameFileDevice::~FrameFileDevice() = default;

qint64 FrameFileDevice::size() const {
    return file_.size();
}

qint64 FrameFileDevice::readData(char* data, qint64 maxSize) {
    if (headFailed_) {
        return -1;
    }
    const qint64 at = pos();
    if (at < head_.size()) {
        const qint64 n = std::min(maxSize, qint64(head_.size()) - at);
        std::memcpy(data, head_.constData() + at, size_t(n));
        return n;
    }
    const qint64 got = file_.read(data, maxSize, at);
    if (got < 0) {
        setErrorString(file_.failure());
    }
    return got;
}

qint64 FrameFileDevice::writeData(const char*, qint64) {
    return -1;
}

}  // namespace image
