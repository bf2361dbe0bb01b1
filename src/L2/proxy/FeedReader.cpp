#include "proxy/FeedReader.h"

#include <QDataStream>
#include <QDebug>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "config/Constants.h"
#include "logging/LogManager.h"
#include "proxy/FeedFrames.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "type/StreamSupport.h"
#include "util/ThreadHandOver.h"

namespace proxy {

namespace {

// The largest frame the feed takes; the socket's read buffer holds one whole
// (the web socket reads a frame's body only once all of it is buffered) and
// no more than that beside it.
constexpr qint64 kMaxFrameBytes = qint64(64) * 1024 * 1024;
constexpr qint64 kReadBufferBytes = kMaxFrameBytes + 1024 * 1024;
// A warning of one kind at most this often.
constexpr qint64 kWarningIntervalMs = 5000;
// Messages of a catch-up reply written out one by one to the debug output;
// the rest are counted.
constexpr int kCatchUpDebugMessages = 8;
// What a message takes in memory once read, for each byte of its frame: a
// job row of 1.8 KB on the wire is 6.8 KB of variants in map nodes.
constexpr qint64 kMemoryPerFrameByte = 4;
// Frame bytes received past which the freed memory is given back to the
// system once the feed has been quiet for a while.
constexpr qint64 kTrimAfterBytes = qint64(32) * 1024 * 1024;
constexpr qint64 kQuietBeforeTrimMs = 1000;

// Gives the memory that the allocator keeps free back to the system: after
// a flood the reading thread's arena holds the freed rows otherwise.
void trimFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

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

}  // namespace

// Reading state of the one catch-up connection.
struct FeedReader::CatchUp {
    QTcpSocket* socket = nullptr;
    quint64 from = 0;
    quint64 to = 0;
    quint64 generation = 0;
    bool haveCount = false;
    quint32 count = 0;
    qint64 bytes = 0;
    qint64 buffered = 0;
    QVector<type::NetworkMessage> messages;
    QTimer* deadline = nullptr;
};

FeedReader::FeedReader(const QUrl& url, std::shared_ptr<FeedExchange> exchange)
    : url_(url), exchange_(std::move(exchange)) {
    // Emitted by the GUI thread: always queued to this thread.
    connect(this, &FeedReader::batchTaken, this, &FeedReader::onBatchTaken, Qt::QueuedConnection);
}

FeedReader::~FeedReader() {
    // What the client's thread did before it ended this one (its last use
    // of the connections that go with this object).
    util::takeOver(exchange_.get());
    if (catchUp_) {
        catchUp_->socket->disconnect(this);
        catchUp_->socket->abort();
        delete catchUp_->socket;
        catchUp_.reset();
    }
    if (socket_) {
        // No reconnection while the feed goes away.
        socket_->disconnect(this);
        socket_->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}

void FeedReader::start() {
    clock_.start();
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    // A hostile proxy cannot make one frame take more than this, nor the
    // socket buffer more than one such frame.
    socket_->setMaxAllowedIncomingMessageSize(quint64(kMaxFrameBytes));
    socket_->setMaxAllowedIncomingFrameSize(quint64(kMaxFrameBytes));
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QWebSocket::connected, this, [this] { emit socketConnected(); });
    connect(socket_, &QWebSocket::disconnected, this, &FeedReader::onDisconnected);
    connect(socket_, &QWebSocket::sslErrors, this, [](const QList<QSslError>& errors) {
        for (const QSslError& error : errors) {
            qWarning() << "SSL ERROR:" << error;
        }
    });
    connect(socket_, &QWebSocket::binaryMessageReceived, this, &FeedReader::onBinaryMessage);
    connect(socket_, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        exchange_->socketState = state;
    });
    stallTimer_ = new QTimer(this);
    stallTimer_->setInterval(100);
    connect(stallTimer_, &QTimer::timeout, this, [this] {
        checkStall();
        giveMemoryBack();
    });
    stallTimer_->start();
    restartTimer_ = new QTimer(this);
    restartTimer_->setSingleShot(true);
    connect(restartTimer_, &QTimer::timeout, this, &FeedReader::reloadAfterRestarts);
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    retryTimer_->setTimerType(Qt::PreciseTimer);
    connect(retryTimer_, &QTimer::timeout, this, [this] {
        startCatchUp();
        publishState();
    });
    socket_->open(url_);
}

