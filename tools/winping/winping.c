/*
 * winping: how long a window takes to answer, seen from outside.
 *
 * Finds a top-level window whose name contains a text, sends it a
 * _NET_WM_PING (a WM_PROTOCOLS client message, as a window manager does)
 * every interval and waits for the echo on the root window. A Qt window
 * answers from its GUI thread, so the wait is that thread's latency and a
 * ping that is never answered is a freeze. At the end (after --seconds, or
 * at SIGINT/SIGTERM) it prints one line:
 *
 *   winping: window 0x... pings N answered M longest_ms L unanswered U
 *
 * where a ping still waiting --grace-ms (2000) after the last one went out
 * counts as unanswered and its wait so far counts in the longest.
 *
 * --shot FILE instead writes the whole screen as a binary PPM (P6) and
 * ends; --close asks the window to close (as a window manager's close
 * button does) and ends.
 *
 * --click X,Y --watch X,Y,W,H clicks the first button (--button N another:
 * 3 is the right button, which opens a context menu) at X,Y (through the
 * XTEST extension, as a user's pointer) and reads the watched rectangle of
 * the screen every few milliseconds until it differs from what it showed
 * before the click, then prints
 *
 *   winping: changed_ms N
 *
 * the time from the click to the first look that differs (a look at a small
 * rectangle takes well under a millisecond, where a whole-screen picture
 * written to a file takes a fifth of a second). --timeout-ms (30000) bounds
 * the wait.
 *
 * --selection PRIMARY|CLIPBOARD asks the selection's owner for its text
 * (UTF8_STRING), as a paste does, and writes it to standard output as it
 * came; exit code 3 when nobody owns it or no text came within
 * --timeout-ms. With --owned-since it asks instead for the time the owner
 * took the selection (TIMESTAMP, the X server's milliseconds) and writes
 * that number: it changes with every copy the owner makes, so a caller
 * can tell a new copy from the one before.
 *
 *   winping --name TEXT [--seconds S] [--interval-ms MS] [--find-seconds S]
 *           [--grace-ms MS] [--close]
 *   winping --shot FILE
 *   winping --click X,Y --watch X,Y,W,H [--button N] [--timeout-ms MS]
 *   winping --selection PRIMARY|CLIPBOARD [--owned-since] [--timeout-ms MS]
 *
 * Exit codes: 0 done, 1 no display or no window, 2 bad arguments, 3 the
 * watched rectangle did not change in time.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stopped = 0;

static void onSignal(int sig) {
    (void)sig;
    stopped = 1;
}

static long long nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int nameContains(Display* d, Window w, const char* text) {
    int found = 0;
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &value) == Success &&
        value) {
        found = strstr((const char*)value, text) != NULL;
        XFree(value);
        if (found) {
            return 1;
        }
    }
    char* name = NULL;
    if (XFetchName(d, w, &name) && name) {
        found = strstr(name, text) != NULL;
        XFree(name);
    }
    return found;
}

static int speaksPing(Display* d, Window w, Atom ping) {
    Atom* protocols = NULL;
    int n = 0;
    int found = 0;
    if (XGetWMProtocols(d, w, &protocols, &n)) {
        for (int i = 0; i < n; ++i) {
            found |= protocols[i] == ping;
        }
        XFree(protocols);
    }
    return found;
}

/* The first mapped window below `w` (depth first) named with `text` that
 * takes _NET_WM_PING. */
static Window findWindow(Display* d, Window w, const char* text, Atom ping, int depth) {
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (depth > 3 || !XQueryTree(d, w, &root, &parent, &children, &n)) {
        return 0;
    }
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) {
            continue;
        }
        if (nameContains(d, children[i], text) && speaksPing(d, children[i], ping)) {
            found = children[i];
        } else {
            found = findWindow(d, children[i], text, ping, depth + 1);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

static int ignoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int shot(Display* d, const char* file) {
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* image =
        XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "winping: the screen could not be read\n");
        return 1;
    }
    FILE* out = fopen(file, "wb");
    if (!out) {
        fprintf(stderr, "winping: cannot write %s: %s\n", file, strerror(errno));
        XDestroyImage(image);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(unsigned char)((p & image->red_mask) >> 16),
                                    (unsigned char)((p & image->green_mask) >> 8),
                                    (unsigned char)(p & image->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    }
    XDestroyImage(image);
    return fclose(out) == 0 ? 0 : 1;
}

/* The watched rectangle's pixels as one buffer (`size` bytes); NULL when
 * the screen could not be read. */
static unsigned char* look(Display* d, int x, int y, int w, int h, size_t* size) {
    XImage* image =
        XGetImage(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) {
        return NULL;
    }
    *size = (size_t)image->bytes_per_line * (size_t)h;
    unsigned char* copy = malloc(*size);
    if (copy) {
        memcpy(copy, image->data, *size);
    }
    XDestroyImage(image);
    return copy;
}

