#pragma once
// A reader of one render file: it reads everything while it is constructed
// and is afterwards a read-only holder of what it found.
#include <QString>

namespace renderfile {

class IRenderFile {
public:
    explicit IRenderFile(const QString& path);
    virtual ~IRenderFile();
    IRenderFile(const IRenderFile&) = delete;
    IRenderFile& operator=(const IRenderFile&) = delete;

    virtual void dummy() const;
    const QString& path() const { return path_; }

private:
    QString path_;
};

}  // namespace renderfile
