#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "logging/LogManager.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The write end is read by the handler: a plain int, set before the
// handlers are installed and cleared after they are gone.
int gPipe[2] = {-1, -1};
std::atomic<bool> gHeld{false};
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];

extern "C" void onTerminationSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request: this one adds nothing.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    bool expected = false;
    if (!gHeld.compare_exchange_strong(expected, true)) {
        VN_LOG_WARNING(QStringLiteral("The end-of-program signals are already caught"));
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) {
        VN_LOG_WARNING(QStringLiteral("The end-of-program signals cannot be caught: no pipe"));
        gHeld = false;
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    restoreHandlers();
    delete notifier_;
    notifier_ = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
    gHeld = false;
}

void TerminationSignals::restoreHandlers() {
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    int received = 0;
    while (::read(gPipe[0], &byte, 1) == 1) {
        received = received == 0 ? byte : received;
    }
    if (received == 0) {
        return;
    }
    // A second request while this one is handled ends the program at once.
    restoreHandlers();
    VN_LOG_INFO(QStringLiteral("Signal %1 received: the program ends").arg(received));
    emit terminationRequested(received);
}

}  // namespace platform
