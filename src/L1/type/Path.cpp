/*
 * Splits a path once, in setPath(), and lets path() put the text together on request from the
 * stored parts and the flags. The setters for separators and build mode only change flags, so they
 * may be called before or after setPath().
 */
#include "type/Path.h"

#include <QDir>

namespace type {

Path::Path(const QString& text, bool useNativeSeparators)
    : useNativeSeparators_(useNativeSeparators) {
    setPath(text);
}

void Path::setPath(const QString& text) {
    const QString native = QDir::toNativeSeparators(text);
    networkPath_ =
        native.startsWith(QLatin1String("//")) || native.startsWith(QLatin1String("\\\\"));
    fileInfo_ = QFileInfo(native);
    // Skipping empty parts drops the leading slashes: "//host/share" gives "host" and "share", and
    // path() has to put the two separators back.
    components_ = native.split(QDir::separator(), Qt::SkipEmptyParts);
}

void Path::setUseNativeSeparators(bool useNativeSeparators) {
    useNativeSeparators_ = useNativeSeparators;
}

void Path::setBuildPath(bool buildPath) {
    buildPath_ = buildPath;
}

bool Path::isDir() const {
    return fileInfo_.isDir();
}

QString Path::path(int escapes) const {
    QString result = fileInfo_.filePath();
    if (buildPath_) {
        const QString separator =
            useNativeSeparators_ ? QString(QDir::separator()) : QStringLiteral("/");
        if (networkPath_) {
            result = separator + separator + components_.join(separator);
        }
        for (int i = 0; i < escapes; ++i) {
            // Each pass doubles what the last one left: with escapes = 2 one backslash becomes
            // two, then four.
            result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        }
    } else if (useNativeSeparators_) {
        result = QDir::toNativeSeparators(result);
    }
    return result;
}

bool Path::operator==(const Path& other) const {
    return fileInfo_.filePath() == other.fileInfo_.filePath() && components_ == other.components_ &&
           useNativeSeparators_ == other.useNativeSeparators_ &&
           networkPath_ == other.networkPath_ && buildPath_ == other.buildPath_;
}

}  // namespace type
