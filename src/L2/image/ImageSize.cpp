#include "image/ImageSize.h"

#include <QImageReader>
#include <QMap>
#include <mutex>

#include "config/Constants.h"
#include "image/FrameReaders.h"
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
    QMap<QString, std::shared_ptr<const ImageSizeCache>> sizes;
};

SizeTable& sizeTable() {
    // Kept until exit and never destroyed: pool threads may still measure
    // while static objects go.
    static SizeTable* table = new SizeTable();
    return *table;
}

using HeaderReadHook = std::function<void(const QString&)>;

struct HeaderReadHookSlot {
    std::mutex mutex;
    std::shared_ptr<const HeaderReadHook> hook;
};

HeaderReadHookSlot& headerReadHookSlot() {
    // Never destroyed, like the size table.
    static HeaderReadHookSlot* slot = new HeaderReadHookSlot();
    return *slot;
}

void beforeHeaderRead(const QString& path) {
    HeaderReadHookSlot& slot = headerReadHookSlot();
    std::shared_ptr<const HeaderReadHook> hook;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        hook = slot.hook;
    }
    if (hook) {
        (*hook)(path);
    }
}

std::shared_ptr<const ImageSizeCache> sizeRecord(const QString& path) {
    SizeTable& table = sizeTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.sizes.value(path);
}

}  // namespace

bool qtReadsFirst(const QString& path) {
    return onLinux() || path.startsWith(QLatin1Char(':'));
}

ImageSizeCache::ImageSizeCache(const QString& path, const FileStamp& stamp)
    : stamp_(stamp),
      value_(::util::newPtr<cache::LoneCache<QSize>>([path] { return measureImageSize(path); },
                                                     QStringLiteral("ImageSize:%1").arg(path), 0,
                                                     false)) {}

QSize ImageSizeCache::size() const {
    // Never freed (no time-out), so the value made at construction stays.
    const std::shared_ptr<QSize> held = value_->peek();
    return held ? *held : QSize(1, 1);
}

QSize imageSize(const QString& path) {
    // The stat and the measuring run without the table's lock: a thread that
    // finds it taken waits for a map look-up, never for a file (the GUI
    // thread asks too, and readers run at a lower priority).
    const FileStamp now = fileStamp(path);
    const std::shared_ptr<const ImageSizeCache> known = sizeRecord(path);
    if (known && known->stamp() == now) {
        return known->size();
    }
    std::shared_ptr<const ImageSizeCache> fresh = ::util::newPtr<ImageSizeCache>(path, now);
    SizeTable& table = sizeTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::shared_ptr<const ImageSizeCache>& record = table.sizes[path];
    if (record && record->stamp() == now) {
        // Another thread measured the same state meanwhile: keep one record.
        return record->size();
    }
    // Should a thread that saw an older state store after one that saw a
    // newer, the next request finds the stamp changed and measures again.
    record = fresh;
    return fresh->size();
}

std::optional<QSize> cachedImageSize(const QString& path) {
    const std::shared_ptr<const ImageSizeCache> known = sizeRecord(path);
    if (!known) {
        return std::nullopt;
    }
    return known->size();
}

void setHeaderReadHook(std::function<void(const QString&)> hook) {
    HeaderReadHookSlot& slot = headerReadHookSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.hook = hook ? std::make_shared<const HeaderReadHook>(std::move(hook)) : nullptr;
}

QSize measureImageSize(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    beforeHeaderRead(path);
    if (qtReadsFirst(path)) {
        QSize size(-1, -1);
        withQtReader(path, [&size](QImageReader& reader) { size = reader.size(); });
        if (size.width() >= 0 && size.height() >= 0) {
            return size;
        }
    }
    QSize size(1, 1);
    withOpenImageIO(path, [&size](OIIO::ImageInput& input, FrameFile&) {
        // The frame's display window: what the reader shows (its pixels may
        // cover only a part of it).
        const OIIO::ImageSpec& format = input.spec();
        size = format.full_width > 0 && format.full_height > 0
                   ? QSize(format.full_width, format.full_height)
                   : QSize(format.width, format.height);
    });
    return size;
}

bool isReadable(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        initResources();
    }
    beforeHeaderRead(path);
    if (qtReadsFirst(path)) {
        bool readable = false;
        withQtReader(path, [&readable](QImageReader& reader) { readable = reader.canRead(); });
        if (readable) {
            return true;
        }
    }
    bool readable = false;
    withOpenImageIO(path, [&readable](OIIO::ImageInput& input, FrameFile&) {
        const OIIO::ImageSpec& format = input.spec();
        readable = format.width >= 1 && format.height >= 1 && format.nchannels > 0;
    });
    return readable;
}

}  // namespace image