void FeedReader::onDisconnected() {
    if (reconnecting_) {
        return;
    }
    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        delay = exchange_->reconnectDelayMs;
    }
    // The queue, the serials and what is missing survive: the first frame
    // after the reconnection shows what was published meanwhile.
    reconnecting_ = true;
    QTimer::singleShot(delay, this, [this] {
        reconnecting_ = false;
        socket_->open(url_);
        emit socketDisconnected();
    });
}

bool FeedReader::limitedLine(const QString& kind, QString& text) {
    Warned& w = warned_[kind];
    const qint64 now = clock_.elapsed();
    if (w.atMs >= 0 && now - w.atMs < kWarningIntervalMs) {
        ++w.leftOut;
        return false;
    }
    if (w.leftOut > 0) {
        text = QStringLiteral("%1 (and %2 more like it in the last %3 s)")
                   .arg(text)
                   .arg(w.leftOut)
                   .arg((now - w.atMs) / 1000);
    }
    w.atMs = now;
    w.leftOut = 0;
    return true;
}

void FeedReader::warnLimited(const QString& kind, const QString& text) {
    QString line = text;
    if (limitedLine(kind, line)) {
        warn(line);
    }
}

void FeedReader::debugLimited(const QString& kind, const QString& text) {
    QString line = text;
    if (limitedLine(kind, line)) {
        qDebug().noquote() << line;
    }
}

void FeedReader::onBinaryMessage(const QByteArray& message) {
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        ++exchange_->statistics.frames;
    }
    lastFrameMs_ = clock_.elapsed();
    bytesSinceTrim_ += message.size();
    if (discarding_) {
        return;  // the lists reload; the feed starts afresh afterwards
    }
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
        {
            std::lock_guard<std::mutex> lock(exchange_->mutex);
            ++exchange_->statistics.unreadableFrames;
        }
        warnLimited(QStringLiteral("header"),
                    QStringLiteral("Change feed: dropping frame of %1 bytes without a header")
                        .arg(frame.size()));
        return;
    }
    if (wireSerial == 0) {
        return;
    }
    const quint64 serial = static_cast<quint64>(wireSerial);
    quint64 gapLimit = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        gapLimit = exchange_->gapLimit;
    }
    if (baseline_) {
        baseline_ = false;
    } else if (serial > lastReceived_ + 1 &&
               (serial - lastReceived_ - 1 > gapLimit ||
                (started_ && serial > next_ && serial - next_ > gapLimit))) {
        // No catch-up brings that much: the proxy's numbering is not the one
        // this feed knows (or not to be believed).
        warnLimited(QStringLiteral("jump"),
                    QStringLiteral("Change feed: serial %1 after %2 skips more than %3 serials; "
                                   "starting afresh and reloading")
                        .arg(serial)
                        .arg(lastReceived_)
                        .arg(gapLimit));
        {
            std::lock_guard<std::mutex> lock(exchange_->mutex);
            ++exchange_->statistics.serialJumps;
        }
        restartAt(serial);
    } else if (serial < lastReceived_) {
        // A proxy that starts again numbers from 1 again; a frame a little
        // older than the last one is a late or a repeated frame (two frames
        // swapped on the way, an old frame sent again), and taking it for a
        // restart cost a full reload of the lists each time. A restart at
        // another number shows as a second old frame right after the first.
        const bool restarted = serial == 1 || lastReceived_ - serial > gapLimit ||
                               (lateSerial_ != 0 && serial == lateSerial_ + 1);
        if (!restarted) {
            lateFrame(serial, frame);
            return;
        }
        lateSerial_ = 0;
        warnLimited(QStringLiteral("restart"),
                    QStringLiteral("Change feed: serial %1 after %2, the proxy started again; "
                                   "reloading")
                        .arg(serial)
                        .arg(lastReceived_));
        restartAt(serial);
    } else if (serial > lastReceived_ + 1) {
        markMissing(lastReceived_ + 1, serial - 1);
    }
    if (serial != lastReceived_) {
        lateSerial_ = 0;
    }
    lastReceived_ = serial;
    type::NetworkMessage decoded;
    decoded.serial = wireSerial;
    QString error;
    if (!frames::decodeFrame(frame, decoded, error)) {
        // Asked for again by catch-up; delivery waits for it.
        {
            std::lock_guard<std::mutex> lock(exchange_->mutex);
            ++exchange_->statistics.unreadableFrames;
        }
        const bool unknown = !frames::isKnownChangeType(changeType);
        warnLimited(
            unknown ? QStringLiteral("type") : QStringLiteral("body"),
            QStringLiteral("Change feed: dropping frame of serial %1: %2").arg(serial).arg(error));
        if (!started_) {
            // Nothing delivered yet: this serial is where delivery starts.
            started_ = true;
            next_ = serial;
        }
        markMissing(serial, serial);
        startCatchUp();
        publishState();
        return;
    }
    accept(std::move(decoded), frame.size());
    startCatchUp();
    publishState();
}

