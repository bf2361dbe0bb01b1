#pragma once

// The supervisor proxy for the farmsim program: the proxy served from a
// thread of its own, so that the program's main loop stays as it is. Makes
// the Qt application object the proxy's event loop needs when there is none.
//
// The proxy is made, started and deleted on its thread; calls from other
// threads go through a queue of work under a standard mutex, and the thread
// is woken for them by an event that carries nothing. What a call hands
// over is thus ordered by that mutex (and the thread's start and end),
// never by Qt's event queue alone.

#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "farmsim/proxy/FarmSimProxy.h"

class QCoreApplication;
class QObject;

class FarmSimProxyRunner {
public:
    FarmSimProxyRunner(FarmSim& sim, const FarmSimProxyOptions& options);
    ~FarmSimProxyRunner();
    FarmSimProxyRunner(const FarmSimProxyRunner&) = delete;
    FarmSimProxyRunner& operator=(const FarmSimProxyRunner&) = delete;

    /// Opens the ports; false with `error` set when one cannot be opened.
    bool start(std::string& error);
    /// Closes the ports and ends the thread.
    void stop();
    /// Starts a flood on the proxy's thread (see FarmSimProxy::startFlood);
    /// its start and end are written to standard output ("farmsim: flood
    /// ended: ...").
    void startFlood(const FarmSimFloodOptions& options);
    /// Runs `work` on the proxy's thread and waits for it (tests reach the
    /// proxy's controls so); nothing runs without a started proxy.
    void call(const std::function<void(FarmSimProxy&)>& work);
    int feedPort() const { return feedPort_; }
    int catchUpPort() const { return catchUpPort_; }

private:
    struct Work {
        std::function<void(FarmSimProxy&)> run;
        std::shared_ptr<bool> done;  // set under the mutex once it ran
    };
    /// Queues work and wakes the proxy's thread; waits when asked to.
    void post(std::function<void(FarmSimProxy&)> work, bool wait);
    /// Runs the queued work (proxy's thread).
    void runQueued();

    FarmSim& sim_;
    FarmSimProxyOptions options_;
    std::unique_ptr<QCoreApplication> app_;
    QThread thread_;
    // Lives on the proxy's thread: the proxy and the receiver of wake-ups.
    FarmSimProxy* proxy_ = nullptr;
    QObject* mailbox_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> work_;
    bool started_ = false;
    bool running_ = false;
    std::string problemText_;
    int feedPort_ = -1;
    int catchUpPort_ = -1;
};
