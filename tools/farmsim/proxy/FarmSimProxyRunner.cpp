/*
 * Keeps a FarmSimProxy alive on a QThread and lets other threads hand it functions to run. The
 * thread's started handler builds the proxy and a Mailbox, then reports the outcome through flags
 * that start() waits on. From then on post() queues an item and wakes the Mailbox, whose event
 * handler drains the queue in runQueued(). The finished handler drains it a last time and deletes
 * both objects on that same thread. One mutex guards the queue and the object pointers, and one
 * condition variable signals both completed work and the thread's start and end.
 */
#include "farmsim/proxy/FarmSimProxyRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>

#include "util/ThreadHandOver.h"

namespace {

// QCoreApplication keeps references to argc and argv, so they have static storage and outlive
// app_.
int gArgc = 1;
char gName[] = "farmsim";
char* gArgv[] = {gName, nullptr};

// Receives the wake-ups of the proxy's thread: an event of its own type
// that carries nothing; the work is in the runner's queue.
class Mailbox : public QObject {
public:
    explicit Mailbox(std::function<void()> onWake) : onWake_(std::move(onWake)) {}
    static QEvent::Type wakeType() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    bool event(QEvent* event) override {
        // A wake-up was made on the posting thread (marked there).
        util::takeOver(event);
        if (event->type() == wakeType()) {
            onWake_();
            return true;
        }
        return QObject::event(event);
    }

private:
    std::function<void()> onWake_;
};

}  // namespace

FarmSimProxyRunner::FarmSimProxyRunner(FarmSim& sim, const FarmSimProxyOptions& options)
    : sim_(sim), options_(options) {
    if (!QCoreApplication::instance()) {
        app_.reset(new QCoreApplication(gArgc, gArgv));
    }
    Mailbox::wakeType();
    // Both run on the proxy's thread (direct: emitted there, no receiver).
    QObject::connect(&thread_, &QThread::started, [this] {
        auto* proxy = new FarmSimProxy(sim_, options_);
        QObject::connect(proxy, &FarmSimProxy::floodEnded, proxy, [](qint64 frames, qint64 ms) {
            std::printf("farmsim: flood ended: %lld frames in %lld ms\n",
                        static_cast<long long>(frames), static_cast<long long>(ms));
            std::fflush(stdout);
        });
        QObject::connect(proxy, &FarmSimProxy::clientCutOff, proxy, [](qint64 unsent) {
            std::printf("farmsim: change-feed client cut off: %lld bytes unread\n",
                        static_cast<long long>(unsent));
            std::fflush(stdout);
        });
        QObject::connect(proxy, &FarmSimProxy::catchUpCutOff, proxy, [](qint64 unsent) {
            std::printf("farmsim: catch-up connection closed: %lld bytes unread\n",
                        static_cast<long long>(unsent));
            std::fflush(stdout);
        });
        QString problem;
        const bool ok = proxy->start(&problem);
        auto* mailbox = new Mailbox([this] { runQueued(); });
        // The lock is taken only after proxy->start() and the Mailbox are done, so a waiter sees
        // the results together. A failed start also sets started_; otherwise start() would wait
        // forever.
        std::lock_guard<std::mutex> lock(mutex_);
        proxy_ = proxy;
        mailbox_ = mailbox;
        started_ = true;
        running_ = ok;
        feedPort_ = proxy->feedPort();
        catchUpPort_ = proxy->catchUpPort();
        if (!ok) {
            problemText_ = problem.toStdString();
        }
        changed_.notify_all();
    });
    QObject::connect(&thread_, &QThread::finished, [this] {
        // Items whose wake-up was not delivered before the event loop ended run here, while the
        // proxy still exists.
        runQueued();
        std::lock_guard<std::mutex> lock(mutex_);
        delete mailbox_;
        mailbox_ = nullptr;
        delete proxy_;
        proxy_ = nullptr;
        // Releases callers in post() whose item came too late for the last drain.
        running_ = false;
        changed_.notify_all();
    });
}

FarmSimProxyRunner::~FarmSimProxyRunner() {
    stop();
}

bool FarmSimProxyRunner::start(std::string& error) {
    thread_.start();
    bool ok = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
        ok = running_;
        error = problemText_;
    }
    if (!ok) {
        stop();
    }
    return ok;
}

void FarmSimProxyRunner::post(std::function<void(FarmSimProxy&)> work, bool wait) {
    // Shared by the queue entry and the waiter, as either may let go of it first.
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Before a successful start and after the end, work is dropped and even a waiting caller
        // returns at once.
        if (!running_ || !mailbox_) {
            return;
        }
        work_.push_back({std::move(work), done});
        auto* wake = new QEvent(Mailbox::wakeType());
        util::handOver(wake);
        // Posted under the mutex because the finished handler deletes the mailbox under it, so the
        // pointer cannot go stale in between.
        QCoreApplication::postEvent(mailbox_, wake);
    }
    if (wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Must not be reached on the proxy's thread, which would then wait for an item only it can
        // run.
        changed_.wait(lock, [&] { return *done || !running_; });
    }
}

void FarmSimProxyRunner::runQueued() {
    // One wake-up may run several items: after three quick posts the first may run all three, and
    // the later two find the queue empty.
    for (;;) {
        Work work;
        FarmSimProxy* proxy = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (work_.empty()) {
                return;
            }
            work = std::move(work_.front());
            work_.pop_front();
            proxy = proxy_;
        }
        // Runs without the mutex, so the work may itself take time or queue more without blocking
        // on it.
        if (proxy) {
            work.run(*proxy);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *work.done = true;
        changed_.notify_all();
    }
}

void FarmSimProxyRunner::startFlood(const FarmSimFloodOptions& options) {
    post(
        [options](FarmSimProxy& proxy) {
            // Checked before the proxy's startFlood, so the line is printed only if no flood was
            // already running.
            if (!proxy.flooding()) {
                std::printf("farmsim: flood of %d s started\n", options.seconds);
                std::fflush(stdout);
            }
            proxy.startFlood(options);
        },
        false);
}

void FarmSimProxyRunner::call(const std::function<void(FarmSimProxy&)>& work) {
    post(work, true);
}

void FarmSimProxyRunner::stop() {
    // Lets the destructor call this again after an explicit stop. wait() returns only after the
    // finished handler has run.
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    work_.clear();
}
