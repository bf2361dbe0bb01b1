#pragma once
// A dock's contents in a frameless scroll area of the dock's own colours,
// so that on a small screen the dock can be made smaller than its contents'
// minimum: the contents then scroll. Without it the docks' minimums added
// up to more than a small screen (1024 x 600 at a scale factor of 2 is 512 x
// 300): the window could not be made to fit, its panes lay off the screen,
// and a dock's title was drawn under its neighbour. Where the window has
// room for its docks as they are, the area asks for exactly what its
// contents ask for, and the docks look and size as they did without it.
//
// GUI thread only.

class QDockWidget;
class QWidget;

namespace ui {

/// Puts the dock's widget into such a scroll area (once; a dock with no
/// widget, or one already scrolled, is left alone).
void scrollDockContentsWhenSmall(QDockWidget* dock);

/// Lets the scrolled docks below `window` shrink below their contents'
/// minimum (`shrink`) or holds them to it, and has the window's layout
/// measure its minimum again when that changed anything. Docks of the
/// window scrolled later take the same setting.
void letDockContentsShrink(QWidget* window, bool shrink);

/// What the dock shows: its widget, or the widget its scroll area holds.
QWidget* dockContents(const QDockWidget* dock);

}  // namespace ui
