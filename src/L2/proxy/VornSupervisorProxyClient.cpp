#include "proxy/VornSupervisorProxyClient.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QThreadPool>
#include <QWebSocketProtocol>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

#include "config/Constants.h"
#include "logging/LogManager.h"
#include "proxy/FeedFrames.h"
#include "type/StreamSupport.h"
#include "type/ValueTypes.h"

namespace proxy {

namespace {

constexpr auto kDeliveryPause = std::chrono::milliseconds(100);

void warn(const QString& message) {
    logging::LogManager::log(QStringLiteral("WARNING"), message, QStringLiteral(__FILE__),
                             __LINE__);
}

QString listText(const QVariantList& values) {
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant& value : values) {
        parts << value.toString();
    }
    return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
}

qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

// What the GUI thread and the delivery task share. The task holds it by a
// shared pointer of its own, so that it stays valid should the task start
// only after the client is gone.
struct VornSupervisorProxyClient::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    // Messages waiting for delivery, by serial. A live frame waits with its
    // body still to be read (frame not empty): the delivery task reads it,
    // off the GUI thread.
    struct Pending {
        type::NetworkMessage message;
        QByteArray frame;
        // Set by a reader that found the body unreadable (with why).
        bool unreadable = false;
        QString error;
    };
    std::map<quint64, Pending> queue;
    // Counts the moves of delivery made by the GUI thread (a gap given up, a
    // restarted feed): a message read meanwhile is no longer the next one.
    quint64 epoch = 0;
    // The serial of the last message handed on; meaningless until the first
    // one (delivering is false: the next delivery takes the smallest queued).
    quint64 lastDelivered = 0;
    bool delivering = false;
    std::atomic<bool> running{true};
    bool started = false;
    bool finished = false;
    // Set when the client went away before the task started: it then ends at
    // once without touching the client.
    bool abandoned = false;
};

// Reading state of one catch-up connection.
struct CatchUpRead {
    quint64 from = 0;
    quint64 to = 0;
    quint64 generation = 0;
    bool haveCount = false;
    quint32 count = 0;
    qint64 bytes = 0;
    qint64 buffered = 0;
    bool done = false;
    QVector<type::NetworkMessage> messages;
};

VornSupervisorProxyClient::VornSupervisorProxyClient(const QUrl& url, QObject* parent)
    : QObject(parent),
      socket_(QString(), QWebSocketProtocol::Version13, nullptr),
      url_(url),
      shared_(std::make_shared<Shared>()),
      catchUpPort_(proxyCatchUpPort) {
    type::registerMetaTypes();
    qRegisterMetaType<QVariantList>("QVariantList");
    // A hostile proxy cannot make one frame take more than this.
    socket_.setMaxAllowedIncomingMessageSize(quint64(64) * 1024 * 1024);
    socket_.setMaxAllowedIncomingFrameSize(quint64(64) * 1024 * 1024);
    connect(&socket_, &QWebSocket::connected, this, &VornSupervisorProxyClient::onConnected);
    connect(&socket_, &QWebSocket::disconnected, this, &VornSupervisorProxyClient::onDisconnected);
    connect(&socket_, &QWebSocket::sslErrors, this, &VornSupervisorProxyClient::onSslErrors);
    connect(&socket_, &QWebSocket::binaryMessageReceived, this,
            &VornSupervisorProxyClient::onBinaryMessageReceived);

    stallTimer_.setInterval(100);
    connect(&stallTimer_, &QTimer::timeout, this, &VornSupervisorProxyClient::checkStall);
    stallTimer_.start();
    readers_.setMaxThreadCount(2);
    readers_.setExpiryTimeout(5000);

    socket_.open(url_);

    std::shared_ptr<Shared> shared = shared_;
    QThreadPool::globalInstance()->start([shared, this] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->abandoned) {
                shared->finished = true;
                return;
            }
            shared->started = true;
        }
        try {
            deliveryLoop();
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            QMetaObject::invokeMethod(
                this,
                [text] {
                    logging::LogManager::log(
                        QStringLiteral("ERROR"),
                        QStringLiteral("Change feed delivery failed: %1").arg(text),
                        QStringLiteral(__FILE__), __LINE__);
                },
                Qt::QueuedConnection);
        } catch (...) {
            QMetaObject::invokeMethod(
                this,
                [] {
                    logging::LogManager::log(QStringLiteral("ERROR"),
                                             QStringLiteral("Change feed delivery failed"),
                                             QStringLiteral(__FILE__), __LINE__);
                },
                Qt::QueuedConnection);
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->wake.notify_all();
    });
}

