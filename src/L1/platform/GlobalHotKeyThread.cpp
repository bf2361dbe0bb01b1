#include "platform/GlobalHotKeyThread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>
#include <exception>
#include <mutex>
#include <set>

#include "config/Constants.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"

// Xlib last: its macros clash with Qt names.
#include "platform/Xhk.h"

namespace platform {

namespace {

constexpr unsigned int kShiftMask = 1;    // ShiftMask
constexpr unsigned int kControlMask = 4;  // ControlMask
constexpr unsigned int kMod1Mask = 8;     // Mod1Mask (Alt)

#ifdef VORNUI_HAVE_X11
#ifdef VORNUI_HAVE_XIO_EXIT_HANDLER
// Xlib ends the process when a server connection breaks. For the hot-key
// connections only, the break just ends the serving: the process-wide I/O
// error handler returns for them (and passes every other connection on to
// the handler it replaced), and their exit handler marks them lost. The
// lock and the set are never destroyed, like the process's hot-key thread
// (ShortcutThread), which may still be serving while the process exits.
std::mutex& lostHandlerMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}
std::set<Display*>& hotKeyDisplays() {
    static std::set<Display*>* const displays = new std::set<Display*>;
    return *displays;
}
XIOErrorHandler previousIOHandler = nullptr;

int ioErrorHandler(Display* display) {
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(lostHandlerMutex());
        if (hotKeyDisplays().count(display) != 0) {
            return 0;
        }
        previous = previousIOHandler;
    }
    return previous != nullptr ? previous(display) : 0;
}

void markConnectionLost(Display*, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

void watchConnection(Display* display, std::atomic<bool>* lost) {
    std::lock_guard<std::mutex> lock(lostHandlerMutex());
    static const bool installed = [] {
        previousIOHandler = XSetIOErrorHandler(ioErrorHandler);
        return true;
    }();
    (void)installed;
    hotKeyDisplays().insert(display);
    XSetIOErrorExitHandler(display, markConnectionLost, lost);
}

void forgetConnection(Display* display) {
    std::lock_guard<std::mutex> lock(lostHandlerMutex());
    hotKeyDisplays().erase(display);
}
#endif

void toggleWindow(xhkEvent, void* window, void*, void*) {
    VN_ASSERT(window != nullptr, QStringLiteral("Invalid main window"));
    QMetaObject::invokeMethod(static_cast<QObject*>(window), "toggleMiniJobView",
                              Qt::QueuedConnection);
}
#endif

}  // namespace

GlobalHotKeyThread::GlobalHotKeyThread() {
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe_[0] = wakePipe_[1] = -1;
    }
}

GlobalHotKeyThread::~GlobalHotKeyThread() {
    stop();
    for (int& fd : wakePipe_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void GlobalHotKeyThread::start(const QString& shortcut, QObject* window) {
    // The running thread reads both fields: it ends before they change.
    stop();
    wait();
    {
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        shortcut_ = shortcut;
        window_ = window;
    }
    stopRequested_ = false;
    drainWakePipe();
    QThread::start(QThread::InheritPriority);
}

void GlobalHotKeyThread::stop() {
    if (!isRunning()) {
        return;
    }
    stopRequested_ = true;
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        while (::write(wakePipe_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    wait();
}

void GlobalHotKeyThread::drainWakePipe() {
    if (wakePipe_[0] < 0) {
        return;
    }
    char buffer[64];
    while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
}

bool GlobalHotKeyThread::parseShortcut(const QString& shortcut, unsigned long* keysym,
                                       unsigned int* modifiers) {
    if (shortcut.isEmpty()) {
        return false;
    }
    const QChar last = shortcut.back();
    const ushort code = last.unicode();
    // The key symbols of digits and capital letters equal their codes.
    if (!((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))) {
        return false;
    }
    unsigned int mods = 0;
    if (shortcut.contains(QLatin1String("SHIFT"), Qt::CaseSensitive)) {
        mods |= kShiftMask;
    }
    if (shortcut.contains(QLatin1String("CTRL"), Qt::CaseSensitive)) {
        mods |= kControlMask;
    }
    if (shortcut.contains(QLatin1String("ALT"), Qt::CaseSensitive)) {
        mods |= kMod1Mask;
    }
    if (mods == 0) {
        return false;
    }
    *keysym = code;
    *modifiers = mods;
    return true;
}

void GlobalHotKeyThread::run() {
    grabbing_ = false;
    QObject* window = nullptr;
    QString shortcut;
    {
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        window = window_;
        shortcut = shortcut_;
    }
    unsigned long keysym = 0;
    unsigned int modifiers = 0;
    if (window == nullptr || shortcut.isEmpty() || !parseShortcut(shortcut, &keysym, &modifiers)) {
        return;
    }
    // An exception must not leave run(): it would end the whole process.
    try {
        serve(keysym, modifiers, window);
    } catch (const std::exception& e) {
        logging::LogManager::log(
            config::constants::logLevelError,
            QStringLiteral("Global hot key ended: %1").arg(QString::fromLocal8Bit(e.what())),
            QStringLiteral(__FILE__), __LINE__);
    }
    grabbing_ = false;
}

void GlobalHotKeyThread::serve(unsigned long keysym, unsigned int modifiers, QObject* window) {
#ifdef VORNUI_HAVE_X11
    xhkConfig* config = xhkInit(nullptr);
    if (config == nullptr) {
        return;
    }
    std::atomic<bool> lost{false};
#ifdef VORNUI_HAVE_XIO_EXIT_HANDLER
    watchConnection(xhkGetXDisplay(config), &lost);
#endif
    const bool bound = xhkBindKey(config, 0, keysym, modifiers, xhkKeyPress, toggleWindow, window,
                                  nullptr, nullptr) == 0;
    grabbing_ = bound;
    Display* display = xhkGetXDisplay(config);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    const nfds_t count = wakePipe_[0] >= 0 ? 2 : 1;
    while (!stopRequested_ && !lost) {
        // Handles everything already read or readable, then sleeps until
        // the server sends more or stop() writes to the pipe. A full wait
        // inside Xlib could not be interrupted.
        xhkPollKeys(config, 0);
        if (stopRequested_ || lost) {
            break;
        }
        fds[0].revents = fds[1].revents = 0;
        const int ready = ::poll(fds, count, count == 2 ? -1 : 100);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            break;
        }
    }
    // Ungrab explicitly and wait for the server, so that a registration
    // that follows at once (also of the same key) finds the key free.
    grabbing_ = false;
    if (!lost) {
        xhkUnBindKey(config, 0, keysym, modifiers, xhkKeyPress);
    }
    xhkClose(config);
#ifdef VORNUI_HAVE_XIO_EXIT_HANDLER
    // After the close, which may still meet the broken connection.
    forgetConnection(display);
#endif
#else
    (void)keysym;
    (void)modifiers;
    (void)window;
#endif
}

namespace ShortcutThread {

GlobalHotKeyThread& thread() {
    // Never destroyed: a QThread object must not die while its thread
    // runs, and the key may be served until the process exits.
    static GlobalHotKeyThread* const instance = new GlobalHotKeyThread;
    return *instance;
}

}  // namespace ShortcutThread

}  // namespace platform
