#include "image/ImageSize.h"

#include <OpenImageIO/imageio.h>

#include <QImageReader>
#include <QMap>
#include <mutex>

#include "config/Constants.h"
#include "image/ImageResources.h"
#include "platform/SystemInfo.h"
#include "util/Memory.h"

namespace image {

namespace {

bool onLinux() {
    static const bool isLinux =
        platform::SystemInfo::os() == config::constants::stringPlatformLinux;
    return isLinux;
}

struct SizeTable {
    std::mutex mutex;
    QMap<QString, std::shared_ptr<ImageSizeCache>> sizes;
};

SizeTable& sizeTable() {
    // Kept until exit and never destroyed: pool threads may still measure
    // while static objects go.
    static SizeTable* table = new SizeTable();
    return *table;
}

}  // namespace

bool qtReadsFirst(const QString& path) {
    return onLinux() || path.startsWith(QLatin1Char(':'));
}

ImageSizeCache::ImageSizeCache(const QString& path)
    : path_(path),
      stamp_(fileStamp(path)),
      value_(::util::newPtr<cache::LoneCache<QSize>>([path] { return measureImageSize(path); },
                                                     QStringLiteral("ImageSize:%1").arg(path), 0,
                                                     false)) {}

QSize ImageSizeCache::size() {
    const FileStamp now = fileStamp(path_);
    if (now != stamp_) {
        stamp_ = now;
        value_->setValue(measureImageSize(path_));
    }
    return value_->value();
}

QSize imageSize(const QString& path) {
    SizeTable& table = sizeTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::shared_ptr<ImageSizeCache>& record = table.sizes[path];
    if (!record) {
        record = ::util::newPtr<ImageSizeCache>(path);
    }
    return record->size();
}

QSize measureImageSize(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    if (qtReadsFirst(path)) {
        const QSize size = QImageReader(path, QByteArray()).size();
        if (size.width() >= 0 && size.height() >= 0) {
            return size;
        }
    }
    auto input = OIIO::ImageInput::open(path.toUtf8().toStdString());
    if (!input) {
        (void)OIIO::geterror();  // not ours to report; keep the thread's error text empty
        return {1, 1};
    }
    const OIIO::ImageSpec& format = input->spec();
    const QSize size(format.width, format.height);
    input->close();
    return size;
}

bool isReadable(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    if (qtReadsFirst(path)) {
        QImageReader reader(path, QByteArray());
        if (reader.canRead()) {
            return true;
        }
    }
    auto input = OIIO::ImageInput::open(path.toUtf8().toStdString());
    if (!input) {
        (void)OIIO::geterror();
        return false;
    }
    const OIIO::ImageSpec& format = input->spec();
    const bool readable = format.width >= 1 && format.height >= 1 && format.nchannels > 0;
    input->close();
    return readable;
}

}  // namespace image
