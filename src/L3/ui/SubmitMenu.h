#pragma once
// The Submit menu of the main window: one entry per enabled submission
// plug-in, by group and folder, each opening its form.
#include <QStringList>

class QMenu;

namespace ui {

/// Loads the submission plug-ins below "<root>/submission" of every plug-in
/// root (the application's "plugins" folder and the additional plug-in
/// paths) and below every folder of SUBMISSION_ADDITIONAL_PLUGIN_PATHS.
void loadSubmissionPlugins(const QStringList& pluginRoots);
/// Empties the menu and fills it with the enabled submission plug-ins;
/// choosing one opens its form. Call it again whenever the menu is about
/// to show so the enabled flags are current.
void fillSubmitMenu(QMenu* menu);

}  // namespace ui
