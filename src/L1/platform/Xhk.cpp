// Built only where the X11 client library was found (VORNUI_HAVE_X11).
#ifdef VORNUI_HAVE_X11

#include "platform/Xhk.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The last X error seen while a bind or unbind had its handler installed.
std::atomic<int> global_last_X_error_code{0};

// Xlib's error handler is process-wide. Binding from two threads at once
// would otherwise restore each other's handler; the display lets errors of
// other connections (the GUI's own, say) go on to the handler they had.
std::mutex handlerMutex;
std::atomic<Display*> handlerDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};

int storeErrorCode(Display* display, XErrorEvent* error) {
    if (display != handlerDisplay.load()) {
        const XErrorHandler previous = previousHandler.load();
        return previous != nullptr ? previous(display, error) : 0;
    }
    global_last_X_error_code = error->error_code;
    return 0;
}

unsigned int lockBits(const xhkLockmasks& masks) {
    return masks.numlock | masks.capslock | masks.scrolllock;
}

// The modifier states to grab for one binding: the base without lock bits,
// then the base with every non-empty combination of the lock masks present,
// smallest combinations first, each in num, caps, scroll order.
std::vector<unsigned int> grabStates(unsigned int modifiers, const xhkLockmasks& masks) {
    const unsigned int base = modifiers & ~lockBits(masks);
    std::vector<unsigned int> states{base};
    if (base == AnyModifier) {
        return states;
    }
    std::vector<unsigned int> locks;
    for (unsigned int m : {masks.numlock, masks.capslock, masks.scrolllock}) {
        if (m != 0) {
            locks.push_back(m);
        }
    }
    const std::size_t n = locks.size();
    for (std::size_t size = 1; size <= n; ++size) {
        // Subsets of `size` elements in lexicographic order of positions.
        std::vector<std::size_t> pick(size);
        for (std::size_t i = 0; i < size; ++i) {
            pick[i] = i;
        }
        for (;;) {
            unsigned int state = base;
            for (std::size_t i : pick) {
                state |= locks[i];
            }
            states.push_back(state);
            std::size_t i = size;
            while (i > 0 && pick[i - 1] == n - size + i - 1) {
                --i;
            }
            if (i == 0) {
                break;
            }
            ++pick[i - 1];
            for (std::size_t j = i; j < size; ++j) {
                pick[j] = pick[j - 1] + 1;
            }
        }
    }
    return states;
}

// Runs `apply(window)` on the window or on every root window, with X errors
// collected instead of ending the process; true when none arrived.
template <typename Apply>
bool withErrorsCollected(Display* display, Window window, Apply apply) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    XSync(display, False);
    global_last_X_error_code = 0;
    handlerDisplay = display;
    previousHandler = XSetErrorHandler(storeErrorCode);
    if (window == 0) {
        for (int screen = 0; screen < ScreenCount(display); ++screen) {
            apply(RootWindow(display, screen));
        }
    } else {
        apply(window);
    }
    // Every error of the requests above has arrived after this.
    XSync(display, False);
    XSetErrorHandler(previousHandler.load());
    previousHandler = nullptr;
    handlerDisplay = nullptr;
    return global_last_X_error_code == 0;
}

// Server times are 32-bit millisecond counters that wrap.
std::uint32_t elapsedMs(Time from, Time to) {
    return static_cast<std::uint32_t>(static_cast<std::uint32_t>(to) -
                                      static_cast<std::uint32_t>(from));
}

// Presses of a held key come the server's auto-repeat delay apart at most
// (660 ms by default); a press of a key seen down longer ago than this is a
// new press whose key's release was never seen.
constexpr std::uint32_t kRepeatGapMs = 2000;

// Waits up to `ms` for the server to send more on the connection.
void waitForInput(Display* display, unsigned int ms) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(ms));
}

unsigned int normalisedMask(unsigned int eventMask) {
    return eventMask == 0 ? xhkKeyPress : eventMask;
}

