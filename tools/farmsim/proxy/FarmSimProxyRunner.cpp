#include "farmsim/proxy/FarmSimProxyRunner.h"

#include <QCoreApplication>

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
    bool ok = false;
    QString problem;
    QMetaObject::invokeMethod(
        proxy_,
        [&] {
            ok = proxy_->start(&problem);
            feedPort_ = proxy_->feedPort();
            catchUpPort_ = proxy_->catchUpPort();
        },
        Qt::BlockingQueuedConnection);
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
