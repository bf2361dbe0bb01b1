#pragma once

// A small X11 key-binding library: grabs key combinations on a display,
// whatever the state of the lock keys, and calls a function when one is
// pressed or released. Plain C style so that it stays free of Qt.
//
// Include this header after every Qt header of a unit: Xlib defines macros
// (None, KeyPress, Bool, Status ...) that clash with names in Qt.

// Only where the X11 client library was found (VORNUI_HAVE_X11).
#ifdef VORNUI_HAVE_X11

#include <X11/Xlib.h>

/// Event bits of a binding's mask and of an xhkEvent.
enum : unsigned int {
    xhkKeyPress = 1,
    xhkKeyRelease = 2,
    xhkKeyRepeat = 4,
};

/// The modifier bits of the three lock keys on the display's keyboard map.
struct xhkLockmasks {
    unsigned int numlock;     // 0 when no modifier carries Num Lock
    unsigned int capslock;    // always LockMask
    unsigned int scrolllock;  // 0 when no modifier carries Scroll Lock
};

/// What a callback is told about a matching event.
struct xhkEvent {
    KeySym keysym;           // the binding's key symbol
    unsigned int keycode;    // the event's key code
    unsigned int modifiers;  // the event's state without the lock bits
    unsigned int event;      // xhkKeyPress, xhkKeyRelease or xhkKeyPress | xhkKeyRepeat
    unsigned int lockmods;   // the lock bits that were set in the event's state
    xhkLockmasks lockmasks;
    XKeyEvent xkey;  // the X event itself; for a repeat, the press that was merged
};

using xhkCallback = void (*)(xhkEvent event, void* arg1, void* arg2, void* arg3);

struct xhkBinding {
    KeySym keysym;
    unsigned int keycode;
    unsigned int modifiers;  // as passed; compared with the event state minus its lock bits
    unsigned int eventMask;  // 0 is stored as xhkKeyPress
    xhkCallback callback;
    void* arg1;
    void* arg2;
    void* arg3;
    xhkBinding* next;
};

struct xhkConfig {
    Display* display;
    bool ownDisplay;       // opened by xhkInit, closed by xhkClose
    xhkBinding* bindings;  // in order of first binding
    xhkLockmasks lockmasks;
    unsigned int repeatThreshold;  // ms between a release and a press that count as auto-repeat
    // The server sends held keys as presses only (detectable auto-repeat, set
    // on a connection of our own): a press of a key that is still down is a
    // repeat. lastPress holds each key's last press time while it is down.
    bool detectableRepeat;
    Time lastPress[256];
};

/// A configuration on the given connection, or on a new connection to the
/// default display when null; null when no display can be opened.
xhkConfig* xhkInit(Display* display);
/// Frees every binding and the configuration; closes the display when
/// xhkInit opened it (the server then drops its grabs).
void xhkClose(xhkConfig* config);

/// Grabs the key on `window`, or on the root window of every screen when
/// `window` is 0, for every state of the lock keys, and records the binding
/// (also when a grab failed). 0 on success, -1 when any grab failed or the
/// key symbol has no key code.
int xhkBindKey(xhkConfig* config, Window window, KeySym keysym, unsigned int modifiers,
               unsigned int eventMask, xhkCallback callback, void* arg1, void* arg2, void* arg3);
/// Releases the grabs of a binding and removes it; 0 or -1.
int xhkUnBindKey(xhkConfig* config, Window window, KeySym keysym, unsigned int modifiers,
                 unsigned int eventMask);

/// Reads the pending events and calls the callbacks of matching bindings.
/// With `wait` set, waits until at least one callback has been called.
void xhkPollKeys(xhkConfig* config, int wait);

Display* xhkGetXDisplay(xhkConfig* config);
void xhkSetRepeatThreshold(xhkConfig* config, unsigned int ms);

// Texts for diagnostics. Each returns a buffer of the calling thread that
// the next call of the same function overwrites.
const char* xhkKeySymToString(KeySym keysym);
const char* xhkModifiersToString(unsigned int modifiers);
const char* xhkModsKeyToString(unsigned int modifiers, KeySym keysym);
void xhkPrintEvent(xhkEvent event);

#endif  // VORNUI_HAVE_X11
