/*
 * Writes a text to its file when constructed, then answers from memory until free_() drops the
 * copy. An empty memory copy is the sign that the file must be read, so text() reloads it then and
 * keeps the result. The file has to exist even while the copy is held, since text() looks for it
 * first.
 */
#include "cache/TextFileCacheable.h"

#include <QFile>
#include <utility>

#include "exception/Assert.h"

namespace cache {
namespace pack {

namespace {

const QString& emptyFilenameMessage() {
    static const QString message = QStringLiteral("Empty filename passed to TextFileCacheable");
    return message;
}

}  // namespace

TextFileCacheable::TextFileCacheable(QString filename, QString text)
    : filename_(std::move(filename)), text_(std::move(text)) {
    exception::zavAssert(!filename_.isEmpty(), QStringLiteral(__FILE__), __LINE__,
                         emptyFilenameMessage());
    cache();
}

TextFileCacheable::TextFileCacheable() {
    exception::zavAssert(
        false, QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("TextFileCacheable default ctor used when it shouldn't be"));
}

void TextFileCacheable::cache() {
    exception::zavAssert(!filename_.isEmpty(), QStringLiteral(__FILE__), __LINE__,
                         emptyFilenameMessage());
    QFile file(filename_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;  // the memory copy stays; text() reports a missing file
    }
    // A text of "ab", NUL, "cd" is written as two bytes, while the memory copy keeps all five
    // characters until it is freed.
    const int nul = text_.indexOf(QChar(0));
    file.write((nul < 0 ? text_ : text_.left(nul)).toUtf8());
}

QString TextFileCacheable::text() {
    QFile file(filename_);
    if (!file.exists()) {
        text_ = QStringLiteral("Cache file missing (%1)").arg(filename_);
        return text_;
    }
    if (text_.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0) {
            bytes.truncate(nul);
        }
        text_ = QString::fromUtf8(bytes);
    }
    return text_;
}

void TextFileCacheable::update_() {
    cache();
}

void TextFileCacheable::free_() {
    // size() answers 0 from here until text() has read the file again.
    text_ = QString();
}

}  // namespace pack
}  // namespace cache