bool maskAccepts(unsigned int mask, unsigned int event) {
    const unsigned int eventBits = event & (xhkKeyPress | xhkKeyRelease);
    const unsigned int maskBits = mask & (xhkKeyPress | xhkKeyRelease);
    if ((eventBits == xhkKeyPress && maskBits == xhkKeyRelease) ||
        (eventBits == xhkKeyRelease && maskBits == xhkKeyPress)) {
        return false;
    }
    if ((event & xhkKeyRepeat) != 0 && (mask & xhkKeyRepeat) == 0) {
        return false;
    }
    return true;
}

// Calls the first matching binding; true when one was called.
bool dispatch(xhkConfig* config, const XKeyEvent& key, unsigned int event) {
    const unsigned int locks = lockBits(config->lockmasks);
    const unsigned int modifiers = key.state & ~locks;
    for (xhkBinding* b = config->bindings; b != nullptr; b = b->next) {
        if (b->keycode != key.keycode || b->modifiers != modifiers ||
            !maskAccepts(b->eventMask, event)) {
            continue;
        }
        xhkEvent e{};
        e.keysym = b->keysym;
        e.keycode = key.keycode;
        e.modifiers = modifiers;
        e.event = event;
        e.lockmods = key.state & locks;
        e.lockmasks = config->lockmasks;
        e.xkey = key;
        b->callback(e, b->arg1, b->arg2, b->arg3);
        return true;
    }
    return false;
}

// Appends to a fixed buffer without ever writing past it.
struct TextBuffer {
    char* data;
    std::size_t size;
    std::size_t used = 0;
    void add(const char* text) {
        const int n = std::snprintf(data + used, size - used, "%s", text);
        if (n > 0) {
            used += static_cast<std::size_t>(n);
            if (used >= size) {
                used = size - 1;
            }
        }
    }
};

}  // namespace

xhkConfig* xhkInit(Display* display) {
    bool own = false;
    if (display == nullptr) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            std::fprintf(stderr, "xhkInit(): Error, unable to open X display: %s\n",
                         XDisplayName(nullptr));
            return nullptr;
        }
        own = true;
    }
    auto* config = new (std::nothrow) xhkConfig{};
    if (config == nullptr) {
        if (own) {
            XCloseDisplay(display);
        }
        return nullptr;
    }
    config->display = display;
    config->ownDisplay = own;
    config->bindings = nullptr;
    config->repeatThreshold = 10;
    // On our own connection the server can tell held keys apart itself, which
    // holds however late the events are read; on a connection lent by the
    // caller its setting stays as it is, and the release-and-press pairs are
    // told apart by the threshold.
    Bool supported = False;
    config->detectableRepeat =
        own && XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    const KeyCode scrollLock = XKeysymToKeycode(display, XK_Scroll_Lock);
    config->lockmasks = {0, LockMask, 0};
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        const int perModifier = map->max_keypermod;
        for (int i = 0; i < 8 * perModifier; ++i) {
            const KeyCode code = map->modifiermap[i];
            const unsigned int mask = 1u << (i / perModifier);
            if (numLock != 0 && code == numLock) {
                config->lockmasks.numlock = mask;
            } else if (scrollLock != 0 && code == scrollLock) {
                config->lockmasks.scrolllock = mask;
            }
        }
        XFreeModifiermap(map);
    }
    return config;
}

void xhkClose(xhkConfig* config) {
    if (config == nullptr) {
        return;
    }
    xhkBinding* b = config->bindings;
    while (b != nullptr) {
        xhkBinding* next = b->next;
        delete b;
        b = next;
    }
    if (config->ownDisplay && config->display != nullptr) {
        XCloseDisplay(config->display);
    }
    delete config;
}

