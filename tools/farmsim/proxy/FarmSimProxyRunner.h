#pragma once

// The supervisor proxy for the farmsim program: the proxy served from a
// thread of its own, so that the program's main loop stays as it is. Makes
// the Qt application object the proxy's event loop needs when there is none.

#include <QThread>
#include <memory>
#include <string>

#include "farmsim/proxy/FarmSimProxy.h"

class QCoreApplication;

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
    int feedPort() const { return feedPort_; }
    int catchUpPort() const { return catchUpPort_; }

private:
    FarmSim& sim_;
    FarmSimProxyOptions options_;
    std::unique_ptr<QCoreApplication> app_;
    QThread thread_;
    FarmSimProxy* proxy_ = nullptr;
    int feedPort_ = -1;
    int catchUpPort_ = -1;
};
