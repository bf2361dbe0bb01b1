// The change feed's wire forms: what the proxy writes reads back whole, and
// frames that do not read whole are refused with a reason.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>

#include "QtPrinters.h"
#include "farm/ListRows.h"
#include "proxy/FeedFrames.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "type/StreamSupport.h"

namespace {

using type::NetworkMessage;

// Goes through util::jobItemData rather than filling a row by hand, so the row carries both its
// displayed values and the element behind them, and the round-trip test can compare the two. The
// name ends up as value 3, which RepeatedIdKeepsTheLaterRow reads.
type::VornItemData jobRow(int id, const QString& name) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    job->name = name;
    job->status = QStringLiteral("running");
    job->cpus = 3;
    job->todo = 10;
    job->todoTally.complete = 4;
    job->todoTally.running = 2;
    job->todoTally.total = 10;
    return util::jobItemData(job);
}

// The name is also the identifier the element reports, so a row must be stored under the very name
// passed here. It comes back as value 0.
type::VornItemData workerRow(const QString& name) {
    auto worker = std::make_shared<type::VornWorker>();
    worker->name = name;
    worker->state = QStringLiteral("idle");
    return util::workerItemData(worker);
}

// The ids are stored twice: removedIds keeps the order given, while updates is sorted by key. For
// {3, 1, 2} the list stays 3, 1, 2 but the rows iterate as 1, 2, 3, so a codec that took the ids
// from the map would lose the frame's order.
NetworkMessage updateMessage(qint64 serial, std::initializer_list<int> ids) {
    NetworkMessage m;
    m.serial = serial;
    m.changeType = NetworkMessage::JobsUpdated;
    for (int id : ids) {
        m.removedIds << id;
        m.updates.insert(id, jobRow(id, QStringLiteral("job%1").arg(id)));
    }
    return m;
}

// Bytes of a frame header followed by whatever the test adds.
QByteArray header(qint64 serial, qint32 type, quint32 idCount) {
    // Serial, type and count take 8 + 4 + 4 = 16 bytes. The count is written as given, with
    // nothing to back it, so a test can promise ids that never follow.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << serial << type << idCount;
    return data;
}

TEST(FeedFrames, UpdateAndRemovalFramesReadBackWhole) {
    NetworkMessage removal;
    removal.serial = 9;
    removal.changeType = NetworkMessage::WorkersRemoved;
    removal.removedIds << QStringLiteral("render01") << QStringLiteral("Render01");
    NetworkMessage workers;
    workers.serial = 10;
    workers.changeType = NetworkMessage::WorkersUpdated;
    for (const QString& name : {QStringLiteral("render01"), QStringLiteral("Render01")}) {
        workers.removedIds << name;
        workers.updates.insert(name, workerRow(name));
    }
    for (const NetworkMessage& sent : {updateMessage(7, {3, 1, 2}), removal, workers}) {
        NetworkMessage got;
        QString error;
        ASSERT_TRUE(proxy::frames::decodeFrame(proxy::frames::encodeFrame(sent), got, error))
            << error.toStdString();
        EXPECT_EQ(got.serial, sent.serial);
        EXPECT_EQ(got.changeType, sent.changeType);
        EXPECT_EQ(got.removedIds, sent.removedIds);  // frame order kept
        // With equal sizes and each sent key looked up below, a row too many in the decoded
        // message fails as surely as a missing one.
        ASSERT_EQ(got.updates.size(), sent.updates.size());
        for (auto it = sent.updates.cbegin(); it != sent.updates.cend(); ++it) {
            const type::VornItemData& row = got.updates.value(it.key());
            EXPECT_EQ(row.kind, it.value().kind);
            EXPECT_EQ(row.values, it.value().values);
            // Has to stop the test here, as the next line dereferences the element.
            ASSERT_TRUE(row.element);
            EXPECT_EQ(row.element->uniqueIdentifier(), it.key());
        }
    }
}

// Keys compared without regard to case would fold the three spellings into one row, each insert
// overwriting the one before.
TEST(FeedFrames, WorkerNamesThatDifferInCaseAreTwoRows) {
    type::VornItemModelData rows;
    rows.insert(QStringLiteral("render01"), workerRow(QStringLiteral("render01")));
    rows.insert(QStringLiteral("Render01"), workerRow(QStringLiteral("Render01")));
    rows.insert(QStringLiteral("RENDER01"), workerRow(QStringLiteral("RENDER01")));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains(QStringLiteral("Render01")));
    EXPECT_EQ(rows.value(QStringLiteral("render01")).values.value(0).toString(),
              QStringLiteral("render01"));
    // Job ids still order as numbers.
    type::VornItemModelData jobs;
    jobs.insert(10, jobRow(10, QString()));
    jobs.insert(9, jobRow(9, QString()));
    // Compared as text, "10" would come before "9", so the first key tells the two orders apart.
    EXPECT_EQ(jobs.firstKey().toInt(), 9);
}