VornSupervisorProxyClient::~VornSupervisorProxyClient() {
    destroying_ = true;
    stallTimer_.stop();
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->running = false;
        shared_->wake.notify_all();
        if (!shared_->started) {
            shared_->abandoned = true;
        } else {
            shared_->wake.wait(lock, [this] { return shared_->finished; });
        }
        shared_->queue.clear();
    }
    readers_.clear();
    readers_.waitForDone();
    // No reconnection and no handler may run while the client goes away.
    disconnect();
    socket_.disconnect();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    socket_.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void VornSupervisorProxyClient::stop() {
    shared_->running = false;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake.notify_all();
}

void VornSupervisorProxyClient::setGapTimeout(int milliseconds) {
    gapTimeoutMs_ = qMax(1, milliseconds);
}

void VornSupervisorProxyClient::setQueueLimit(int messages) {
    queueLimit_ = qMax(1, messages);
}

void VornSupervisorProxyClient::setCatchUpLimits(qint64 maxBytes, int timeoutMs) {
    catchUpMaxBytes_ = qMax<qint64>(16, maxBytes);
    catchUpTimeoutMs_ = qMax(1, timeoutMs);
}

void VornSupervisorProxyClient::setReconnectDelay(int milliseconds) {
    reconnectDelayMs_ = qMax(0, milliseconds);
}

quint64 VornSupervisorProxyClient::lastDeliveredSerial() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->lastDelivered;
}

int VornSupervisorProxyClient::queuedCount() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return static_cast<int>(shared_->queue.size());
}

void VornSupervisorProxyClient::onConnected() {
    emit connected();
    if (everConnected_) {
        emit reconnected();
    }
    everConnected_ = true;
}

void VornSupervisorProxyClient::onDisconnected() {
    if (destroying_ || reconnecting_) {
        return;
    }
    // The window keeps working meanwhile: a timer, not a wait.
    reconnecting_ = true;
    QTimer::singleShot(reconnectDelayMs_, this, [this] {
        reconnecting_ = false;
        socket_.open(url_);
        emit disconnected();
    });
}

void VornSupervisorProxyClient::onSslErrors(const QList<QSslError>& errors) {
    for (const QSslError& error : errors) {
        qWarning() << "SSL ERROR:" << error;
    }
}

bool VornSupervisorProxyClient::rawNetworkDataToNetworkMessage(const QByteArray& frame,
                                                               type::NetworkMessage& message) {
    QString error;
    if (!frames::decodeFrame(frame, message, error)) {
        warn(QStringLiteral("Change feed: dropping frame of serial %1: %2")
                 .arg(static_cast<quint64>(message.serial))
                 .arg(error));
        return false;
    }
    return true;
}

