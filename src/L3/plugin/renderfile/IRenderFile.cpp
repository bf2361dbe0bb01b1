/*
 * Keeps the path for derived readers; nothing here opens the file.
 */
#include "plugin/renderfile/IRenderFile.h"

namespace renderfile {

IRenderFile::IRenderFile(const QString& path) : path_(path) {}

IRenderFile::~IRenderFile() = default;

void IRenderFile::dummy() const {}

}  // namespace renderfile