void FeedReader::lateFrame(quint64 serial, const QByteArray& frame) {
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        ++exchange_->statistics.lateFrames;
    }
    // One that is still missing fills its gap, as its catch-up would; any
    // other was handed on or is held already, and is dropped.
    const bool missing = started_ && serial >= next_ && held_.find(serial) == held_.end();
    if (!missing) {
        lateSerial_ = serial;
        return;
    }
    type::NetworkMessage decoded;
    decoded.serial = static_cast<qint64>(serial);
    QString error;
    if (!frames::decodeFrame(frame, decoded, error)) {
        return;  // its catch-up asks for it
    }
    accept(std::move(decoded), frame.size());
    startCatchUp();
    publishState();
}

void FeedReader::accept(type::NetworkMessage&& message, qint64 frameBytes) {
    if (discarding_) {
        return;
    }
    const qint64 bytes = frameBytes * kMemoryPerFrameByte;
    const quint64 serial = static_cast<quint64>(message.serial);
    if (!started_) {
        started_ = true;
        next_ = serial;
    }
    if (serial < next_) {
        return;  // handed on already
    }
    if (serial == next_) {
        ready_.add(std::move(message), bytes);
        ++next_;
        foldHeldRun();
        int limit = 0;
        qint64 byteLimit = 0;
        {
            std::lock_guard<std::mutex> lock(exchange_->mutex);
            limit = exchange_->batchEntryLimit;
            byteLimit = exchange_->batchByteLimit;
        }
        if (ready_.entries() > limit || (ready_.messages() > 1 && ready_.bytes() > byteLimit)) {
            overflow(QStringLiteral("%1 changes (%2 bytes) wait for the window")
                         .arg(ready_.entries())
                         .arg(ready_.bytes()));
            return;
        }
        pump();
        return;
    }
    int queueLimit = 0;
    qint64 byteLimit = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        queueLimit = exchange_->queueLimit;
        byteLimit = exchange_->queueByteLimit;
    }
    auto it = held_.find(serial);
    if (it != held_.end()) {
        heldBytes_ += bytes - it->second.bytes;
        it->second.message = std::move(message);
        it->second.bytes = bytes;
        return;
    }
    if (static_cast<int>(held_.size()) >= queueLimit ||
        (!held_.empty() && heldBytes_ + bytes > byteLimit)) {
        overflow(QStringLiteral("%1 messages (%2 bytes) wait behind serial %3")
                     .arg(held_.size())
                     .arg(heldBytes_)
                     .arg(next_));
        return;
    }
    held_.emplace(serial, Held{std::move(message), bytes});
    heldBytes_ += bytes;
}

