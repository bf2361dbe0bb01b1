#pragma once
// Running plug-in Python code so that a Python error never escapes as a
// crash and never passes unnoticed: the code runs through the interpreter
// layer (whose error output the console panel shows), and a raised error is
// also logged at level PLUGIN with its traceback.
#include <QString>
#include <QVariant>

#include "python/PythonQtError.h"
#include "python/PythonQtObjectPtr.h"

namespace plugin {

/// The log level of everything Python plug-ins report.
inline const QString logLevelPlugin = QStringLiteral("PLUGIN");

/// Evaluates statements in the context. When they raise, logs
/// "<what> failed:\n<traceback>" at PLUGIN and returns false.
bool evalLogged(PythonQtObjectPtr context, const QString& script, const QString& what);
/// The same, handing what was raised to `error` (type, text, traceback).
bool evalLogged(PythonQtObjectPtr context, const QString& script, const QString& what,
                PythonQtError* error);

/// Reads a file whole as UTF-8 text; false when it cannot be opened.
bool readUtf8File(const QString& path, QString& text);

/// The attribute of a Python object as a variant; invalid when the object
/// is null or lacks it (reads as empty text, false, 0 or an empty map).
QVariant attribute(PythonQtObjectPtr object, const QString& name);

}  // namespace plugin