static int clickAndWatch(Display* d, const char* at, const char* rect, int button,
                         long timeoutMs) {
    int cx, cy, x, y, w, h;
    if (sscanf(at, "%d,%d", &cx, &cy) != 2 || sscanf(rect, "%d,%d,%d,%d", &x, &y, &w, &h) != 4 ||
        w <= 0 || h <= 0) {
        fprintf(stderr, "winping: --click X,Y and --watch X,Y,W,H\n");
        return 2;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        fprintf(stderr, "winping: the display has no XTEST extension\n");
        return 1;
    }
    size_t size = 0;
    unsigned char* before = look(d, x, y, w, h, &size);
    if (!before) {
        fprintf(stderr, "winping: the screen could not be read\n");
        return 1;
    }
    XTestFakeMotionEvent(d, -1, cx, cy, CurrentTime);
    XSync(d, False);
    const long long start = nowMs();
    XTestFakeButtonEvent(d, (unsigned)button, True, CurrentTime);
    XTestFakeButtonEvent(d, (unsigned)button, False, CurrentTime);
    XSync(d, False);
    int rc = 3;
    long long changed = -1;
    while (nowMs() - start < timeoutMs) {
        size_t nowSize = 0;
        unsigned char* now = look(d, x, y, w, h, &nowSize);
        const int differs = now && (nowSize != size || memcmp(now, before, size) != 0);
        free(now);
        if (differs) {
            changed = nowMs() - start;
            rc = 0;
            break;
        }
        poll(NULL, 0, 2);
    }
    free(before);
    if (rc == 0) {
        printf("winping: changed_ms %lld\n", changed);
    } else {
        fprintf(stderr, "winping: the watched rectangle did not change in %ld ms\n", timeoutMs);
    }
    fflush(stdout);
    return rc;
}

/* The selection's text as a paste reads it (or, `ownedSince`, the time its
 * owner took it): converted into a property of a window of our own, then
 * read from there. A text larger than one request (INCR) is not read: what
 * is copied here is a few kilobytes. */
static int printSelection(Display* d, const char* which, int ownedSince, long timeoutMs) {
    const Atom selection = XInternAtom(d, which, False);
    const Atom target = XInternAtom(d, ownedSince ? "TIMESTAMP" : "UTF8_STRING", False);
    const Atom into = XInternAtom(d, "WINPING_SELECTION", False);
    if (XGetSelectionOwner(d, selection) == None) {
        fprintf(stderr, "winping: nobody owns %s\n", which);
        return 3;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, selection, target, into, w, CurrentTime);
    XFlush(d);
    const long long until = nowMs() + timeoutMs;
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionNotify || e.xselection.selection != selection) {
                continue;
            }
            if (e.xselection.property == None) {
                fprintf(stderr, "winping: %s holds no text\n", which);
                XDestroyWindow(d, w);
                return 3;
            }
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = NULL;
            const int got = XGetWindowProperty(d, w, into, 0, 1 << 24, True, AnyPropertyType, &type,
                                               &format, &items, &after, &data);
            int rc = 3;
            if (got == Success && ownedSince && format == 32 && items == 1) {
                /* Format 32 comes as a long whatever the protocol's size. */
                printf("%lu\n", *(unsigned long*)data & 0xffffffffUL);
                fflush(stdout);
                rc = 0;
            } else if (got == Success && !ownedSince && format == 8 &&
                       type != XInternAtom(d, "INCR", False)) {
                fwrite(data, 1, items, stdout);
                fflush(stdout);
                rc = 0;
            } else {
                fprintf(stderr, "winping: %s came in a form not read here\n", which);
            }
            if (data) {
                XFree(data);
            }
            XDestroyWindow(d, w);
            return rc;
        }
        const long long left = until - nowMs();
        if (left <= 0) {
            fprintf(stderr, "winping: no answer for %s\n", which);
            XDestroyWindow(d, w);
            return 3;
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, left < 50 ? (int)left : 50);
    }
}

#define MAX_PENDING 4096