void FeedReader::foldHeldRun() {
    while (!held_.empty() && held_.begin()->first <= next_) {
        auto first = held_.begin();
        heldBytes_ -= first->second.bytes;
        if (first->first == next_) {
            ready_.add(std::move(first->second.message), first->second.bytes);
            ++next_;
        }
        held_.erase(first);
    }
}

void FeedReader::markMissing(quint64 from, quint64 to) {
    if (started_ && from < next_) {
        from = next_;
    }
    if (from > to) {
        return;
    }
    // Merged with every range it touches.
    auto it = missing_.upper_bound(from);
    if (it != missing_.begin()) {
        auto before = std::prev(it);
        if (before->second + 1 >= from) {
            from = before->first;
            to = qMax(to, before->second);
            it = missing_.erase(before);
        }
    }
    while (it != missing_.end() && it->first <= to + 1) {
        to = qMax(to, it->second);
        it = missing_.erase(it);
    }
    missing_.emplace(from, to);
    int limit = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        limit = exchange_->queueLimit;
    }
    if (static_cast<int>(missing_.size()) > limit) {
        overflow(QStringLiteral("%1 separate serials are missing").arg(missing_.size()));
    }
}

void FeedReader::startCatchUp() {
    if (catchUp_ || discarding_ || retryTimer_->isActive()) {
        return;
    }
    // What delivery has passed is no longer wanted.
    while (started_ && !missing_.empty() && missing_.begin()->second < next_) {
        missing_.erase(missing_.begin());
    }
    if (missing_.empty()) {
        return;
    }
    int queueLimit = 0;
    int timeoutMs = 0;
    int port = 0;
    quint64 gapLimit = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        queueLimit = exchange_->queueLimit;
        timeoutMs = exchange_->catchUpTimeoutMs;
        port = exchange_->catchUpPort;
        gapLimit = exchange_->gapLimit;
    }
    // One request from the first missing serial to the last (what came
    // between is brought again), no longer than the queue holds nor than
    // the longest gap.
    const quint64 from = qMax(missing_.begin()->first, started_ ? next_ : quint64(0));
    const quint64 span =
        qMax<quint64>(1, qMin(static_cast<quint64>(qMax(1, queueLimit)), gapLimit));
    const quint64 to = qMin(missing_.rbegin()->second, from + span - 1);
    while (!missing_.empty() && missing_.begin()->first <= to) {
        auto first = missing_.begin();
        const quint64 last = first->second;
        missing_.erase(first);
        if (last > to) {
            missing_.emplace(to + 1, last);
        }
    }
    debugLimited(QStringLiteral("request"),
                 QStringLiteral("Requesting missing messages %1 %2").arg(from).arg(to));

    catchUp_ = std::make_unique<CatchUp>();
    CatchUp& c = *catchUp_;
    c.from = from;
    c.to = to;
    c.generation = generation_;
    c.socket = new QTcpSocket(this);
    QTcpSocket* socket = c.socket;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        ++exchange_->statistics.catchUps;
    }
    connect(socket, &QTcpSocket::connected, this, [socket, from, to] {
        socket->write(
            frames::encodeCatchUpRequest(static_cast<qint64>(from), static_cast<qint64>(to)));
        socket->flush();
    });
    // Each handler acts only for the connection that is open now.
    auto current = [this, socket] { return catchUp_ && catchUp_->socket == socket; };
    connect(socket, &QTcpSocket::disconnected, this, [this, current] {
        if (current()) {
            releaseCatchUp(
                QStringLiteral("the proxy closed the connection before the reply was whole"));
        }
    });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket, current](QAbstractSocket::SocketError error) {
                if (current() && error != QAbstractSocket::RemoteHostClosedError) {
                    releaseCatchUp(socket->errorString());
                }
            });
    connect(socket, &QTcpSocket::readyRead, this, [this, current] {
        if (current()) {
            readCatchUp();
        }
    });
    // Released when it takes too long in all, connected or not.
    c.deadline = new QTimer(socket);
    c.deadline->setSingleShot(true);
    connect(c.deadline, &QTimer::timeout, this, [this, current] {
        if (current()) {
            releaseCatchUp(QStringLiteral("no whole reply in time"));
        }
    });
    c.deadline->start(timeoutMs);
    socket->connectToHost(url_.host(QUrl::FullyDecoded), static_cast<quint16>(port),
                          QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    publishState();
}

