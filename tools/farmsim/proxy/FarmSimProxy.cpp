#include "farmsim/proxy/FarmSimProxy.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "farm/FarmRecordConversion.h"
#include "farm/ListRows.h"
// The client library's members include names that Qt defines as macros
// (slots): its headers are read with those macros set aside.
#pragma push_macro("slots")
#undef slots
#include "farmsim/FarmSim.h"
#pragma pop_macro("slots")
#include "proxy/FeedFrames.h"
#include "type/StreamSupport.h"

namespace {

std::uint64_t fingerprint(const type::VornItemData& row) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << row;
    return std::hash<std::string_view>()(std::string_view(bytes.constData(), bytes.size()));
}

type::VornItemData jobRow(const VnJob& job) {
    return util::jobItemData(util::vornJobFromVnJob(&job));
}

type::VornItemData workerRow(const VnHost& host) {
    return util::workerItemData(util::vornWorkerFromVnWorker(&host));
}

}  // namespace

FarmSimProxy::FarmSimProxy(FarmSim& sim, const FarmSimProxyOptions& options, QObject* parent)
    : QObject(parent),
      sim_(sim),
      options_(options),
      feed_(new QWebSocketServer(QStringLiteral("farmsim supervisor proxy"),
                                 QWebSocketServer::NonSecureMode, this)),
      catchUp_(new QTcpServer(this)),
      scanTimer_(this),
      floodTimer_(this) {
    clock_.start();
    floodTimer_.setInterval(1);
    connect(&floodTimer_, &QTimer::timeout, this, &FarmSimProxy::floodSome);
    connect(feed_, &QWebSocketServer::newConnection, this, &FarmSimProxy::onNewClient);
    connect(catchUp_, &QTcpServer::newConnection, this, &FarmSimProxy::onNewCatchUp);
    connect(&scanTimer_, &QTimer::timeout, this, [this] {
        if (clients_.isEmpty()) {
            // Nobody listens: no look at the farm (it may be large). The
            // next look with a client publishes what changed since the last
            // one, under the next serials, as a proxy that went on
            // publishing meanwhile would have: taken as a fresh start, the
            // changes of the time without clients were never told, and a
            // client that had its list from before it lost the feed (or
            // reloaded while the proxy had not looked yet) kept them
            // unchanged for good.
            ++looksWithoutClients_;
            return;
        }
        QElapsedTimer clock;
        clock.start();
        scan();
        // A look may cost more on a large farm than the interval allows: it
        // never takes more than a fifth of the time (or of the farm's lock).
        const qint64 spent = clock.elapsed();
        scanTimer_.setInterval(
            static_cast<int>(qBound<qint64>(options_.scanIntervalMs, spent * 5, 60 * 1000)));
    });
}

namespace {
// Unsent bytes of a client past which a flood waits for it.
constexpr qint64 kFloodBacklog = 4 * 1024 * 1024;
// Frames a flood publishes per turn of the event loop at most.
constexpr int kFloodTurn = 2000;
// The first id of a flood's removals: far beyond the farm's jobs.
constexpr int kFloodFirstId = 1000000000;
}  // namespace

FarmSimProxy::~FarmSimProxy() {
    stop();
    for (QTcpSocket* socket : catchUp_->findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
    }
}

bool FarmSimProxy::start(QString* error) {
    if (!feed_->listen(options_.bindAddress, static_cast<quint16>(options_.feedPort))) {
        if (error) {
            *error = QStringLiteral("proxy port %1: %2")
                         .arg(options_.feedPort)
                         .arg(feed_->errorString());
        }
        return false;
    }
    if (!catchUp_->listen(options_.bindAddress, static_cast<quint16>(options_.catchUpPort))) {
        if (error) {
            *error = QStringLiteral("catch-up port %1: %2")
                         .arg(options_.catchUpPort)
                         .arg(catchUp_->errorString());
        }
        feed_->close();
        return false;
    }
    scan();
    if (options_.scanIntervalMs > 0) {
        scanTimer_.start(options_.scanIntervalMs);
    }
    return true;
}

void FarmSimProxy::stop() {
    scanTimer_.stop();
    floodTimer_.stop();
    closeClients();
    feed_->close();
    catchUp_->close();
}

