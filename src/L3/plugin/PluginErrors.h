#pragma once
// What the user is told when a plug-in's Python fails: a warning over the
// main window (not blocking) with the error's type and text; the whole
// traceback sits behind "Show Details..." and in the log. A plug-in the user
// stopped gets a note that says so instead of an error.
#include <QString>
#include <QStringList>
#include <functional>

#include "python/PythonQtError.h"

namespace plugin {

/// "The plug-in "<name>" failed" with "<Type>: <text>" below it.
void showPluginError(const QString& pluginName, const PythonQtError& error);
/// "The plug-in "<name>" was stopped".
void showPluginStopped(const QString& pluginName);
/// One warning for the plug-in files of a load that could not be read as
/// plug-ins: one line per file with its error.
void showPluginLoadErrors(const QStringList& lines);

/// The first line of a Python error as the user sees it: "<Type>: <text>".
QString errorLine(const PythonQtError& error);

}  // namespace plugin