void FeedReader::releaseCatchUp(const QString& problem) {
    if (!catchUp_) {
        return;
    }
    std::unique_ptr<CatchUp> done = std::move(catchUp_);
    done->deadline->stop();
    done->socket->disconnect(this);
    done->socket->abort();
    done->socket->deleteLater();
    if (problem.isEmpty()) {
        // Given up for a fresh start: nothing of it is wanted any more.
        publishState();
        startCatchUp();
        return;
    }
    warnLimited(QStringLiteral("catch-up"),
                QStringLiteral("Change feed: catch-up of serials %1 to %2 failed: %3")
                    .arg(done->from)
                    .arg(done->to)
                    .arg(problem));
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        ++exchange_->statistics.catchUpFailures;
    }
    // Still missing, asked for again after the pause (unless delivery
    // gives the gap up first).
    if (done->generation == generation_) {
        markMissing(done->from, done->to);
    }
    scheduleRetry();
    publishState();
}

void FeedReader::scheduleRetry() {
    int firstMs = 0;
    int mostMs = 0;
    std::function<double()> random;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        firstMs = qMax(1, exchange_->catchUpRetryFirstMs);
        mostMs = qMax(firstMs, exchange_->catchUpRetryMostMs);
        random = exchange_->random;
    }
    const qint64 now = clock_.elapsed();
    if (failuresInRow_ > 0 && now - lastFailureMs_ > 2 * qint64(mostMs)) {
        failuresInRow_ = 0;  // the last failure is long past
    }
    lastFailureMs_ = now;
    qint64 pause = firstMs;
    for (int i = 0; i < failuresInRow_ && pause < mostMs; ++i) {
        pause *= 2;
    }
    pause = qMin<qint64>(pause, mostMs);
    ++failuresInRow_;
    // Between half the pause and all of it: many programs that lost the
    // same catch-up service do not come back at the same moment.
    const double r =
        qBound(0.0, random ? random() : QRandomGenerator::global()->generateDouble(), 1.0);
    const int drawn =
        static_cast<int>(pause / 2 + qRound64(r * static_cast<double>(pause - pause / 2)));
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        exchange_->statistics.lastRetryPauseMs = drawn;
    }
    retryTimer_->start(qMax(1, drawn));
}