int FarmSimProxy::feedPort() const {
    return feed_->isListening() ? feed_->serverPort() : -1;
}

int FarmSimProxy::catchUpPort() const {
    return catchUp_->isListening() ? catchUp_->serverPort() : -1;
}

int FarmSimProxy::scan() {
    type::NetworkMessage jobs;
    jobs.changeType = type::NetworkMessage::JobsUpdated;
    type::NetworkMessage jobsGone;
    jobsGone.changeType = type::NetworkMessage::JobsRemoved;
    type::NetworkMessage workers;
    workers.changeType = type::NetworkMessage::WorkersUpdated;
    type::NetworkMessage workersGone;
    workersGone.changeType = type::NetworkMessage::WorkersRemoved;
    // The jobs are looked at in slices, the farm's lock held for one slice
    // at a time: a big farm's look (a row made of every job) takes seconds,
    // and the farm's requests are answered between the slices. The ids are
    // taken at once; a job gone by its slice is gone, one that came after
    // the ids were taken is seen by the next look.
    std::vector<int> ids;
    {
        auto lock = sim_.lock();
        const VnJobList& all = sim_.state().jobs();
        ids.reserve(static_cast<size_t>(all.length()));
        for (int i = 0; i < all.length(); ++i) {
            if (const VnJob* job = all.get(i)) {
                ids.push_back(job->id());
            }
        }
    }
    QHash<int, std::uint64_t> jobPrints;
    jobPrints.reserve(static_cast<int>(ids.size()));
    constexpr size_t kSlice = 2000;
    for (size_t from = 0; from < ids.size(); from += kSlice) {
        if (from > 0) {
            std::this_thread::yield();
        }
        auto lock = sim_.lock();
        FarmState& state = sim_.state();
        for (size_t i = from; i < ids.size() && i < from + kSlice; ++i) {
            const VnJob* job = state.findJob(ids[i]);
            if (job == nullptr) {
                continue;
            }
            type::VornItemData row = jobRow(*job);
            const std::uint64_t print = fingerprint(row);
            jobPrints.insert(job->id(), print);
            const auto seen = jobPrints_.constFind(job->id());
            if (baseline_ && (seen == jobPrints_.cend() || seen.value() != print)) {
                jobs.removedIds.append(job->id());
                jobs.updates.insert(job->id(), row);
            }
        }
    }
    for (auto it = jobPrints_.cbegin(); it != jobPrints_.cend(); ++it) {
        if (!jobPrints.contains(it.key())) {
            jobsGone.removedIds.append(it.key());
        }
    }
    {
        auto lock = sim_.lock();
        const FarmState& state = sim_.state();
        QHash<QString, std::uint64_t> workerPrints;
        for (int i = 0; i < state.hosts().length(); ++i) {
            const VnHost* host = state.hosts().get(i);
            type::VornItemData row = workerRow(*host);
            const QString name = QString::fromUtf8(host->name().value());
            const std::uint64_t print = fingerprint(row);
            workerPrints.insert(name, print);
            const auto seen = workerPrints_.constFind(name);
            if (baseline_ && (seen == workerPrints_.cend() || seen.value() != print)) {
                workers.removedIds.append(name);
                workers.updates.insert(name, row);
            }
        }
        for (auto it = workerPrints_.cbegin(); it != workerPrints_.cend(); ++it) {
            if (!workerPrints.contains(it.key())) {
                workersGone.removedIds.append(it.key());
            }
        }
        jobPrints_.swap(jobPrints);
        workerPrints_.swap(workerPrints);
    }
    int sent = 0;
    if (baseline_) {
        for (type::NetworkMessage* m : {&jobs, &jobsGone, &workers, &workersGone}) {
            if (!m->removedIds.isEmpty()) {
                publish(std::move(*m));
                ++sent;
            }
        }
    }
    baseline_ = true;
    return sent;
}

type::NetworkMessage FarmSimProxy::jobsMessage(const QList<int>& ids) {
    type::NetworkMessage message;
    message.changeType = type::NetworkMessage::JobsUpdated;
    auto lock = sim_.lock();
    for (int id : ids) {
        const VnJob* job = sim_.state().findJob(id);
        if (job) {
            message.removedIds.append(id);
            message.updates.insert(id, jobRow(*job));
        }
    }
    return message;
}

