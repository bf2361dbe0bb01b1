#include "image/ColorSpaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include "image/ImageResources.h"

namespace image {
namespace util {

namespace {

QString writeBuiltInConfig() {
    // Lives until exit; removed with the process's other temporary files.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vornui-ocio-XXXXXX"));
    if (!folder.isValid()) {
        return {};
    }
    const QString target = folder.filePath(QStringLiteral("config.ocio"));
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(":/resources/ocio/config.ocio"), target)) {
        return {};
    }
    return target;
}

}  // namespace

QString colorConfigPath() {
    static const QString path = [] {
        const QString site = qEnvironmentVariable("OCIO");
        if (!site.isEmpty()) {
            return site;
        }
        if (QCoreApplication::instance()) {
            const QString beside = QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/resources/ocio/config.ocio");
            if (QFileInfo::exists(beside)) {
                return beside;
            }
        }
        image::initResources();
        return writeBuiltInConfig();
    }();
    return path;
}

OIIO::ColorConfig& defaultColorConfig() {
    // Not OpenImageIO's built-in configuration when $OCIO is unset: it
    // lists "Rec709" (which the Preview then offers) but makes no processor
    // for it, so a frame in Rec709 would be shown unconverted without a
    // word (a mid-grey 0.18 as 46 of 255 instead of 62), and it knows no
    // gamma 2.2 or raw space at all.
    static OIIO::ColorConfig config(colorConfigPath().toStdString());
    return config;
}

QStringList buildColorSpaceNames(const OIIO::ColorConfig& config) {
    static const QStringList names = [&config] {
        QStringList result;
        for (const std::string& name : config.getColorSpaceNames()) {
            result << QString::fromUtf8(name.c_str());
        }
        return result;
    }();
    return names;
}

QStringList buildColorSpaceNames() {
    return buildColorSpaceNames(defaultColorConfig());
}

}  // namespace util
}  // namespace image