void FeedReader::readCatchUp() {
    if (!catchUp_) {
        return;
    }
    CatchUp& c = *catchUp_;
    QTcpSocket* socket = c.socket;
    qint64 maxBytes = 0;
    int queueLimit = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        maxBytes = exchange_->catchUpMaxBytes;
        queueLimit = exchange_->queueLimit;
    }
    c.bytes += socket->bytesAvailable() - c.buffered;
    if (c.bytes > maxBytes) {
        releaseCatchUp(QStringLiteral("reply larger than %1 bytes").arg(maxBytes));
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
    if (!c.haveCount) {
        const int r = readPart([&] { in >> c.count; });
        if (r < 0) {
            releaseCatchUp(QStringLiteral("unreadable count"));
            return;
        }
        if (r == 0) {
            c.buffered = socket->bytesAvailable();
            return;
        }
        c.haveCount = true;
        const quint64 asked = c.to - c.from + 1;
        if (c.count > asked || c.count > static_cast<quint32>(qMax(1, queueLimit))) {
            releaseCatchUp(
                QStringLiteral("%1 messages announced for %2 serials").arg(c.count).arg(asked));
            return;
        }
    }
    while (static_cast<quint32>(c.messages.size()) < c.count) {
        type::NetworkMessage message;
        const int r = readPart([&] { in >> message; });
        if (r < 0) {
            releaseCatchUp(QStringLiteral("unreadable message after %1 of %2")
                               .arg(c.messages.size())
                               .arg(c.count));
            return;
        }
        if (r == 0) {
            c.buffered = socket->bytesAvailable();
            return;
        }
        c.messages.append(std::move(message));
    }
    QVector<type::NetworkMessage> messages = std::move(c.messages);
    const quint64 from = c.from;
    const quint64 to = c.to;
    const quint64 generation = c.generation;
    const qint64 bytesEach = messages.isEmpty() ? 0 : c.bytes / messages.size();
    // Released first: what it brings may show more that is missing.
    std::unique_ptr<CatchUp> done = std::move(catchUp_);
    done->deadline->stop();
    done->socket->disconnect(this);
    done->socket->close();
    done->socket->deleteLater();
    failuresInRow_ = 0;
    if (generation != generation_) {
        qDebug() << "Dropping the catch-up of a feed that started again";
        startCatchUp();
        publishState();
        return;
    }
    int written = 0;
    for (type::NetworkMessage& message : messages) {
        const quint64 serial = static_cast<quint64>(message.serial);
        if (written < kCatchUpDebugMessages) {
            ++written;
            qDebug().noquote() << "\tSerial:" << serial;
            qDebug().noquote() << "\tType:" << message.changeType;
            qDebug().noquote() << "\tIDs:" << listText(message.removedIds);
            qDebug().noquote() << "\tData:" << listText(message.updates.keys());
        }
        if (serial < from || serial > to) {
            warnLimited(QStringLiteral("catch-up range"),
                        QStringLiteral("Change feed: catch-up brought serial %1 outside %2 to %3")
                            .arg(serial)
                            .arg(from)
                            .arg(to));
            continue;
        }
        accept(std::move(message), bytesEach);
        if (generation != generation_) {
            break;  // ran over the bounds meanwhile
        }
    }
    if (messages.size() > kCatchUpDebugMessages) {
        qDebug().noquote() << "\t..." << messages.size() - kCatchUpDebugMessages << "more messages";
    }
    startCatchUp();
    publishState();
}

void FeedReader::checkStall() {
    if (discarding_ || held_.empty() || !started_) {
        stalledAt_ = 0;
        return;
    }
    const quint64 next = next_;
    const quint64 firstHeld = held_.begin()->first;
    const qint64 now = clock_.elapsed();
    if (stalledAt_ != next) {
        stalledAt_ = next;
        stalledSinceMs_ = now;
        retried_ = false;
        return;
    }
    int gapTimeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        gapTimeoutMs = exchange_->gapTimeoutMs;
    }
    if (now - stalledSinceMs_ < gapTimeoutMs) {
        return;
    }
    if (!retried_) {
        retried_ = true;
        stalledSinceMs_ = now;
        markMissing(next, firstHeld - 1);
        startCatchUp();
        return;
    }
    warn(QStringLiteral("Change feed: serials %1 to %2 did not come; reloading the lists")
             .arg(next)
             .arg(firstHeld - 1));
    // What waits before the gap is superseded by the reload.
    ready_ = FeedBatch::reloading();
    next_ = firstHeld;
    foldHeldRun();
    stalledAt_ = 0;
    pump();
    publishState();
}