type::NetworkMessage FarmSimProxy::workersMessage(const QStringList& names) {
    type::NetworkMessage message;
    message.changeType = type::NetworkMessage::WorkersUpdated;
    auto lock = sim_.lock();
    for (const QString& name : names) {
        const VnHost* host = sim_.state().findHost(VnString(name.toUtf8().constData()));
        if (host) {
            message.removedIds.append(name);
            message.updates.insert(name, workerRow(*host));
        }
    }
    return message;
}

quint64 FarmSimProxy::publish(type::NetworkMessage message) {
    const quint64 serial = nextSerial_++;
    message.serial = static_cast<qint64>(serial);
    if (forgotten_.contains(serial)) {
        return serial;
    }
    QByteArray frame = proxy::frames::encodeFrame(message);
    // Written by a growing stream: up to twice its size until squeezed.
    frame.squeeze();
    if (!dropped_.contains(serial)) {
        for (QWebSocket* client : qAsConst(clients_)) {
            client->sendBinaryMessage(frame);
        }
        cutOffSlowReaders(frame.size());
    }
    const int rows = message.updates.size();
    historyRows_ += rows;
    historyBytes_ += frame.size();
    Kept kept{frame, rows, nullptr};
    if (!proxy::frames::isKnownChangeType(message.changeType)) {
        kept.unread = std::make_shared<type::NetworkMessage>(std::move(message));
    }
    history_[serial] = std::move(kept);
    // Bounded in messages, in the rows they carry and in bytes: on a big
    // farm one look can change thousands of jobs. The newest message stays.
    while (history_.size() > 1 &&
           (static_cast<int>(history_.size()) > qMax(1, options_.historyLimit) ||
            historyRows_ > options_.historyRows || historyBytes_ > options_.historyBytes)) {
        historyRows_ -= history_.begin()->second.rows;
        historyBytes_ -= history_.begin()->second.frame.size();
        history_.erase(history_.begin());
    }
    return serial;
}

void FarmSimProxy::restartSerials() {
    nextSerial_ = 1;
    history_.clear();
    historyRows_ = 0;
    historyBytes_ = 0;
    dropped_.clear();
    forgotten_.clear();
}

void FarmSimProxy::closeClients() {
    const QList<QWebSocket*> clients = clients_;
    clients_.clear();
    for (QWebSocket* client : clients) {
        client->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("proxy closing"));
        client->deleteLater();
    }
}

void FarmSimProxy::setCatchUpPieces(int bytes, int pauseMs) {
    pieceBytes_ = qMax(0, bytes);
    piecePauseMs_ = qMax(0, pauseMs);
}

void FarmSimProxy::sendRaw(const QByteArray& frame) {
    for (QWebSocket* client : qAsConst(clients_)) {
        client->sendBinaryMessage(frame);
    }
    cutOffSlowReaders(frame.size());
}

qint64 FarmSimProxy::readerBacklogLimit(qint64 frameBytes) const {
    return qMax(qMax(options_.historyBytes, 2 * kFloodBacklog), 2 * frameBytes);
}

qint64 FarmSimProxy::feedBacklog() const {
    qint64 total = 0;
    for (const QWebSocket* client : clients_) {
        total += client->bytesToWrite();
    }
    return total;
}

qint64 FarmSimProxy::catchUpBacklog() const {
    qint64 total = 0;
    for (const QTcpSocket* socket : catchUps_) {
        total += socket->bytesToWrite();
    }
    return total;
}

// A client that stops reading (a stopped program, a peer that went away
// without closing) would have every later frame kept for it: the farm grew
// by megabytes a second for each such client. Cut off, a client that is
// still there comes back and asks for what it missed, as after any lost
// connection.
void FarmSimProxy::cutOffSlowReaders(qint64 frameBytes) {
    const qint64 each = readerBacklogLimit(frameBytes);
    QVector<QPair<qint64, QWebSocket*>> kept;
    qint64 total = 0;
    for (QWebSocket* client : QList<QWebSocket*>(clients_)) {
        const qint64 unsent = client->bytesToWrite();
        if (unsent > each) {
            cutOff(client);
        } else {
            kept.append({unsent, client});
            total += unsent;
        }
    }
    // Many clients each just within their bound: the biggest backlogs go
    // until the rest fit.
    const qint64 all = feedBacklogLimit(frameBytes);
    if (total <= all) {
        return;
    }
    std::sort(kept.begin(), kept.end(),
              [](const QPair<qint64, QWebSocket*>& a, const QPair<qint64, QWebSocket*>& b) {
                  return a.first > b.first;
              });
    for (const auto& client : qAsConst(kept)) {
        if (total <= all) {
            break;
        }
        total -= client.first;
        cutOff(client.second);
    }
}

