#include "platform/WindowHooks.h"

#ifdef VORNUI_HAVE_X11
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

#ifdef VORNUI_HAVE_X11
/// The two atoms of a close request. Atoms are the server's: asked once on
/// a connection of our own, they are those of Qt's connection too.
struct CloseAtoms {
    unsigned long protocols = 0;
    unsigned long deleteWindow = 0;
};

const CloseAtoms& closeAtoms() {
    static const CloseAtoms atoms = [] {
        CloseAtoms found;
        if (Display* display = XOpenDisplay(nullptr)) {
            found.protocols = XInternAtom(display, "WM_PROTOCOLS", True);
            found.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", True);
            XCloseDisplay(display);
        }
        return found;
    }();
    return atoms;
}
#endif

}  // namespace

bool nativeEvent(QWidget* /*window*/, void* /*message*/) {
    return false;
}

bool isCloseRequest(const QByteArray& eventType, void* message) {
#ifdef VORNUI_HAVE_X11
    if (message == nullptr || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    const CloseAtoms& atoms = closeAtoms();
    return client->format == 32 && atoms.protocols != 0 && client->type == atoms.protocols &&
           client->data.data32[0] == atoms.deleteWindow;
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}

void setTitleBarColor(unsigned long long /*windowId*/, const QColor& /*colour*/) {}

}  // namespace platform
