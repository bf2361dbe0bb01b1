#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace type {
class ExternalViewer;
}

namespace platform {

/// Starts `program` detached from the GUI with exactly these arguments: no
/// shell and no splitting, so an argument with blanks or quotes arrives as
/// it is. False (and a warning in the log) when it could not be started.
bool startProcess(const QString& program, const QStringList& arguments);

/// Starts `program` detached with the arguments of a command-line text,
/// split at blanks with double quotes grouping (splitArguments). The
/// program path is taken whole, never split.
bool startProcess(const QString& program, const QString& arguments);

/// A command-line text split into arguments at blanks; double quotes group
/// words and are removed, three double quotes in a row stand for one.
QStringList splitArguments(const QString& arguments);

/// Starts an outside viewer for one frame. Its argument template (with the
/// quote characters that the preference store replaces decoded) is split
/// into arguments first and the fields are filled in each argument, so a
/// frame path with blanks or quotes stays one argument.
bool startExternalViewer(const type::ExternalViewer& viewer,
                         const QMap<QString, QString>& variables);

/// Shows a modal file dialog in detail view set to `folder` and returns
/// when the user closes it; the choice is ignored.
void openFolder(const QString& folder);

/// openFolder on the folder that holds the local settings file.
void openSettingsFolder();

}  // namespace platform
