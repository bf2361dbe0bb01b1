/*
 * Builds the client of the supervisor's change feed on first request and passes its job and worker
 * changes to two pacers, while its connection state goes out as feedConnectionChanged. It also
 * holds the current job, frame and instance, storing each new selection before signalling it.
 * feed() reads the ports only while building a client, so setFeedPorts() has to come before that;
 * after releaseFeed() the next feed() call builds a new one.
 */
#include "context/FarmContext.h"

#include <QUrl>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "model/FrameItem.h"
#include "model/InstanceItem.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "type/VornJob.h"

namespace context {

namespace {

// Ports given by setFeedPorts; otherwise the settings hold them.
struct GivenPorts {
    bool given = false;
    int feed = proxy::webSocketPort;
    int catchUp = proxy::proxyCatchUpPort;
};
// One static record for the whole process, so ports given once apply to every FarmContext.
GivenPorts& givenPorts() {
    static GivenPorts ports;
    return ports;
}

// A port setting's value; its default (with a warning) when the value is no
// port.
int portSetting(const type::ConfigDetail& detail) {
    const int fallback = detail.defaultValue.toInt();
    const std::shared_ptr<config::IConfig> setting = config::ConfigManager::config(detail);
    // A setting that does not exist gives the default without a warning.
    if (!setting) {
        return fallback;
    }
    const QVariant value = setting->value();
    bool ok = false;
    const int port = value.toInt(&ok);
    // Text that is no number clears ok; 70000 converts but lies above 65535. Both end at the
    // default.
    if (!ok || port < 1 || port > 65535) {
        logging::LogManager::log(QStringLiteral("WARNING"),
                                 QStringLiteral("The setting %1 is no port (%2); using %3")
                                     .arg(detail.key, value.toString())
                                     .arg(fallback),
                                 QStringLiteral(__FILE__), __LINE__);
        return fallback;
    }
    return port;
}

}  // namespace

FarmContext::FarmContext(QObject* parent) : QObject(parent) {
    setFeedInterval(listFeedIntervalMs);
}

FarmContext::~FarmContext() {
    releaseFeed();
}

void FarmContext::setFeedPorts(int feedPort, int catchUpPort) {
    GivenPorts& ports = givenPorts();
    // A feed port of zero or less hands the choice back to the settings, for both ports.
    ports.given = feedPort > 0;
    ports.feed = feedPort;
    ports.catchUp = catchUpPort;
}

QPair<int, int> FarmContext::feedPorts() {
    const GivenPorts& ports = givenPorts();
    if (ports.given) {
        return qMakePair(ports.feed, ports.catchUp);
    }
    return qMakePair(portSetting(config::constants::configVornChangeFeedPort),
                     portSetting(config::constants::configVornChangeFeedCatchUpPort));
}

void FarmContext::setFeedInterval(int milliseconds) {
    jobPacer_.setInterval(milliseconds);
    workerPacer_.setInterval(milliseconds);
}

std::shared_ptr<proxy::VornSupervisorProxyClient> FarmContext::feed() {
    if (!feed_) {
        // Made once: the address is the supervisor known at this moment.
        const QPair<int, int> ports = feedPorts();
        const QUrl url(QStringLiteral("ws://%1:%2")
                           .arg(config::InternalConfigManager::supervisorAddress())
                           .arg(ports.first));
        feed_ = std::make_shared<proxy::VornSupervisorProxyClient>(url);
        feed_->setCatchUpPort(ports.second);
        using Client = proxy::VornSupervisorProxyClient;
        // Queued, so the pacer's slot runs later from its own thread's event loop and not inside
        // the client's emit.
        connect(feed_.get(), &Client::jobsUpdated, &jobPacer_, &FeedPacer::applyUpdates,
                Qt::QueuedConnection);
        connect(feed_.get(), &Client::jobsRemoved, &jobPacer_, &FeedPacer::applyRemovals,
                Qt::QueuedConnection);
        connect(feed_.get(), &Client::workersUpdated, &workerPacer_, &FeedPacer::applyUpdates,
                Qt::QueuedConnection);
        connect(feed_.get(), &Client::workersRemoved, &workerPacer_, &FeedPacer::applyRemovals,
                Qt::QueuedConnection);
        connect(feed_.get(), &proxy::VornSupervisorProxyClient::connected, this,
                [this] { emit feedConnectionChanged(true); });
        connect(feed_.get(), &proxy::VornSupervisorProxyClient::disconnected, this,
                [this] { emit feedConnectionChanged(false); });
    }
    return feed_;
}

// Keeps the client and its connections: feed() goes on returning the same object.
void FarmContext::stopFeed() {
    if (feed_) {
        feed_->stop();
    }
}

void FarmContext::releaseFeed() {
    if (feed_) {
        feed_->stop();
        // Callers of feed() share ownership, so the reset below need not destroy the client; its
        // connections to this object are therefore cut explicitly.
        feed_->disconnect(this);
        feed_->disconnect(&jobs_);
        feed_->disconnect(&workers_);
        feed_.reset();
    }
}

void FarmContext::clearCurrentJob() {
    currentJob_.reset();
    currentFrame_.reset();
    currentInstance_.reset();
    // -1 stands where setCurrentJob() passes a job's id. Frame and instance are emptied without
    // signals of their own; listeners learn of it through the null job.
    jobs_.holdWhole(-1);
    emit currentJobChanged(nullptr);
}

// Leaves the current frame and instance untouched. The job list is told which job to hold before
// the signal goes out, so listeners find both already switched.
void FarmContext::setCurrentJob(const std::shared_ptr<type::VornJob>& job) {
    VN_ASSERT(job != nullptr, QStringLiteral("Trying to set an invalid job item"));
    currentJob_ = job;
    jobs_.holdWhole(job->id);
    emit currentJobChanged(currentJob_);
}

// Listeners get a raw pointer, which this object keeps alive only until another frame is set or
// the job is cleared.
void FarmContext::setCurrentFrame(const std::shared_ptr<model::FrameItem>& frame) {
    VN_ASSERT(frame != nullptr, QStringLiteral("Trying to set an invalid frame item"));
    currentFrame_ = frame;
    emit currentFrameChanged(currentFrame_.get());
}

// Only the id is signalled, read from the stored instance, which is why null is refused first.
void FarmContext::setCurrentInstance(const std::shared_ptr<model::InstanceItem>& instance) {
    VN_ASSERT(instance != nullptr, QStringLiteral("Trying to set an invalid instance item"));
    currentInstance_ = instance;
    emit currentInstanceChanged(currentInstance_->id());
}

}  // namespace context
