#include "proxy/VornSupervisorProxyClient.h"

#include <utility>

#include "farm/CachedFarmQueries.h"
#include "proxy/FeedReader.h"
#include "type/ValueTypes.h"
#include "util/ThreadHandOver.h"

namespace proxy {

namespace {
// Whatever the lists reload after this starts from the farm as it is now:
// the proxy met again may be another farm's, and what the feed lost must
// not come back from answers cached before. Done before the reload is
// asked for, so that no reload can find an old answer first.
void forgetCachedFarm() {
    ::util::forgetQueryAnswers();
}
}  // namespace

VornSupervisorProxyClient::VornSupervisorProxyClient(const QUrl& url, QObject* parent)
    : QObject(parent), url_(url), exchange_(std::make_shared<FeedExchange>()) {
    type::registerMetaTypes();
    qRegisterMetaType<QVariantList>("QVariantList");
    exchange_->catchUpPort = proxyCatchUpPort;
    readerThread_.setObjectName(QStringLiteral("change feed"));
    reader_ = new FeedReader(url_, exchange_);
    reader_->moveToThread(&readerThread_);
    // The reader ends on its own thread, sockets and all.
    connect(&readerThread_, &QThread::started, reader_, &FeedReader::start);
    connect(&readerThread_, &QThread::finished, reader_, &QObject::deleteLater);
    connect(reader_, &FeedReader::batchReady, this, &VornSupervisorProxyClient::takeBatch,
            Qt::QueuedConnection);
    connect(reader_, &FeedReader::socketConnected, this,
            &VornSupervisorProxyClient::onSocketConnected, Qt::QueuedConnection);
    connect(reader_, &FeedReader::socketDisconnected, this,
            &VornSupervisorProxyClient::disconnected, Qt::QueuedConnection);
    readerThread_.start();
}

VornSupervisorProxyClient::~VornSupervisorProxyClient() {
    exchange_->running = false;
    // The reader ends on its thread (deleted there, with its connections to
    // the client, which this thread used last); what it posted to the client
    // meanwhile is dropped with the client. The reader is not touched from
    // here, and the thread's end is handed over through Qt's event loop:
    // marked for the thread sanitizer.
    util::handOver(exchange_.get());
    readerThread_.quit();
    readerThread_.wait();
}

void VornSupervisorProxyClient::stop() {
    exchange_->running = false;
}

void VornSupervisorProxyClient::takeBatch() {
    std::unique_ptr<FeedBatch> batch;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        batch = std::move(exchange_->outbox);
    }
    if (!batch) {
        return;
    }
    if (exchange_->running) {
        if (batch->messages() > 0) {
            std::lock_guard<std::mutex> lock(exchange_->mutex);
            exchange_->lastDelivered = batch->lastSerial();
        }
        if (batch->reload()) {
            forgetCachedFarm();
            emit reconnected();
        }
        // The sets are disjoint (an item's last change wins), so the order of
        // the four makes no difference to the lists.
        if (batch->hasJobRemovals()) {
            emit jobsRemoved(batch->jobRemovals());
        }
        if (batch->hasJobUpdates()) {
            emit jobsUpdated(batch->jobUpdates());
        }
        if (batch->hasWorkerRemovals()) {
            emit workersRemoved(batch->workerRemovals());
        }
        if (batch->hasWorkerUpdates()) {
            emit workersUpdated(batch->workerUpdates());
        }
    }
    // The rows go with the batch, here: the reader's thread never frees what
    // a receiver may still share.
    batch.reset();
    emit reader_->batchTaken();
}

void VornSupervisorProxyClient::onSocketConnected() {
    emit connected();
    if (everConnected_) {
        forgetCachedFarm();
        emit reconnected();
    }
    everConnected_ = true;
}

void VornSupervisorProxyClient::setGapTimeout(int milliseconds) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->gapTimeoutMs = qMax(1, milliseconds);
}

int VornSupervisorProxyClient::gapTimeout() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->gapTimeoutMs;
}

void VornSupervisorProxyClient::setQueueLimit(int messages) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->queueLimit = qMax(1, messages);
}

void VornSupervisorProxyClient::setQueueByteLimit(qint64 bytes) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->queueByteLimit = qMax<qint64>(1, bytes);
}

void VornSupervisorProxyClient::setBatchEntryLimit(int entries) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->batchEntryLimit = qMax(1, entries);
}

void VornSupervisorProxyClient::setBatchByteLimit(qint64 bytes) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->batchByteLimit = qMax<qint64>(1, bytes);
}

void VornSupervisorProxyClient::setCatchUpLimits(qint64 maxBytes, int timeoutMs) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->catchUpMaxBytes = qMax<qint64>(16, maxBytes);
    exchange_->catchUpTimeoutMs = qMax(1, timeoutMs);
}

void VornSupervisorProxyClient::setGapLimit(quint64 serials) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->gapLimit = qMax<quint64>(1, serials);
}

void VornSupervisorProxyClient::setRestartCoolDown(int milliseconds) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->restartCoolDownMs = qMax(0, milliseconds);
}

void VornSupervisorProxyClient::setCatchUpRetry(int firstMs, int mostMs,
                                                std::function<double()> random) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->catchUpRetryFirstMs = qMax(1, firstMs);
    exchange_->catchUpRetryMostMs = qMax(exchange_->catchUpRetryFirstMs, mostMs);
    exchange_->random = std::move(random);
}

void VornSupervisorProxyClient::setReconnectDelay(int milliseconds) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->reconnectDelayMs = qMax(0, milliseconds);
}

void VornSupervisorProxyClient::setCatchUpPort(int port) {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->catchUpPort = port;
}

int VornSupervisorProxyClient::catchUpPort() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->catchUpPort;
}

quint64 VornSupervisorProxyClient::lastReceivedSerial() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->lastReceived;
}

quint64 VornSupervisorProxyClient::lastDeliveredSerial() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->lastDelivered;
}

int VornSupervisorProxyClient::queuedCount() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->held;
}

int VornSupervisorProxyClient::catchUpsInFlight() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->catchUpsInFlight;
}

QAbstractSocket::SocketState VornSupervisorProxyClient::socketState() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->socketState;
}

VornSupervisorProxyClient::Statistics VornSupervisorProxyClient::statistics() const {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    return exchange_->statistics;
}

}  // namespace proxy
