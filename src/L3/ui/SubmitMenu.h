#pragma once
// The Submit menu of the main window: one entry per enabled submission
// plug-in, by group and folder, each opening its form.
class QMenu;
class QString;

namespace ui {

/// Loads the submission plug-ins below "<application directory>/plugins/
/// submission" and every folder of SUBMISSION_ADDITIONAL_PLUGIN_PATHS.
void loadSubmissionPlugins(const QString& applicationDirectory);
/// Empties the menu and fills it with the enabled submission plug-ins;
/// choosing one opens its form. Call it again whenever the menu is about
/// to show so the enabled flags are current.
void fillSubmitMenu(QMenu* menu);

}  // namespace ui