void VornSupervisorProxyClient::onBinaryMessageReceived(const QByteArray& message) {
    const QByteArray frame =
        webSocketUseEncryption
            ? frames::descramble(message, config::constants::webSocketEncryptionKey)
            : message;
    qint64 wireSerial = 0;
    qint32 changeType = 0;
    if (!frames::peekHeader(frame, wireSerial, changeType)) {
        if (frames::peekSerial(frame, wireSerial) && wireSerial == 0) {
            return;
        }
        warn(QStringLiteral("Change feed: dropping frame of %1 bytes without a header")
                 .arg(frame.size()));
        return;
    }
    if (wireSerial == 0) {
        return;
    }
    if (!frames::isKnownChangeType(changeType)) {
        // Not recorded: the serial counts as missing and comes by catch-up.
        warn(QStringLiteral("Change feed: dropping frame of serial %1: unknown change type %2")
                 .arg(static_cast<quint64>(wireSerial))
                 .arg(changeType));
        return;
    }
    const quint64 serial = static_cast<quint64>(wireSerial);
    if (baseline_) {
        baseline_ = false;
    } else if (serial < lastReceived_) {
        warn(QStringLiteral("Change feed: serial %1 after %2, the proxy started again; "
                            "reloading")
                 .arg(serial)
                 .arg(lastReceived_));
        restartAt(serial);
    } else if (serial > lastReceived_ + 1) {
        requestMissingMessages(lastReceived_ + 1, serial - 1);
    }
    lastReceived_ = serial;
    type::NetworkMessage header;
    header.serial = wireSerial;
    header.changeType = changeType;
    enqueue(std::move(header), frame);
}

void VornSupervisorProxyClient::onUnreadableFrame(quint64 serial) {
    if (!destroying_) {
        requestMissingMessages(serial, serial);
    }
}

bool VornSupervisorProxyClient::enqueue(type::NetworkMessage message, const QByteArray& frame) {
    const quint64 serial = static_cast<quint64>(message.serial);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->delivering && serial <= shared_->lastDelivered) {
            return false;  // handed on already
        }
        const bool replaces = shared_->queue.count(serial) != 0;
        if (!replaces && static_cast<int>(shared_->queue.size()) >= queueLimit_) {
            // Logged outside the lock.
        } else {
            Shared::Pending& pending = shared_->queue[serial];
            pending.message = std::move(message);
            pending.frame = frame;
            pending.unreadable = false;
            shared_->wake.notify_all();
            if (!frame.isEmpty()) {
                readAhead(serial, frame);
            }
            return true;
        }
    }
    warn(QStringLiteral("Change feed: queue full (%1 messages), dropping serial %2")
             .arg(queueLimit_)
             .arg(serial));
    return false;
}

void VornSupervisorProxyClient::readAhead(quint64 serial, const QByteArray& frame) {
    // The body is read on a reader thread while the frame waits its turn;
    // the delivery task reads it itself when it gets there first. The task
    // holds the shared state, never the client.
    std::shared_ptr<Shared> shared = shared_;
    readers_.start([shared, serial, frame] {
        type::NetworkMessage decoded;
        decoded.serial = static_cast<qint64>(serial);
        QString error;
        const bool ok = frames::decodeFrame(frame, decoded, error);
        std::lock_guard<std::mutex> lock(shared->mutex);
        auto it = shared->queue.find(serial);
        if (it == shared->queue.end() || !it->second.frame.isSharedWith(frame)) {
            return;  // taken or replaced meanwhile
        }
        if (ok) {
            it->second.message = std::move(decoded);
            it->second.frame.clear();
        } else {
            it->second.unreadable = true;
            it->second.error = error;
        }
        shared->wake.notify_all();
    });
}

void VornSupervisorProxyClient::restartAt(quint64 serial) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->queue.clear();
        shared_->delivering = true;
        shared_->lastDelivered = serial - 1;
        ++shared_->epoch;
    }
    ++generation_;
    stalledAt_ = 0;
    emit reconnected();
}

