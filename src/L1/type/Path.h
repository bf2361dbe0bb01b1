#pragma once

#include <QFileInfo>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace type {

// A file-system path value as settings and argument widgets carry it. It keeps
// the path's parts so that a network path (two leading slashes or
// backslashes) can be rebuilt with either separator.
class Path {
public:
    Path() = default;
    Path(const QString& text, bool useNativeSeparators);

    void setPath(const QString& text);
    void setUseNativeSeparators(bool useNativeSeparators);
    void setBuildPath(bool buildPath);

    // Whether the file information names an existing directory.
    bool isDir() const;

    // The path text. With buildPath a network path is rebuilt from its parts
    // and every backslash is doubled `escapes` times (for texts that pass
    // through further unescaping, such as a command line).
    QString path(int escapes = 0) const;

    const QFileInfo& fileInfo() const { return fileInfo_; }
    const QStringList& components() const { return components_; }
    bool useNativeSeparators() const { return useNativeSeparators_; }
    bool networkPath() const { return networkPath_; }
    bool buildPath() const { return buildPath_; }

    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }

private:
    QFileInfo fileInfo_;
    QStringList components_;
    bool useNativeSeparators_ = false;
    bool networkPath_ = false;
    bool buildPath_ = false;
};

}  // namespace type

Q_DECLARE_METATYPE(type::Path)
