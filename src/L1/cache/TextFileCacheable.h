#pragma once

#include <QString>

#include "cache/ICacheable.h"

namespace cache {
namespace pack {

/// A text kept in a file, with a memory copy that can be dropped and is
/// read back from the file on demand. The file outlives the object.
class TextFileCacheable : public ICacheable {
public:
    /// Writes the text to the file at once.
    TextFileCacheable(QString filename, QString text);
    /// Only for containers that need one; fails an assertion.
    TextFileCacheable();

    TextFileCacheable(const TextFileCacheable&) = default;
    TextFileCacheable& operator=(const TextFileCacheable&) = default;

    /// Writes the memory copy (up to a NUL character) to the file as UTF-8.
    void cache();

    /// The memory copy, read from the file when it was freed; "Cache file
    /// missing (<file>)" when the file does not exist.
    QString text();
    int size() const { return text_.size(); }
    QString filename() const { return filename_; }

protected:
    void update_() override;
    void free_() override;

private:
    QString filename_;
    QString text_;
};

}  // namespace pack
}  // namespace cache
