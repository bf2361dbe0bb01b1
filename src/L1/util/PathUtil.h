#pragma once

#include <QStringList>

namespace util {

/// For a list of file paths, the shortest trailing parts ("/"-separated)
/// that set the first path apart from all others, one result per path in
/// input order. One path gives its file name; paths all equal to the first
/// give empty texts. Used as short labels of image sequences.
QStringList uniqueDirectories(const QStringList& paths);

}  // namespace util
