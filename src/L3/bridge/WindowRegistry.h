#pragma once
// The main window as the widgets, controls and dialogs reach it: the parent
// of their pop-ups, the palette they draw with, the worker selection they
// follow. The plug-in manager records the window it is given and forgets it
// with the window (or when the manager itself goes), so a widget finds the
// window without knowing the plug-in system.
//
// Written on the GUI thread before any background task exists; background
// tasks may read it.
class QMainWindow;

namespace plugin {
class ISelectionSource;
}

namespace bridge {

/// The program's main window; null before one is recorded and after it went.
QMainWindow* mainWindow();
/// The window's selections; null without a window that offers them.
plugin::ISelectionSource* selection();
/// Records the window (null forgets it); its selections are found on it.
void setMainWindow(QMainWindow* window);

}  // namespace bridge