int main(int argc, char** argv) {
    const char* name = NULL;
    const char* shotFile = NULL;
    double seconds = 0;
    double findSeconds = 30;
    int close = 0;
    long intervalMs = 250;
    long graceMs = 2000;
    const char* clickAt = NULL;
    const char* watch = NULL;
    const char* selection = NULL;
    int ownedSince = 0;
    long timeoutMs = 30000;
    int button = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        if (strcmp(arg, "--close") == 0) {
            close = 1;
            continue;
        }
        if (strcmp(arg, "--owned-since") == 0) {
            ownedSince = 1;
            continue;
        }
        if (strcmp(arg, "--help") == 0) {
            printf(
                "usage: winping --name TEXT [--seconds S] [--interval-ms MS] "
                "[--find-seconds S] [--grace-ms MS] [--close]\n       winping --shot FILE.ppm\n"
                "       winping --click X,Y --watch X,Y,W,H [--button N] [--timeout-ms MS]\n"
                "       winping --selection PRIMARY|CLIPBOARD [--owned-since] [--timeout-ms MS]\n");
            return 0;
        }
        if (!value) {
            fprintf(stderr, "winping: %s needs a value\n", arg);
            return 2;
        }
        ++i;
        if (strcmp(arg, "--name") == 0) {
            name = value;
        } else if (strcmp(arg, "--shot") == 0) {
            shotFile = value;
        } else if (strcmp(arg, "--seconds") == 0) {
            seconds = atof(value);
        } else if (strcmp(arg, "--find-seconds") == 0) {
            findSeconds = atof(value);
        } else if (strcmp(arg, "--grace-ms") == 0) {
            graceMs = atol(value);
        } else if (strcmp(arg, "--interval-ms") == 0) {
            intervalMs = atol(value);
        } else if (strcmp(arg, "--click") == 0) {
            clickAt = value;
        } else if (strcmp(arg, "--watch") == 0) {
            watch = value;
        } else if (strcmp(arg, "--selection") == 0) {
            selection = value;
        } else if (strcmp(arg, "--button") == 0) {
            button = atoi(value);
        } else if (strcmp(arg, "--timeout-ms") == 0) {
            timeoutMs = atol(value);
        } else {
            fprintf(stderr, "winping: unknown option %s\n", arg);
            return 2;
        }
    }
    if (!clickAt != !watch) {
        fprintf(stderr, "winping: --click and --watch go together\n");
        return 2;
    }
    if ((!name && !shotFile && !clickAt && !selection) || intervalMs < 10 || seconds < 0 ||
        timeoutMs <= 0 || button < 1 || button > 5) {
        fprintf(stderr, "winping: --name TEXT or --shot FILE (see --help)\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "winping: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    if (shotFile) {
        const int rc = shot(d, shotFile);
        XCloseDisplay(d);
        return rc;
    }
    if (selection) {
        const int rc = printSelection(d, selection, ownedSince, timeoutMs);
        XCloseDisplay(d);
        return rc;
    }
    if (clickAt) {
        const int rc = clickAndWatch(d, clickAt, watch, button, timeoutMs);
        XCloseDisplay(d);
        return rc;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(d);

    Window target = 0;
    const long long findUntil = nowMs() + (long long)(findSeconds * 1000);
    while (!target && !stopped) {
        target = findWindow(d, root, name, ping, 0);
        if (target || nowMs() > findUntil) {
            break;
        }
        poll(NULL, 0, 100);
    }
    if (!target) {
        fprintf(stderr, "winping: no window named \"%s\" that answers pings\n", name);
        XCloseDisplay(d);
        return 1;
    }
    if (close) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, target, False, NoEventMask, &e);
        XCloseDisplay(d);
        return 0;
    }
    /* The echo comes to the root window with the structure masks. */
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    XFlush(d);

    /* Sent pings by serial (the time stamp field): when each went out. */
    static long long sentAt[MAX_PENDING];
    static char answered[MAX_PENDING];
    long sent = 0, replies = 0;
    long long longest = 0;
    const long long start = nowMs();
    const long long end = seconds > 0 ? start + (long long)(seconds * 1000) : 0;
    long long nextPing = start;
    long long graceUntil = 0; /* set when the sending has ended */
    for (;;) {
        long long now = nowMs();
        if (!graceUntil && (stopped || (end && now >= end))) {
            graceUntil = now + graceMs;
        }
        if (graceUntil && (now >= graceUntil || replies == sent)) {
            break;
        }
        if (!graceUntil && now >= nextPing && sent < MAX_PENDING) {
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)ping;
            e.xclient.data.l[1] = sent + 1; /* the serial, echoed back */
            e.xclient.data.l[2] = (long)target;
            XSendEvent(d, target, False, NoEventMask, &e);
            XFlush(d);
            sentAt[sent] = now;
            answered[sent] = 0;
            ++sent;
            nextPing += intervalMs;
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        long long wait = graceUntil ? 20 : nextPing - nowMs();
        if (end && !graceUntil) {
            const long long left = end - nowMs();
            wait = left < wait ? left : wait;
        }
        if (XPending(d) == 0) {
            poll(&p, 1, wait > 0 ? (int)wait : 0);
        }
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != ClientMessage || e.xclient.message_type != protocols ||
                (Atom)e.xclient.data.l[0] != ping || (Window)e.xclient.data.l[2] != target) {
                continue;
            }
            const long serial = e.xclient.data.l[1];
            if (serial >= 1 && serial <= sent && !answered[serial - 1]) {
                answered[serial - 1] = 1;
                ++replies;
                const long long waited = nowMs() - sentAt[serial - 1];
                longest = waited > longest ? waited : longest;
            }
        }
    }
    const long long finish = nowMs();
    long unanswered = 0;
    for (long i = 0; i < sent; ++i) {
        if (!answered[i]) {
            ++unanswered;
            const long long waited = finish - sentAt[i];
            longest = waited > longest ? waited : longest;
        }
    }
    printf("winping: window 0x%lx pings %ld answered %ld longest_ms %lld unanswered %ld\n",
           (unsigned long)target, sent, replies, longest, unanswered);
    fflush(stdout);
    XCloseDisplay(d);
    return 0;
}
