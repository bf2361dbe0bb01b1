#include "image/FrameReaders.h"

#include <QFileInfo>
#include <QImageReader>
#include <memory>

#include "image/FrameFile.h"
#include "image/FrameFileDevice.h"
#include "image/FrameFileProxy.h"

namespace image {

namespace {

/// The format Qt is told to read: the extension, when Qt knows it.
QByteArray qtFormatOf(const QString& path) {
    // Never destroyed: a load still running on a pool as the process exits
    // looked it up after the exit had freed it.
    static const QList<QByteArray>* const known =
        new QList<QByteArray>(QImageReader::supportedImageFormats());
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return known->contains(suffix) ? suffix : QByteArray();
}

void onlyTheNamedReader() {
    // Process-wide: no other code of the program should guess either.
    static const bool set = [] {
        OIIO::attribute("try_all_readers", 0);
        return true;
    }();
    (void)set;
}

}  // namespace

bool withQtReader(const QString& path, const std::function<void(QImageReader&)>& use,
                  QString* why) {
    if (path.startsWith(QLatin1Char(':'))) {
        QImageReader reader(path, QByteArray());
        use(reader);
        return true;
    }
    const std::unique_ptr<FrameFile> file = FrameFile::open(path, why);
    if (!file) {
        return false;
    }
    FrameFileDevice device(*file);
    QImageReader reader(&device, qtFormatOf(path));
    use(reader);
    return true;
}

bool withOpenImageIO(const QString& path,
                     const std::function<void(OIIO::ImageInput&, FrameFile&)>& use, QString* why) {
    onlyTheNamedReader();
    const auto refuse = [why](const QString& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    const QString format = QFileInfo(path).suffix().toLower();
    if (format.isEmpty()) {
        return false;  // no reader is named
    }
    const std::unique_ptr<FrameFile> file = FrameFile::open(path, why);
    if (!file) {
        return false;
    }
    // Made from the format's name alone, the reader neither looks at the
    // file nor tries the other formats.
    std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::create(format.toStdString());
    if (!input) {
        (void)OIIO::geterror();
        return false;
    }
    FrameFileProxy proxy(*file);
    if (input->supports("ioproxy")) {
        input->set_ioproxy(&proxy);
    }
    OIIO::ImageSpec header;
    if (!input->open(path.toUtf8().toStdString(), header)) {
        (void)input->geterror();
        (void)OIIO::geterror();
        return refuse(file->failure());
    }
    use(*input, *file);
    input->close();
    (void)input->geterror();
    return true;
}

bool stopWhenTimedOut(void* file, float) {
    return static_cast<const FrameFile*>(file)->timedOut();
}

}  // namespace image
