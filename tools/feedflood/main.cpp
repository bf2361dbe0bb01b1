// feedflood: a supervisor proxy that floods. It serves the change feed (web
// socket) and the catch-up (TCP) as the farm's proxy does, stays quiet until
// SIGUSR1, then sends valid "jobs removed" frames with consecutive serials
// as fast as each client takes them for --seconds, and is quiet again. Each
// client has at most --backlog-bytes unsent, so the flood's own memory
// stays bounded and the client's reading sets the pace. Catch-up requests
// are answered from the last --history messages (older ones are forgotten,
// as a proxy's bounded history forgets them).
//
//   feedflood [--bind ADDRESS] [--port N] [--catchup-port N] [--seconds S]
//             [--first-id N] [--backlog-bytes N] [--history N] [--ports-file PATH]
//
// At the end of each flood it prints "feedflood: sent N frames (B bytes) in
// S s to C clients"; SIGINT or SIGTERM ends it.
//
// A hostile proxy on demand: SIGUSR2 sends every client a valid frame of
// serial 1 and then one of --jump-serial (a serial far ahead), and the feed
// goes on from there; with --catchup-hangs-up every catch-up connection is
// closed unanswered as soon as it is accepted. SIGHUP prints "feedflood:
// catch-up connections N" (accepted since the start).
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cstdio>
#include <cstdlib>

#include "proxy/FeedFrames.h"
#include "type/NetworkMessage.h"

namespace {

int gSignalPipe[2];

void onSignal(int signal) {
    const char c = static_cast<char>(signal);
    (void)!::write(gSignalPipe[1], &c, 1);
}

struct Options {
    QHostAddress bind{QHostAddress::LocalHost};
    int port = 50555;
    int catchUpPort = 50556;
    double seconds = 20;
    qint64 firstId = 900000000;
    qint64 backlogBytes = 8 << 20;
    qint64 history = 10000;
    QString portsFile;
    qint64 jumpSerial = qint64(1) << 62;
    bool catchUpHangsUp = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--help") {
            std::printf(
                "usage: feedflood [--bind ADDRESS] [--port N (50555; 0: any free)]\n"
                "                 [--catchup-port N (50556)] [--seconds S (20)]\n"
                "                 [--first-id N (900000000)] [--backlog-bytes N (8 MiB)]\n"
                "                 [--history N (10000)] [--ports-file PATH]\n"
                "                 [--jump-serial N (2^62)] [--catchup-hangs-up]\n"
                "SIGUSR1 starts a flood of valid \"jobs removed\" frames for S seconds.\n"
                "SIGUSR2 sends serial 1, then the jump serial; SIGHUP prints the number\n"
                "of catch-up connections accepted.\n");
            std::exit(0);
        }
        if (arg == "--catchup-hangs-up") {
            o.catchUpHangsUp = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "feedflood: %s needs a value\n", arg.constData());
            return false;
        }
        const QByteArray value = argv[++i];
        bool ok = true;
        if (arg == "--bind") {
            ok = o.bind.setAddress(QString::fromLatin1(value));
        } else if (arg == "--port") {
            o.port = value.toInt(&ok);
        } else if (arg == "--catchup-port") {
            o.catchUpPort = value.toInt(&ok);
        } else if (arg == "--seconds") {
            o.seconds = value.toDouble(&ok);
        } else if (arg == "--first-id") {
            o.firstId = value.toLongLong(&ok);
        } else if (arg == "--backlog-bytes") {
            o.backlogBytes = value.toLongLong(&ok);
        } else if (arg == "--history") {
            o.history = value.toLongLong(&ok);
        } else if (arg == "--jump-serial") {
            o.jumpSerial = value.toLongLong(&ok);
            ok = ok && o.jumpSerial > 1;
        } else if (arg == "--ports-file") {
            o.portsFile = QString::fromLocal8Bit(value);
        } else {
            std::fprintf(stderr, "feedflood: unknown option %s\n", arg.constData());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "feedflood: bad value for %s: %s\n", arg.constData(),
                         value.constData());
            return false;
        }
    }
    return true;
}

