#pragma once
// Python contexts that see the farm's Python API: the shared main context
// and fresh private ones for plug-ins and panels, and the loader of the
// Python start-up files of a plug-in folder. GUI thread only.
#include <QString>

#include "python/PythonQtObjectPtr.h"

namespace util {

/// The interpreter's main module, prepared with importVornAPI on the first call.
PythonQtObjectPtr getMainVornPythonContext();
/// A new uniquely named module, prepared every time.
PythonQtObjectPtr createNewVornPythonContext();
/// Runs the preparation statements in the context.
void importVornAPI(PythonQtObjectPtr& context);
/// Evaluates every ".py" file below "<application directory>/plugins/<folder>"
/// in the context, in path order.
void loadPythonFilesFromStandardDirectory(PythonQtObjectPtr context, const QString& folder);

/// The application directory the contexts use: the program's folder, read
/// once on first use and kept.
QString pythonApplicationDirectory();
/// Sets that folder before its first use (tests point it at a folder of their own).
void setPythonApplicationDirectory(const QString& directory);

}  // namespace util