TEST(FeedFrames, RepeatedIdKeepsTheLaterRow) {
    // The frame is built by hand because updateMessage cannot hold two rows for one id: its map
    // would keep one. After the header come all the ids, then all the rows in the same order.
    QByteArray frame = header(4, NetworkMessage::JobsUpdated, 2);
    QDataStream out(&frame, QIODevice::Append);
    // Stream settings belong to the QDataStream and not to the bytes, so each new stream on the
    // frame needs them again.
    type::stream::prepareStream(out);
    type::stream::writeVariant(out, 5);
    type::stream::writeVariant(out, 5);
    out << jobRow(5, QStringLiteral("first")) << jobRow(5, QStringLiteral("second"));
    NetworkMessage got;
    QString error;
    ASSERT_TRUE(proxy::frames::decodeFrame(frame, got, error));
    ASSERT_EQ(got.updates.size(), 1);
    EXPECT_EQ(got.updates.value(5).values.value(3).toString(), QStringLiteral("second"));
}

TEST(FeedFrames, FramesThatDoNotReadWholeAreRefused) {
    // Two rows, so that cutting five bytes off the end leaves the first row whole and breaks the
    // second. The reasons count rows from 1, hence "row 2" below.
    const QByteArray good = proxy::frames::encodeFrame(updateMessage(3, {1, 2}));
    struct Case {
        const char* what;
        QByteArray frame;
        const char* reason;
    };
    // Promises 4,294,967,280 ids with no byte after the header.
    QByteArray hugeCount = header(3, NetworkMessage::JobsRemoved, 0xFFFFFFF0u);
    QByteArray rowsMissing = header(3, NetworkMessage::JobsUpdated, 1);
    {
        // Adds the one promised id and stops, so the id list reads whole and the refusal must come
        // from the row.
        QDataStream out(&rowsMissing, QIODevice::Append);
        type::stream::prepareStream(out);
        type::stream::writeVariant(out, 1);
    }
    // Each case names a part of the reason, so a frame refused for the wrong cause fails too. The
    // serial-only frame keeps 8 of the header's 16 bytes; the two unknown types have a complete
    // header and no ids, leaving the type as the one thing to refuse.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "too short"},
        {"serial only", header(3, 0, 0).left(8), "too short"},
        {"cut in a row", good.left(good.size() - 5), "row 2"},
        {"count beyond the bytes", hugeCount, "id list"},
        {"update without its rows", rowsMissing, "row 1"},
        {"unknown change type", header(3, 4, 0), "unknown change type 4"},
        {"negative change type", header(3, -1, 0), "unknown change type -1"},
    };
    for (const Case& c : cases) {
        NetworkMessage got;
        QString error;
        EXPECT_FALSE(proxy::frames::decodeFrame(c.frame, got, error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.what << ": " << error.toStdString();
    }
}

// A bare 16-byte header is a whole frame when its count is zero, unlike the shorter ones refused
// above.
TEST(FeedFrames, EmptyUpdateFrameIsValid) {
    NetworkMessage got;
    QString error;
    ASSERT_TRUE(
        proxy::frames::decodeFrame(header(2, NetworkMessage::WorkersUpdated, 0), got, error));
    EXPECT_TRUE(got.updates.isEmpty());
    EXPECT_TRUE(got.removedIds.isEmpty());
}

TEST(FeedFrames, DescramblingIsItsOwnInverseAndSkipsWideKeyUnits) {
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const QByteArray data("\x00\x01\x02\x03\x04\x05\x06", 7);
    // Four units against seven bytes, so the key starts over: byte 4 meets unit 4 % 4 = 0, the 'a'
    // again.
    const QString key = QStringLiteral("ab\u0100d");
    const QByteArray scrambled = proxy::frames::descramble(data, key);
    ASSERT_EQ(scrambled.size(), data.size());
    EXPECT_EQ(static_cast<uchar>(scrambled[0]), 0x00 ^ 'a');
    EXPECT_EQ(static_cast<uchar>(scrambled[1]), 0x01 ^ 'b');
    EXPECT_EQ(static_cast<uchar>(scrambled[2]), 0x02);  // unit 256: unchanged
    EXPECT_EQ(static_cast<uchar>(scrambled[4]), 0x04 ^ 'a');
    EXPECT_EQ(proxy::frames::descramble(scrambled, key), data);
    EXPECT_EQ(config::constants::webSocketEncryptionKey.size(), 4);
}

// Pins the built-in values, so that changing a port or turning on a switch fails here first.
TEST(FeedFrames, PortsAndSwitchesOfTheFeed) {
    EXPECT_EQ(proxy::webSocketPort, 50555);
    EXPECT_EQ(proxy::proxyCatchUpPort, 50556);
    EXPECT_FALSE(proxy::webSocketUseSSL);
    EXPECT_FALSE(proxy::webSocketUseEncryption);
}

// Two 64-bit serials make the 16 bytes. Both variables start at 0, so 7 and 12 can come only from
// the request, and one byte less is refused.
TEST(FeedFrames, CatchUpRequestIsSixteenBytes) {
    const QByteArray request = proxy::frames::encodeCatchUpRequest(7, 12);
    ASSERT_EQ(request.size(), proxy::frames::kCatchUpRequestSize);
    qint64 from = 0;
    qint64 to = 0;
    ASSERT_TRUE(proxy::frames::decodeCatchUpRequest(request, from, to));
    EXPECT_EQ(from, 7);
    EXPECT_EQ(to, 12);
    EXPECT_FALSE(proxy::frames::decodeCatchUpRequest(request.left(15), from, to));
}

}  // namespace