int xhkBindKey(xhkConfig* config, Window window, KeySym keysym, unsigned int modifiers,
               unsigned int eventMask, xhkCallback callback, void* arg1, void* arg2, void* arg3) {
    Display* display = config->display;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        std::fprintf(stderr, "xhkBindKey(): Error, unable to find keycode for keysym 0x%X\n",
                     static_cast<unsigned int>(keysym));
        return -1;
    }
    const std::vector<unsigned int> states = grabStates(modifiers, config->lockmasks);
    const bool clean = withErrorsCollected(display, window, [&](Window w) {
        for (unsigned int state : states) {
            XGrabKey(display, keycode, state, w, False, GrabModeAsync, GrabModeAsync);
        }
    });
    int result = 0;
    if (!clean) {
        std::fprintf(stderr,
                     "xhkBindKey(): Warning, unable to fully bind key..\n"
                     "                ... already bound by another program?\n"
                     "                mod: %s + key: '%s'\n",
                     xhkModifiersToString(modifiers), xhkKeySymToString(keysym));
        result = -1;
    }

    const unsigned int mask = normalisedMask(eventMask);
    xhkBinding** tail = &config->bindings;
    for (xhkBinding* b = config->bindings; b != nullptr; b = b->next) {
        if (b->modifiers == modifiers && b->keycode == keycode && b->eventMask == mask) {
            std::fprintf(stderr,
                         "xhkBindKey(): Warning, changing existing binding\n"
                         "                mod: %s + key: '%s'\n",
                         xhkModifiersToString(modifiers), xhkKeySymToString(keysym));
            b->keysym = keysym;
            b->callback = callback;
            b->arg1 = arg1;
            b->arg2 = arg2;
            b->arg3 = arg3;
            return result;
        }
        tail = &b->next;
    }
    auto* binding = new (std::nothrow)
        xhkBinding{keysym, keycode, modifiers, mask, callback, arg1, arg2, arg3, nullptr};
    if (binding == nullptr) {
        return -1;
    }
    *tail = binding;
    return result;
}

int xhkUnBindKey(xhkConfig* config, Window window, KeySym keysym, unsigned int modifiers,
                 unsigned int eventMask) {
    Display* display = config->display;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        std::fprintf(stderr, "xhkUnBindKey(): Error, unable to find keycode for keysym: 0x%x\n",
                     static_cast<unsigned int>(keysym));
        return -1;
    }
    const std::vector<unsigned int> states = grabStates(modifiers, config->lockmasks);
    const bool clean = withErrorsCollected(display, window, [&](Window w) {
        for (unsigned int state : states) {
            XUngrabKey(display, keycode, state, w);
        }
    });
    int result = 0;
    if (!clean) {
        std::fprintf(stderr,
                     "xhkUnBindKey(): X errors while unbinding\n"
                     "                  mod: %s + key: '%s'\n",
                     xhkModifiersToString(modifiers), xhkKeySymToString(keysym));
        result = -1;
    }

    const unsigned int mask = normalisedMask(eventMask);
    for (xhkBinding** link = &config->bindings; *link != nullptr; link = &(*link)->next) {
        xhkBinding* b = *link;
        if (b->modifiers == modifiers && b->keycode == keycode && b->eventMask == mask) {
            *link = b->next;
            delete b;
            return result;
        }
    }
    std::fprintf(stderr,
                 "xhkUnBindKey(): Key binding not found\n"
                 "                  mod: %s + key: '%s'\n",
                 xhkModifiersToString(modifiers), xhkKeySymToString(keysym));
    return -1;
}

