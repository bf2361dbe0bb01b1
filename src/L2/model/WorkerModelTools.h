#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "model/LevelFunctions.h"

namespace model {
namespace tool {

// The 31 built-in grouping levels of worker lists, in their fixed order.
// Built on the first call (guarded), shared and unchanged afterwards.
const QVector<QPair<QString, LevelFunctions>>& buildWorkerLevelFunctions();

// The key of the "Memory (GB)" level: megabytes to the nearest whole
// gigabyte, halves up.
int memoryInGigabytes(int megabytes);

}  // namespace tool
}  // namespace model