// The message of a serial: the removal of one job that the farm never had.
type::NetworkMessage messageOf(qint64 serial, qint64 firstId) {
    type::NetworkMessage m;
    m.serial = serial;
    m.changeType = type::NetworkMessage::JobsRemoved;
    m.removedIds.append(static_cast<int>((firstId + serial) % 2000000000));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        return 2;
    }
    if (::pipe(gSignalPipe) != 0) {
        return 1;
    }
    QWebSocketServer feed(QStringLiteral("feedflood"), QWebSocketServer::NonSecureMode);
    QTcpServer catchUp;
    if (!feed.listen(o.bind, static_cast<quint16>(o.port)) ||
        !catchUp.listen(o.bind, static_cast<quint16>(o.catchUpPort))) {
        std::fprintf(stderr, "feedflood: cannot listen: %s%s\n",
                     feed.errorString().toLocal8Bit().constData(),
                     catchUp.errorString().toLocal8Bit().constData());
        return 1;
    }
    if (!o.portsFile.isEmpty()) {
        QFile f(o.portsFile + ".part");
        if (!f.open(QIODevice::WriteOnly) || f.write(QStringLiteral("proxy=%1\ncatchup=%2\n")
                                                         .arg(feed.serverPort())
                                                         .arg(catchUp.serverPort())
                                                         .toUtf8()) < 0) {
            return 1;
        }
        f.close();
        ::rename(QFile::encodeName(o.portsFile + ".part").constData(),
                 QFile::encodeName(o.portsFile).constData());
    }
    std::printf("feedflood: feed on port %d, catch-up on port %d\n", feed.serverPort(),
                catchUp.serverPort());
    std::fflush(stdout);

    // Unsent bytes per client (what was handed to the socket and not yet
    // written out).
    QHash<QWebSocket*, qint64> backlog;
    qint64 lastSerial = 0;
    QObject::connect(&feed, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket* client = feed.nextPendingConnection()) {
            backlog.insert(client, 0);
            QObject::connect(client, &QWebSocket::bytesWritten, [&backlog, client](qint64 n) {
                auto it = backlog.find(client);
                if (it != backlog.end()) {
                    *it = qMax<qint64>(0, *it - n);
                }
            });
            QObject::connect(client, &QWebSocket::disconnected, [&backlog, client] {
                backlog.remove(client);
                client->deleteLater();
            });
        }
    });
    qint64 catchUps = 0;
    QObject::connect(&catchUp, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = catchUp.nextPendingConnection()) {
            ++catchUps;
            QPointer<QTcpSocket> socket(s);
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (o.catchUpHangsUp) {
                s->abort();
                s->deleteLater();
                continue;
            }
            QObject::connect(s, &QTcpSocket::readyRead, s, [&, socket] {
                if (!socket || socket->bytesAvailable() < proxy::frames::kCatchUpRequestSize) {
                    return;
                }
                qint64 from = 0;
                qint64 to = 0;
                proxy::frames::decodeCatchUpRequest(
                    socket->read(proxy::frames::kCatchUpRequestSize), from, to);
                QVector<type::NetworkMessage> messages;
                for (qint64 s = qMax(from, lastSerial - o.history + 1);
                     from > 0 && s <= qMin(to, lastSerial); ++s) {
                    messages.append(messageOf(s, o.firstId));
                }
                socket->write(proxy::frames::encodeCatchUpReply(messages));
                socket->flush();
            });
        }
    });

    QElapsedTimer flood;
    qint64 sentFrames = 0;
    qint64 sentBytes = 0;
    QTimer pump;
    pump.setInterval(0);
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (flood.elapsed() >= static_cast<qint64>(o.seconds * 1000)) {
            pump.stop();
            std::printf("feedflood: sent %lld frames (%lld bytes) in %.1f s to %d clients\n",
                        static_cast<long long>(sentFrames), static_cast<long long>(sentBytes),
                        flood.elapsed() / 1000.0, backlog.size());
            std::fflush(stdout);
            return;
        }
        // A batch while every client has room; the event loop then writes.
        for (int n = 0; n < 2000 && !backlog.isEmpty(); ++n) {
            bool room = true;
            for (auto it = backlog.cbegin(); it != backlog.cend(); ++it) {
                room = room && it.value() < o.backlogBytes;
            }
            if (!room) {
                break;
            }
            const QByteArray frame = proxy::frames::encodeFrame(messageOf(++lastSerial, o.firstId));
            for (auto it = backlog.begin(); it != backlog.end(); ++it) {
                it.key()->sendBinaryMessage(frame);
                *it += frame.size() + 4;  // the web socket's own header
            }
            ++sentFrames;
            sentBytes += frame.size();
        }
    });

    QSocketNotifier wake(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(gSignalPipe[0], &c, 1) != 1) {
            return;
        }
        if (c == SIGHUP) {
            std::printf("feedflood: catch-up connections %lld\n", static_cast<long long>(catchUps));
            std::fflush(stdout);
        } else if (c == SIGUSR2) {
            // Serial 1, then one far ahead; the feed goes on after it.
            for (const qint64 serial : {qint64(1), o.jumpSerial}) {
                const QByteArray frame = proxy::frames::encodeFrame(messageOf(serial, o.firstId));
                for (auto it = backlog.cbegin(); it != backlog.cend(); ++it) {
                    it.key()->sendBinaryMessage(frame);
                }
            }
            lastSerial = o.jumpSerial;
            std::printf("feedflood: jumped from serial 1 to %lld for %d clients\n",
                        static_cast<long long>(o.jumpSerial), backlog.size());
            std::fflush(stdout);
        } else if (c == SIGUSR1) {
            std::printf("feedflood: flooding for %.1f s\n", o.seconds);
            std::fflush(stdout);
            sentFrames = 0;
            sentBytes = 0;
            flood.start();
            pump.start();
        } else {
            app.quit();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    return app.exec();
}