void VornSupervisorProxyClient::checkStall() {
    if (!shared_->running) {
        return;
    }
    bool stalled = false;
    quint64 next = 0;
    quint64 firstQueued = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->delivering && !shared_->queue.empty()) {
            next = shared_->lastDelivered + 1;
            firstQueued = shared_->queue.begin()->first;
            stalled = firstQueued > next;
        }
    }
    if (!stalled) {
        stalledAt_ = 0;
        return;
    }
    const qint64 now = monotonicMs();
    if (stalledAt_ != next) {
        stalledAt_ = next;
        stalledSinceMs_ = now;
        retried_ = false;
        return;
    }
    if (now - stalledSinceMs_ < gapTimeoutMs_) {
        return;
    }
    if (!retried_) {
        retried_ = true;
        stalledSinceMs_ = now;
        requestMissingMessages(next, firstQueued - 1);
        return;
    }
    warn(QStringLiteral("Change feed: serials %1 to %2 did not come; reloading the lists")
             .arg(next)
             .arg(firstQueued - 1));
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Delivery may have moved on meanwhile; never step back.
        if (shared_->lastDelivered + 1 < firstQueued) {
            shared_->lastDelivered = firstQueued - 1;
            ++shared_->epoch;
        }
        shared_->wake.notify_all();
    }
    stalledAt_ = 0;
    emit reconnected();
}