void FarmSimProxy::cutOff(QWebSocket* client) {
    const qint64 unsent = client->bytesToWrite();
    clients_.removeOne(client);
    ++cutOffClients_;
    emit clientCutOff(unsent);
    // Its unsent frames go at once; what the system already took still
    // reaches the peer before the connection ends.
    client->abort();
    client->deleteLater();
}

// Each catch-up connection holds its reply until the peer reads it, and a
// peer may open them without end and read none: the farm kept every one.
void FarmSimProxy::boundCatchUps() {
    const qint64 limit = 4 * readerBacklogLimit();
    while (catchUps_.size() > 1) {
        int victim = -1;
        if (catchUps_.size() > kMostCatchUps) {
            victim = 0;
        } else if (catchUpBacklog() > limit) {
            // The biggest unread reply but the newest one.
            qint64 most = -1;
            for (int i = 0; i + 1 < catchUps_.size(); ++i) {
                if (catchUps_.at(i)->bytesToWrite() > most) {
                    most = catchUps_.at(i)->bytesToWrite();
                    victim = i;
                }
            }
        }
        if (victim < 0) {
            return;
        }
        QTcpSocket* socket = catchUps_.takeAt(victim);
        ++cutOffCatchUps_;
        emit catchUpCutOff(socket->bytesToWrite());
        socket->abort();
        socket->deleteLater();
    }
}

void FarmSimProxy::onNewClient() {
    while (feed_->hasPendingConnections()) {
        QWebSocket* client = feed_->nextPendingConnection();
        client->setParent(this);
        clients_.append(client);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            if (clients_.removeOne(client)) {
                client->deleteLater();
            }
        });
        emit clientConnected();
    }
}

void FarmSimProxy::onNewCatchUp() {
    while (catchUp_->hasPendingConnections()) {
        QTcpSocket* socket = catchUp_->nextPendingConnection();
        ++catchUpConnections_;
        if (catchUpTimes_.size() >= 256) {
            catchUpTimes_.removeFirst();
        }
        catchUpTimes_.append(clock_.elapsed());
        if (hangUpCatchUp_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        mostCatchUpsAtOnce_ = qMax(mostCatchUpsAtOnce_, ++openCatchUps_);
        catchUps_.append(socket);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --openCatchUps_;
            catchUps_.removeOne(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answerCatchUp(socket); });
        boundCatchUps();
        if (catchUps_.contains(socket) && socket->bytesAvailable() > 0) {
            answerCatchUp(socket);
        }
    }
}

void FarmSimProxy::answerCatchUp(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() < proxy::frames::kCatchUpRequestSize) {
        return;
    }
    socket->setProperty("answered", true);
    qint64 from = 0;
    qint64 to = 0;
    proxy::frames::decodeCatchUpRequest(socket->read(proxy::frames::kCatchUpRequestSize), from, to);
    ++catchUpRequests_;
    if (stallCatchUp_) {
        return;  // the client has to give up on its own
    }
    // The reply is written as it is read from the history: each message
    // decoded from its frame and streamed out before the next. Decoding the
    // whole range first and then encoding it held the reply three times
    // over (the messages, the encoded reply, the socket's copy of it): a
    // catch-up of a full history took some 200 MB at its peak.
    auto first = history_.end();
    auto last = history_.end();
    quint32 count = 0;
    if (from > 0 && from <= to) {
        first = history_.lower_bound(static_cast<quint64>(from));
        last = history_.upper_bound(static_cast<quint64>(to));
        count = static_cast<quint32>(std::distance(first, last));
    }
    // Each message is encoded into one piece and written whole (the stream
    // straight onto the socket would be a write per field).
    auto writeReply = [&](QIODevice* device) {
        QByteArray piece;
        auto put = [&piece, device](const auto& value) {
            piece.clear();
            QDataStream out(&piece, QIODevice::WriteOnly);
            type::stream::prepareStream(out);
            out << value;
            device->write(piece);
        };
        put(count);
        for (auto it = first; it != last; ++it) {
            if (it->second.unread) {
                put(*it->second.unread);
                continue;
            }
            // The proxy's own frames of known kinds: they read back. One
            // that did not would still stand in the reply under its
            // serial, so that the count holds.
            type::NetworkMessage message;
            QString error;
            if (!proxy::frames::decodeFrame(it->second.frame, message, error)) {
                message = type::NetworkMessage();
                message.serial = static_cast<qint64>(it->first);
            }
            put(message);
        }
    };
    emit catchUpAnswered(from, to, static_cast<int>(count));
    if (pieceBytes_ > 0) {
        // In timed pieces (a test's slow peer): the reply is made first.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        writeReply(&buffer);
        buffer.close();
        writePieces(socket, data);
    } else {
        writeReply(socket);
        socket->flush();
    }
    boundCatchUps();
}