void FeedReader::restartAt(quint64 serial) {
    held_.clear();
    heldBytes_ = 0;
    missing_.clear();
    ++generation_;
    if (catchUp_) {
        releaseCatchUp(QString());
    }
    started_ = true;
    next_ = serial;
    stalledAt_ = 0;
    int coolDownMs = 0;
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        coolDownMs = exchange_->restartCoolDownMs;
    }
    const qint64 now = clock_.elapsed();
    if (lastRestartMs_ >= 0 && now - lastRestartMs_ < coolDownMs) {
        // A proxy that starts again and again reloads the lists once per
        // pause, not once per frame: what comes meanwhile is delivered, and
        // the reload at the pause's end covers whatever was lost.
        if (!restartTimer_->isActive()) {
            restartTimer_->start(static_cast<int>(coolDownMs - (now - lastRestartMs_)));
        }
        return;
    }
    lastRestartMs_ = now;
    ready_ = FeedBatch::reloading();
    // On its way now: the frame that started afresh may not read whole (it
    // is then asked for by catch-up, which may never answer), and the
    // reload must not wait for a frame that does.
    pump();
}

void FeedReader::reloadAfterRestarts() {
    lastRestartMs_ = clock_.elapsed();
    if (discarding_) {
        return;  // a reload is on its way already
    }
    ready_ = FeedBatch::reloading();
    pump();
    publishState();
}

void FeedReader::overflow(const QString& why) {
    warn(QStringLiteral("Change feed: %1; dropping them and reloading the lists").arg(why));
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        ++exchange_->statistics.overflows;
    }
    held_.clear();
    heldBytes_ = 0;
    missing_.clear();
    ++generation_;
    discarding_ = true;
    if (catchUp_) {
        releaseCatchUp(QString());
    }
    ready_ = FeedBatch::reloading();
    stalledAt_ = 0;
    trimDue_ = true;
    pump();
    publishState();
}

void FeedReader::giveMemoryBack() {
    if (bytesSinceTrim_ >= kTrimAfterBytes) {
        trimDue_ = true;
    }
    // Once the window has the last batch and nothing came for a while.
    if (!trimDue_ || inFlight_ || clock_.elapsed() - lastFrameMs_ < kQuietBeforeTrimMs) {
        return;
    }
    trimDue_ = false;
    bytesSinceTrim_ = 0;
    trimFreedMemory();
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    ++exchange_->statistics.trims;
}

void FeedReader::pump() {
    if (inFlight_ || ready_.isEmpty() || !exchange_->running) {
        return;
    }
    auto batch = std::make_unique<FeedBatch>(std::move(ready_));
    ready_ = FeedBatch();
    reloadInFlight_ = batch->reload();
    inFlight_ = true;
    inFlightBytes_ = batch->bytes();
    {
        std::lock_guard<std::mutex> lock(exchange_->mutex);
        FeedStatistics& s = exchange_->statistics;
        ++s.batchesDelivered;
        s.messagesDelivered += batch->messages();
        s.reloads += batch->reload() ? 1 : 0;
        s.largestBatch = qMax(s.largestBatch, batch->entries());
        exchange_->outbox = std::move(batch);
    }
    emit batchReady();
}

void FeedReader::onBatchTaken() {
    inFlight_ = false;
    inFlightBytes_ = 0;
    if (reloadInFlight_ && discarding_) {
        // The lists reload from now: the feed starts afresh with the next
        // frame.
        discarding_ = false;
        baseline_ = true;
        started_ = false;
    }
    reloadInFlight_ = false;
    pump();
    publishState();
}

void FeedReader::publishState() {
    const int held = static_cast<int>(held_.size()) + ready_.messages();
    mostHeld_ = qMax(mostHeld_, held);
    mostHeldBytes_ = qMax(mostHeldBytes_, heldBytes_ + ready_.bytes() + inFlightBytes_);
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    exchange_->lastReceived = lastReceived_;
    exchange_->held = held;
    exchange_->catchUpsInFlight = catchUp_ ? 1 : 0;
    exchange_->statistics.mostHeld = mostHeld_;
    exchange_->statistics.mostHeldBytes = mostHeldBytes_;
}

}  // namespace proxy
