#include "farmsim/proxy/FarmSimProxyRunner.h"

#include <QCoreApplication>
#include <mutex>

namespace {

int gArgc = 1;
char gName[] = "farmsim";
char* gArgv[] = {gName, nullptr};

}  // namespace

FarmSimProxyRunner::FarmSimProxyRunner(FarmSim& sim, const FarmSimProxyOptions& options)
    : sim_(sim), options_(options) {
    if (!QCoreApplication::instance()) {
        app_.reset(new QCoreApplication(gArgc, gArgv));
    }
}

FarmSimProxyRunner::~FarmSimProxyRunner() {
    stop();
}

bool FarmSimProxyRunner::start(std::string& error) {
    thread_.start();
    proxy_ = new FarmSimProxy(sim_, options_);
    proxy_->moveToThread(&thread_);
    // What the proxy's thread found, handed back under a lock of its own
    // (the blocking call's own hand-over is Qt's).
    struct Started {
        std::mutex mutex;
        bool ok = false;
        QString problem;
        int feedPort = -1;
        int catchUpPort = -1;
    } started;
    FarmSimProxy* const proxy = proxy_;
    QMetaObject::invokeMethod(
        proxy,
        [proxy, &started] {
            QString problem;
            const bool ok = proxy->start(&problem);
            std::lock_guard<std::mutex> lock(started.mutex);
            started.ok = ok;
            started.problem = problem;
            started.feedPort = proxy->feedPort();
            started.catchUpPort = proxy->catchUpPort();
        },
        Qt::BlockingQueuedConnection);
    bool ok = false;
    QString problem;
    {
        std::lock_guard<std::mutex> lock(started.mutex);
        ok = started.ok;
        problem = started.problem;
        feedPort_ = started.feedPort;
        catchUpPort_ = started.catchUpPort;
    }
    if (!ok) {
        error = problem.toStdString();
        stop();
    }
    return ok;
}

void FarmSimProxyRunner::stop() {
    if (proxy_) {
        FarmSimProxy* proxy = proxy_;
        proxy_ = nullptr;
        QMetaObject::invokeMethod(
            proxy, [proxy] { delete proxy; }, Qt::BlockingQueuedConnection);
    }
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
}
