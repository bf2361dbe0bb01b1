#pragma once

#include <QByteArray>
#include <QIODevice>

namespace image {

class FrameFile;

/// A frame file as a read-only, random-access device for Qt's image
/// reader, with the file's bounds: a read past them fails as a damaged
/// file would. The file must outlive the device.
///
/// The head of the file is read when the device is made: Qt tells formats
/// apart by peeking at it under a lock that every image reader of the
/// process takes, so a slow file must be slow before that lock, not in it.
class FrameFileDevice : public QIODevice {
public:
    explicit FrameFileDevice(FrameFile& file);
    ~FrameFileDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    FrameFile& file_;
    QByteArray head_;
    bool headFailed_ = false;
};

}  // namespace image
