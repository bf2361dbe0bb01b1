#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "model/LevelFunctions.h"

namespace model {
namespace tool {

// The 31 built-in grouping levels of job lists, in their fixed order: each
// a name and its key and order functions. Built on the first call (guarded),
// shared and unchanged afterwards.
const QVector<QPair<QString, LevelFunctions>>& buildJobLevelFunctions();

// The key of the "ID" level: the range of 1000 ids holding the id ("12000-12999").
QString jobIdRange(int id);

}  // namespace tool
}  // namespace model
