#pragma once

#include <QByteArray>
#include <QColor>

class QWidget;

namespace platform {

/// The platform's look at a native event of the main window before Qt
/// handles it; false lets Qt handle every event as usual.
bool nativeEvent(QWidget* window, void* message);

/// Whether the native event is the window manager's request to close the
/// window (its close button). Qt drops such a request while a modal dialog
/// blocks the window; a window that must carry it out later looks here.
bool isCloseRequest(const QByteArray& eventType, void* message);

/// Colours the title bar of a native window where the platform allows it;
/// window managers of X11 draw their own, so nothing happens here.
void setTitleBarColor(unsigned long long windowId, const QColor& colour);

}  // namespace platform