void FarmSimProxy::writePieces(QTcpSocket* socket, QByteArray data) {
    if (pieceBytes_ <= 0 || data.size() <= pieceBytes_) {
        socket->write(data);
        socket->flush();
        return;
    }
    socket->write(data.left(pieceBytes_));
    socket->flush();
    QPointer<QTcpSocket> guard(socket);
    const QByteArray rest = data.mid(pieceBytes_);
    QTimer::singleShot(piecePauseMs_, this, [this, guard, rest] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState) {
            writePieces(guard, rest);
        }
    });
}

void FarmSimProxy::startFlood(const FarmSimFloodOptions& options) {
    flood_ = options;
    floodRows_.clear();
    if (flood_.kind == FarmSimFloodOptions::Updates && flood_.messages.isEmpty()) {
        QList<int> ids;
        {
            auto lock = sim_.lock();
            const FarmState& state = sim_.state();
            for (int i = 0; i < state.jobs().length() && ids.size() < 100; ++i) {
                ids << state.jobs().get(i)->id();
            }
        }
        for (int id : ids) {
            floodRows_.append(jobsMessage({id}));
        }
    }
    if (!floodTimer_.isActive()) {
        floodSent_ = 0;
    }
    floodClock_.start();
    floodTimer_.start();
}

void FarmSimProxy::floodSome() {
    const qint64 elapsed = floodClock_.elapsed();
    if (elapsed >= qint64(flood_.seconds) * 1000 ||
        (flood_.frames > 0 && floodSent_ >= flood_.frames)) {
        floodTimer_.stop();
        emit floodEnded(floodSent_, elapsed);
        return;
    }
    int allowed = kFloodTurn;
    if (flood_.rate > 0) {
        const qint64 due = qint64(flood_.rate) * elapsed / 1000 + 1;
        allowed = static_cast<int>(qBound<qint64>(0, due - floodSent_, kFloodTurn));
    }
    if (flood_.frames > 0) {
        allowed = static_cast<int>(qMin<qint64>(allowed, flood_.frames - floodSent_));
    }
    for (int i = 0; i < allowed; ++i) {
        // The flood waits while no client can take more. Waiting for every
        // client let one that reads nothing hold it for all the others, and
        // for good: held at this backlog it never came near the bound at
        // which a slow reader is cut off. The clients behind the fastest
        // reader are left to that bound (publish cuts them off).
        bool anyTakes = clients_.isEmpty();
        for (QWebSocket* client : qAsConst(clients_)) {
            if (client->bytesToWrite() <= kFloodBacklog) {
                anyTakes = true;
                break;
            }
        }
        if (!anyTakes) {
            return;  // the next turn looks again
        }
        type::NetworkMessage message;
        if (!flood_.messages.isEmpty()) {
            message = flood_.messages.at(static_cast<int>(floodSent_ % flood_.messages.size()));
        } else if (floodRows_.isEmpty()) {
            message.changeType = type::NetworkMessage::JobsRemoved;
            message.removedIds << kFloodFirstId + static_cast<int>(floodSent_ % 10000);
        } else {
            message = floodRows_.at(static_cast<int>(floodSent_ % floodRows_.size()));
        }
        publish(std::move(message));
        ++floodSent_;
    }
}