void xhkPollKeys(xhkConfig* config, int wait) {
    Display* display = config->display;
    bool called = false;
    for (;;) {
        if (XPending(display) == 0 && (called || wait == 0)) {
            return;
        }
        XEvent event;
        XNextEvent(display, &event);
        unsigned int kind = 0;
        if (event.type == KeyPress) {
            kind = xhkKeyPress;
            if (config->detectableRepeat) {
                // A key still down that was pressed a moment ago repeats; a
                // press long after (its release was lost to a grab moving
                // elsewhere, say) is a new one.
                Time& last = config->lastPress[event.xkey.keycode & 0xff];
                if (last != 0 && elapsedMs(last, event.xkey.time) < kRepeatGapMs) {
                    kind = xhkKeyPress | xhkKeyRepeat;
                }
                last = event.xkey.time != 0 ? event.xkey.time : 1;
            }
        } else if (event.type == KeyRelease && config->detectableRepeat) {
            kind = xhkKeyRelease;
            config->lastPress[event.xkey.keycode & 0xff] = 0;
        } else if (event.type == KeyRelease) {
            kind = xhkKeyRelease;
            // The server's auto-repeat sends a release and a press of the
            // same key at (nearly) the same time: one repeated press. The
            // press may still be on its way when the release is read; it is
            // waited for as long as the threshold, so that a held key never
            // looks like a release and a new press.
            if (XEventsQueued(display, QueuedAfterReading) == 0) {
                waitForInput(display, config->repeatThreshold);
            }
            if (XEventsQueued(display, QueuedAfterReading) > 0) {
                XEvent next;
                XPeekEvent(display, &next);
                if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                    elapsedMs(event.xkey.time, next.xkey.time) < config->repeatThreshold) {
                    XNextEvent(display, &event);
                    kind = xhkKeyPress | xhkKeyRepeat;
                }
            }
        } else {
            continue;
        }
        if (dispatch(config, event.xkey, kind)) {
            called = true;
        }
    }
}

Display* xhkGetXDisplay(xhkConfig* config) {
    return config->display;
}

void xhkSetRepeatThreshold(xhkConfig* config, unsigned int ms) {
    config->repeatThreshold = ms;
}

const char* xhkKeySymToString(KeySym keysym) {
    if (const char* name = XKeysymToString(keysym)) {
        return name;
    }
    thread_local char buffer[11];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned int>(keysym));
    return buffer;
}

const char* xhkModifiersToString(unsigned int modifiers) {
    thread_local char buffer[256];
    if (modifiers == 0) {
        std::snprintf(buffer, sizeof buffer, "0x0");
        return buffer;
    }
    static const char* const names[8] = {"ShiftMask", "LockMask", "ControlMask", "Mod1Mask",
                                         "Mod2Mask",  "Mod3Mask", "Mod4Mask",    "Mod5Mask"};
    TextBuffer out{buffer, sizeof buffer};
    buffer[0] = '\0';
    bool first = true;
    for (int bit = 0; bit < 8; ++bit) {
        if ((modifiers & (1u << bit)) != 0) {
            if (!first) {
                out.add(" | ");
            }
            out.add(names[bit]);
            first = false;
        }
    }
    const unsigned int rest = modifiers & ~0xFFu;
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", rest);
        if (!first) {
            out.add(" | ");
        }
        out.add(hex);
    }
    return buffer;
}

const char* xhkModsKeyToString(unsigned int modifiers, KeySym keysym) {
    thread_local char buffer[320];
    if (modifiers == 0) {
        std::snprintf(buffer, sizeof buffer, "%s", xhkKeySymToString(keysym));
    } else {
        std::snprintf(buffer, sizeof buffer, "%s + %s", xhkModifiersToString(modifiers),
                      xhkKeySymToString(keysym));
    }
    return buffer;
}

void xhkPrintEvent(xhkEvent event) {
    std::printf(
        "xhkPrintEvent(): Event type: %s %s %s, time: %i ms\n"
        "                   mod: %s + key: '%s'\n",
        (event.event & xhkKeyPress) != 0 ? "xhkKeyPress" : "",
        (event.event & xhkKeyRelease) != 0 ? "xhkKeyRelease" : "",
        (event.event & xhkKeyRepeat) != 0 ? "xhkKeyRepeat" : "", static_cast<int>(event.xkey.time),
        xhkModifiersToString(event.modifiers), xhkKeySymToString(event.keysym));
}

#endif  // VORNUI_HAVE_X11