void VornSupervisorProxyClient::requestMissingMessages(quint64 from, quint64 to) {
    qDebug() << "Requesting missing messages" << from << to;
    if (from > to) {
        return;  // nothing is missing
    }
    auto* socket = new QTcpSocket(this);
    auto read = std::make_shared<CatchUpRead>();
    read->from = from;
    read->to = to;
    read->generation = generation_;
    ++catchUps_;
    QPointer<QTcpSocket> guard(socket);
    auto release = [this, socket, read](const QString& problem) {
        if (read->done) {
            return;
        }
        read->done = true;
        --catchUps_;
        if (!problem.isEmpty()) {
            warn(QStringLiteral("Change feed: catch-up of serials %1 to %2 failed: %3")
                     .arg(read->from)
                     .arg(read->to)
                     .arg(problem));
        }
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QTcpSocket::connected, this, [socket, from, to] {
        socket->write(
            frames::encodeCatchUpRequest(static_cast<qint64>(from), static_cast<qint64>(to)));
        socket->flush();
    });
    connect(socket, &QTcpSocket::disconnected, this, [release, read] {
        if (!read->done) {
            release(QStringLiteral("the proxy closed the connection before the reply was whole"));
        }
    });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [release, socket](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError) {
                    release(socket->errorString());
                }
            });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, read, release] {
        if (read->done) {
            return;
        }
        read->bytes += socket->bytesAvailable() - read->buffered;
        if (read->bytes > catchUpMaxBytes_) {
            release(QStringLiteral("reply larger than %1 bytes").arg(catchUpMaxBytes_));
            return;
        }
        QDataStream in(socket);
        type::stream::prepareStream(in);
        auto readPart = [&in](auto&& reader) {
            in.startTransaction();
            reader();
            if (in.commitTransaction()) {
                return 1;
            }
            if (in.status() == QDataStream::ReadPastEnd) {
                in.resetStatus();
                return 0;  // wait for more
            }
            return -1;
        };
        if (!read->haveCount) {
            const int r = readPart([&] { in >> read->count; });
            if (r < 0) {
                release(QStringLiteral("unreadable count"));
                return;
            }
            if (r == 0) {
                read->buffered = socket->bytesAvailable();
                return;
            }
            read->haveCount = true;
            const quint64 asked = read->to - read->from + 1;
            if (read->count > asked || read->count > static_cast<quint32>(queueLimit_)) {
                release(QStringLiteral("%1 messages announced for %2 serials")
                            .arg(read->count)
                            .arg(asked));
                return;
            }
        }
        while (static_cast<quint32>(read->messages.size()) < read->count) {
            type::NetworkMessage message;
            const int r = readPart([&] { in >> message; });
            if (r < 0) {
                release(QStringLiteral("unreadable message after %1 of %2")
                            .arg(read->messages.size())
                            .arg(read->count));
                return;
            }
            if (r == 0) {
                read->buffered = socket->bytesAvailable();
                return;
            }
            read->messages.append(std::move(message));
        }
        const QVector<type::NetworkMessage> messages = std::move(read->messages);
        release(QString());
        if (read->generation != generation_) {
            qDebug() << "Dropping the catch-up of a feed that started again";
            return;
        }
        for (const type::NetworkMessage& message : messages) {
            qDebug().noquote() << "\tSerial:" << static_cast<quint64>(message.serial);
            qDebug().noquote() << "\tType:" << message.changeType;
            qDebug().noquote() << "\tIDs:" << listText(message.removedIds);
            qDebug().noquote() << "\tData:" << listText(message.updates.keys());
            const quint64 serial = static_cast<quint64>(message.serial);
            if (serial < read->from || serial > read->to) {
                warn(QStringLiteral("Change feed: catch-up brought serial %1 outside %2 to %3")
                         .arg(serial)
                         .arg(read->from)
                         .arg(read->to));
                continue;
            }
            enqueue(message);
        }
    });
    // Released when it takes too long in all, connected or not.
    QTimer::singleShot(catchUpTimeoutMs_, socket, [release, read] {
        if (!read->done) {
            release(QStringLiteral("no whole reply in time"));
        }
    });
    socket->connectToHost(url_.host(QUrl::FullyDecoded), static_cast<quint16>(catchUpPort_),
                          QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void VornSupervisorProxyClient::deliveryLoop() {
    Shared& s = *shared_;
    while (s.running) {
        Shared::Pending pending;
        bool have = false;
        quint64 epoch = 0;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            if (!s.delivering) {
                if (!s.queue.empty()) {
                    auto first = s.queue.begin();
                    pending = std::move(first->second);
                    s.queue.erase(first);
                    have = true;
                }
            } else {
                // Serials below the next one can never go out: drop them.
                const quint64 next = s.lastDelivered + 1;
                while (!s.queue.empty() && s.queue.begin()->first < next) {
                    s.queue.erase(s.queue.begin());
                }
                auto it = s.queue.find(next);
                if (it != s.queue.end()) {
                    pending = std::move(it->second);
                    s.queue.erase(it);
                    have = true;
                }
            }
            if (!have) {
                s.wake.wait_for(lock, kDeliveryPause);
                continue;
            }
            epoch = s.epoch;
            if (pending.frame.isEmpty()) {
                s.delivering = true;
                s.lastDelivered = static_cast<quint64>(pending.message.serial);
            }
        }
        if (!pending.frame.isEmpty()) {
            // A live frame whose body no reader has read yet: read here.
            const quint64 serial = static_cast<quint64>(pending.message.serial);
            type::NetworkMessage decoded;
            decoded.serial = pending.message.serial;
            bool readable = false;
            if (pending.unreadable) {
                warn(QStringLiteral("Change feed: dropping frame of serial %1: %2")
                         .arg(serial)
                         .arg(pending.error));
            } else {
                readable = rawNetworkDataToNetworkMessage(pending.frame, decoded);
            }
            if (!readable) {
                // Fetched again by catch-up; delivery waits for it.
                QMetaObject::invokeMethod(
                    this, [this, serial] { onUnreadableFrame(serial); }, Qt::QueuedConnection);
                continue;
            }
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.epoch != epoch) {
                continue;  // delivery was moved meanwhile
            }
            s.delivering = true;
            s.lastDelivered = serial;
            pending.message = std::move(decoded);
        }
        if (s.running) {
            processNetworkMessage(pending.message);
        }
    }
}

void VornSupervisorProxyClient::processNetworkMessage(const type::NetworkMessage& message) {
    switch (message.changeType) {
        case type::NetworkMessage::JobsUpdated:
            emit jobsUpdated(message.updates);
            break;
        case type::NetworkMessage::JobsRemoved:
            emit jobsRemoved(message.removedIds);
            break;
        case type::NetworkMessage::WorkersUpdated:
            emit workersUpdated(message.updates);
            break;
        case type::NetworkMessage::WorkersRemoved:
            emit workersRemoved(message.removedIds);
            break;
        default:
            break;
    }
}

}  // namespace proxy
