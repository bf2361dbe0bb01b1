// The change-feed form of the GUI records, checked against bytes built by
// hand from the field order the feed's peer writes.

#include <gtest/gtest.h>

#include <QDataStream>
#include <QTimeZone>
#include <chrono>

#include "ByteBuilder.h"
#include "type/NetworkMessage.h"
#include "type/StreamSupport.h"
#include "type/ValueTypes.h"
#include "type/VornItemData.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace {

using type::VornItemData;
using type::VornJob;
using type::VornWorker;

// Takes its arguments in the same order as ByteBuilder::utc, so a sample and its expected bytes
// can show the same numbers.
QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Returns the bytes even when the stream reports a failure; a caller that cares passes `status`.
// Both this helper and read() call prepareStream before any value, so that the two sides use the
// same stream settings.
template <typename T>
QByteArray write(const T& value, QDataStream::Status* status = nullptr) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << value;
    if (status) {
        *status = out.status();
    }
    return bytes;
}

// Reads `value` from `bytes`, then a trailing marker when `marker` is given,
// and returns the stream's final status.
template <typename T>
QDataStream::Status read(const QByteArray& bytes, T& value, qint32* marker = nullptr) {
    QDataStream in(bytes);
    type::stream::prepareStream(in);
    in >> value;
    // The marker sits right behind the record. It reads back intact only if the record's reader
    // took exactly its own bytes, so a field too many or too few shows up here.
    if (marker) {
        in >> *marker;
    }
    return in.status();
}

constexpr qint32 kMarker = 0x5A5A5A5A;

// The job behind sampleJobBytes(); the two must be changed together. Besides the fields on the
// wire it sets some that the form leaves out, namely the work's address, the sub-job's pid, the
// nested package, dependency and averageTime, so that writing one of them by mistake breaks the
// byte comparison.
std::shared_ptr<VornJob> sampleJob() {
    auto job = std::make_shared<VornJob>();
    job->id = 17;
    type::VornWork work;
    work.name = "f1";
    work.host = "h1";
    work.status = "done";
    work.address = "not carried";
    work.timeStart = utc(2020, 1, 2, 3, 4, 5);
    work.id = 1;
    work.subId = 2;
    work.done = true;
    job->agenda = {work};
    type::VornSubJob sub;
    sub.host = "h1";
    sub.allocations = "a";
    sub.status = "running";
    sub.pid = 1234;  // not carried
    sub.id = 3;
    sub.complete = true;
    job->subJobs = {sub};
    type::VornCallback callback{"r", "t", "c", "py", 4, 5};
    job->callbacks = {callback};
    job->reservations = {{"a", "1"}, {"b", "2"}};
    type::VornPackage child;
    child.name = "child";
    type::VornPackage package;
    package.name = "p";
    package.value = "v";
    package.objectType = 6;
    package.packages = {child};
    job->packages = {package};
    job->hosts = QStringList{"h1", "h2"};
    job->name = "Job A";
    job->user = "ann";
    job->status = "active";
    job->custom5 = "c5";
    job->dependency = "dep";
    job->averageTime = 12.5;
    // Numbers the counters 1 to 15 in wire order, so two swapped fields change the bytes. Equal
    // values would hide the swap.
    int n = 1;
    for (int* count : {&job->todoTally.assigned, &job->todoTally.active, &job->todoTally.done,
                       &job->todoTally.complete, &job->todoTally.failed, &job->todoTally.killed,
                       &job->todoTally.blocked, &job->todoTally.waiting, &job->todoTally.suspended,
                       &job->todoTally.pending, &job->todoTally.running, &job->todoTally.warning,
                       &job->todoTally.badlogin, &job->todoTally.unknown, &job->todoTally.total}) {
        *count = n++;
    }
    job->timeSubmit = utc(2021, 6, 7, 8, 9, 10);
    job->timeStart = utc(2021, 6, 7, 9, 0, 0);
    // A text where timeStart holds a date: these fields are variants, and the wire form must keep
    // the type of each.
    job->timeComplete = QString("--");
    job->pgrp = 1;
    job->priority = 50;
    job->cpus = 2;
    job->maxCpus = 4;
    job->todo = 10;
    return job;
}

// The expected record for sampleJob(), field by field in wire order. A text the sample leaves
// unset is a null text, length 0xffffffff, and not an empty one of length 0. An unset date takes
// the invalid date-time form.
QByteArray sampleJobBytes() {
    ByteBuilder b;
    b.i32(17);
    // agenda
    b.u32(1).text("f1").text("h1").nullText().nullText().text("done");
    // After the two dates come id 1 and subId 2, then two flags, of which the sample sets only the
    // first.
    b.utc(2020, 1, 2, 3, 4, 5).invalidDateTime().i32(1).i32(2).boolean(true).boolean(false);
    // subJobs
    b.u32(1).text("h1").text("a").text("running").invalidDateTime().invalidDateTime();
    // Id 3 follows the two unset dates directly, because pid 1234 is not carried. The sample sets
    // only the second flag.
    b.i32(3).boolean(false).boolean(true);
    // callbacks
    b.u32(1).text("r").text("t").text("c").text("py").i32(4).i32(5);
    // reservations, greatest key first
    b.u32(2).text("b").text("2").text("a").text("1");
    // packages, without the nested entry
    b.u32(1).text("p").text("v").i32(6);
    // hosts, groups, omitHosts, omitGroups
    b.u32(2).text("h1").text("h2").u32(0).u32(0).u32(0);
    b.text("Job A");
    // user reason range prototype cluster status client show sequence shot
    // department custom1..custom5 requirements restrictions
    b.text("ann").nullTexts(4).text("active").nullTexts(9).text("c5").nullTexts(2);
    // First the tally numbered 1 to 15 by the sample, then a second group of fifteen counters that
    // it leaves at 0.
    for (int i = 1; i <= 15; ++i) {
        b.i32(i);
    }
    for (int i = 1; i <= 15; ++i) {
        b.i32(0);
    }
    b.utc(2021, 6, 7, 8, 9, 10).invalidDateTime();
    // Variants carry their type id, so a date, a text and an unset value can stand in neighbouring
    // fields.
    b.variantUtc(2021, 6, 7, 9, 0, 0).variantText("--").variantInvalid();
    b.i32(1).i32(50).i32(2).i32(4).i32(10);
    return b.bytes();
}

VornItemData sampleJobRow() {
    VornItemData row;
    row.kind = VornItemData::kJob;
    row.values = {{0, 17}, {1, QString("Job A")}};
    row.element = sampleJob();
    return row;
}

QByteArray sampleJobRowBytes() {
    ByteBuilder b;
    // Kind 0, two values, then the values with the greatest key first: 1 before 0. The job record
    // follows with no length or marker of its own, so a reader can only find its end by reading
    // every field.
    b.i32(0).u32(2).i32(1).variantText("Job A").i32(0).variantInt(17);
    return b.append(sampleJobBytes()).bytes();
}

// Sets id, lastUpdate, lastContact and memoryUsed although the worker record has no place for
// them. sampleWorkerRowBytes() holds no trace of these, and the reading test expects defaults for
// those it checks.
VornItemData sampleWorkerRow() {
    auto worker = std::make_shared<VornWorker>();
    worker->id = 99;
    worker->lastUpdate = utc(2022, 1, 1, 0, 0, 0);
    worker->lastContact = utc(2022, 1, 1, 0, 0, 1);
    worker->memoryUsed = 100;
    type::VornSubJob sub;
    sub.host = "w1";
    sub.status = "running";
    sub.id = 9;
    worker->subJobs = {sub};
    worker->resources = {{"host.memory", "100/200"}, {"host.processors", "8"}};
    worker->properties = {{"host.os", "linux"}};
    worker->jobTypes = QStringList{"cmd"};
    worker->name = "w1";
    worker->state = "active";
    worker->os = "linux";
    worker->version = "7.5";
    worker->patchVersion = "3";
    worker->reservedText = "rt";
    worker->processors = 8;
    worker->cores = 16;
    worker->memory = 200;
    worker->majorVersion = 7;
    worker->minorVersion = 5;
    worker->pointVersion = "5";
    VornItemData row;
    row.kind = VornItemData::kWorker;
    row.values = {{0, QString("w1")}};
    row.element = worker;
    return row;
}

QByteArray sampleWorkerRowBytes() {
    ByteBuilder b;
    b.i32(2).u32(1).i32(0).variantText("w1");
    // The sub-job takes the same form as inside a job: the unset allocations become a null text,
    // and the two unset dates come before the id.
    b.u32(1).text("w1").nullText().text("running").invalidDateTime().invalidDateTime();
    b.i32(9).boolean(false).boolean(false);
    // Maps go out with the greatest key first, so host.processors precedes host.memory, the
    // reverse of ascending order.
    b.u32(2).text("host.processors").text("8").text("host.memory").text("100/200");
    b.u32(1).text("host.os").text("linux");
    b.u32(1).text("cmd");
    // name state os, then slot .. flags (12 texts), then version
    b.text("w1").text("active").text("linux").nullTexts(12).text("7.5");
    b.text("3").text("rt");
    // Processors, cores, memory, then the major and minor version as numbers; the point version
    // follows as text.
    b.i32(8).i32(16).i32(200).i32(7).i32(5);
    b.text("5");
    return b.bytes();
}

type::NetworkMessage sampleMessage() {
    type::NetworkMessage message;
    // More than 32 bits wide and with different bytes, so a serial cut to 32 bits or written in
    // the wrong byte order cannot pass.
    message.serial = 0x0102030405LL;
    message.changeType = type::NetworkMessage::JobsUpdated;
    VornItemData plain;
    plain.kind = 1;
    plain.values = {{0, QString("x")}};
    // Inserted as 17 and then 3, with one job row and one row without an element. The removed ids
    // mix a number and a text, as ids are variants.
    message.updates.insert(17, sampleJobRow());
    message.updates.insert(3, plain);
    message.removedIds = {5, QString("w")};
    return message;
}

QByteArray sampleMessageBytes() {
    ByteBuilder b;
    b.i64(0x0102030405LL).i32(0);
    // The update with key 17 comes before the one with key 3. The row of kind 1 ends after its
    // values, with no record behind them.
    b.u32(2).variantInt(17).append(sampleJobRowBytes());
    b.variantInt(3).i32(1).u32(1).i32(0).variantText("x");
    b.u32(2).variantInt(5).variantText("w");
    return b.bytes();
}

// Hex texts compare with a readable diff.
std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

// Compares the writers with hand-built bytes. A round trip alone would miss a mistake that writer
// and reader share, such as two fields swapped in both.
TEST(StreamFormTest, WritesGoldenBytes) {
    EXPECT_EQ(hex(write(sampleJobRow())), hex(sampleJobRowBytes()));
    EXPECT_EQ(hex(write(sampleWorkerRow())), hex(sampleWorkerRowBytes()));
    EXPECT_EQ(hex(write(sampleMessage())), hex(sampleMessageBytes()));
}

TEST(StreamFormTest, ReadsGoldenJobRow) {
    VornItemData row;
    qint32 marker = 0;
    ASSERT_EQ(read(sampleJobRowBytes() + ByteBuilder().i32(kMarker).bytes(), row, &marker),
              QDataStream::Ok);
    EXPECT_EQ(marker, kMarker);
    EXPECT_EQ(row.kind, 0);
    EXPECT_EQ(row.values.value(1).toString(), "Job A");
    // Fatal, because the next line dereferences the result of asJob().
    ASSERT_TRUE(row.element && row.element->asJob());
    const VornJob& job = *row.element->asJob();
    EXPECT_EQ(job.id, 17);
    EXPECT_EQ(job.uniqueIdentifier(), QVariant(17));
    ASSERT_EQ(job.agenda.size(), 1);
    EXPECT_EQ(job.agenda[0].status, "done");
    EXPECT_EQ(job.agenda[0].timeStart, utc(2020, 1, 2, 3, 4, 5));
    // Fields that are not on the wire come back at their defaults: the address is empty, the pid 0
    // and the nested package gone, though sampleJob() set all three.
    EXPECT_TRUE(job.agenda[0].address.isEmpty());
    EXPECT_EQ(job.subJobs[0].pid, 0);
    EXPECT_EQ(job.callbacks[0].languageString, "py");
    EXPECT_EQ(job.reservations.value("b"), "2");
    ASSERT_EQ(job.packages.size(), 1);
    EXPECT_TRUE(job.packages[0].packages.isEmpty());
    EXPECT_EQ(job.status, "active");
    EXPECT_EQ(job.custom5, "c5");
    EXPECT_EQ(job.todoTally.total, 15);
    EXPECT_EQ(job.timeStart.toDateTime(), utc(2021, 6, 7, 9, 0, 0));
    EXPECT_EQ(job.timeComplete, QVariant(QString("--")));
    EXPECT_FALSE(job.eta.isValid());
    EXPECT_EQ(job.todo, 10);
    EXPECT_TRUE(job.dependency.isEmpty());
    EXPECT_EQ(job.averageTime, 0);
    // Writing the row again covers the carried fields that have no check of their own above.
    EXPECT_EQ(hex(write(row)), hex(sampleJobRowBytes()));
}

// Reading into a row that already holds a job fills that job in place. Fields the bytes do not
// carry keep their old values, whereas the fresh job in ReadsGoldenJobRow gets an empty dependency
// and an average of 0.
TEST(StreamFormTest, ReaderKeepsFieldsTheFormDoesNotCarry) {
    auto job = std::make_shared<VornJob>();
    job->dependency = "keep";
    job->averageTime = 3;
    VornItemData row;
    row.element = job;
    ASSERT_EQ(read(sampleJobRowBytes(), row), QDataStream::Ok);
    EXPECT_EQ(row.element, job) << "a job row reads into the job it has";
    EXPECT_EQ(job->dependency, "keep");
    EXPECT_EQ(job->averageTime, 3);
    EXPECT_EQ(job->name, "Job A");
}

TEST(StreamFormTest, ReadsGoldenWorkerRow) {
    VornItemData row;
    ASSERT_EQ(read(sampleWorkerRowBytes(), row), QDataStream::Ok);
    ASSERT_TRUE(row.element && row.element->asWorker());
    EXPECT_EQ(row.element->asJob(), nullptr);
    const VornWorker& worker = *row.element->asWorker();
    // The sample worker had id 99, but the form does not carry it, so a fresh worker shows 0. A
    // worker is therefore identified by its name, where a job is identified by its id.
    EXPECT_EQ(worker.id, 0);
    EXPECT_FALSE(worker.lastUpdate.isValid());
    EXPECT_EQ(worker.memoryUsed, 0);
    EXPECT_EQ(worker.uniqueIdentifier(), QVariant(QString("w1")));
    EXPECT_EQ(worker.resources.value("host.memory"), "100/200");
    EXPECT_EQ(worker.pointVersion, "5");
    EXPECT_EQ(worker.reservedText, "rt");
    EXPECT_EQ(worker.minorVersion, 5);
    EXPECT_EQ(hex(write(row)), hex(sampleWorkerRowBytes()));
}

TEST(StreamFormTest, ReadsGoldenMessage) {
    type::NetworkMessage message;
    ASSERT_EQ(read(sampleMessageBytes(), message), QDataStream::Ok);
    EXPECT_EQ(message.serial, 0x0102030405LL);
    // Keys come back in ascending order although the bytes hold 17 first.
    EXPECT_EQ(message.updates.keys(), (QList<QVariant>{3, 17}));
    EXPECT_EQ(message.updates.value(3).kind, 1);
    EXPECT_EQ(message.updates.value(3).element, nullptr);
    EXPECT_EQ(message.removedIds, (QVariantList{5, QString("w")}));
    EXPECT_EQ(hex(write(message)), hex(sampleMessageBytes()));
}

// The kind alone tells the reader which record follows, so the writer must go by the kind even
// when the element is missing or of another type. Otherwise the reader would take the bytes behind
// the row for a record, or the record for what comes next.
TEST(StreamFormTest, MismatchedKindAndElementStayInStep) {
    // Writer: the kind decides which record follows.
    struct Case {
        // `job` and `worker` tell which element the row must hold after reading: kind 0 gives a
        // job, kind 2 a worker and kind 1 none, whatever was put in.
        const char* name;
        int kind;
        std::shared_ptr<type::VornElement> element;
        bool job;
        bool worker;
    } cases[] = {
        {"job row without element", 0, nullptr, true, false},
        {"job row holding a worker", 0, std::make_shared<VornWorker>(), true, false},
        {"worker row holding a job", 2, std::make_shared<VornJob>(), false, true},
        {"other kind holding a job", 1, std::make_shared<VornJob>(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornItemData row;
        row.kind = c.kind;
        row.values = {{3, 1.5}};
        row.element = c.element;
        QByteArray bytes = write(row) + ByteBuilder().i32(kMarker).bytes();
        VornItemData back;
        qint32 marker = 0;
        ASSERT_EQ(read(bytes, back, &marker), QDataStream::Ok);
        EXPECT_EQ(marker, kMarker);
        EXPECT_EQ(back.values.value(3), QVariant(1.5));
        EXPECT_EQ(back.element && back.element->asJob(), c.job);
        EXPECT_EQ(back.element && back.element->asWorker(), c.worker);
    }

    // Reader: a worker record read into a row that holds a job.
    VornItemData row;
    // The row's element is replaced when its type does not fit the record. The old job, still held
    // here, must stay untouched, as its empty name shows below.
    auto job = std::make_shared<VornJob>();
    row.element = job;
    qint32 marker = 0;
    ASSERT_EQ(read(sampleWorkerRowBytes() + ByteBuilder().i32(kMarker).bytes(), row, &marker),
              QDataStream::Ok);
    EXPECT_EQ(marker, kMarker);
    ASSERT_TRUE(row.element->asWorker());
    EXPECT_EQ(row.element->asWorker()->name, "w1");
    EXPECT_TRUE(job->name.isEmpty());
}

TEST(StreamFormTest, ValueWithoutNativeStreamFormKeepsTheFrameReadable) {
    VornItemData row;
    row.kind = 1;
    // ChoiceValue has no stream operator that the variant writer can use. The writer reports
    // WriteFailed, yet puts an invalid variant in its place, so the counts still match and the
    // other value can be read.
    row.values = {{0, QVariant::fromValue(ChoiceValue{{"a"}, "a"})}, {1, QString("kept")}};
    QDataStream::Status status = QDataStream::Ok;
    const QByteArray bytes = write(row, &status);
    EXPECT_EQ(status, QDataStream::WriteFailed);
    VornItemData back;
    ASSERT_EQ(read(bytes, back), QDataStream::Ok);
    EXPECT_FALSE(back.values.value(0).isValid());
    EXPECT_EQ(back.values.value(1).toString(), "kept");
}

TEST(StreamFormTest, NestedVariantsRoundTrip) {
    VornItemData row;
    row.kind = 1;
    // Covers containers within containers, a null string, bytes with a NUL inside, and 2 to the
    // power 40, which does not fit in 32 bits.
    row.values = {{0, QVariantList{1, QString("a"), QVariantMap{{"k", QStringList{"x"}}}}},
                  {1, QVariant(QVariant::String)},
                  {2, QByteArray("\x00\x01", 2)},
                  {3, qlonglong(1) << 40}};
    const QByteArray bytes = write(row);
    VornItemData back;
    ASSERT_EQ(read(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back.values, row.values);
    // Stricter than the comparison above: QVariant equality treats a null and an empty string as
    // equal, while the bytes also show type ids and null flags.
    EXPECT_EQ(hex(write(back)), hex(bytes));
}

TEST(StreamFormTest, TruncatedFramesFailWithoutCrashing) {
    const QByteArray full = sampleMessageBytes();
    // Tries every prefix, from no bytes at all to one byte short of the full message. None may
    // pass as a complete message.
    for (int length = 0; length < full.size(); ++length) {
        type::NetworkMessage message;
        EXPECT_NE(read(full.left(length), message), QDataStream::Ok) << "length " << length;
    }
}

TEST(StreamFormTest, HostileCountsAndTypesAreRefused) {
    // Most cases share a header of serial 1, change type 1 and no updates, then one removed id
    // whose variant is malformed. The agenda case instead goes through an update: key 1, a row of
    // kind 0 without values, job id 1, then the count. Counts beyond the data end as ReadPastEnd;
    // types that are refused and a text of 3 bytes, which cannot be whole UTF-16 units, end as
    // ReadCorruptData.
    struct Case {
        const char* name;
        QByteArray bytes;
        QDataStream::Status status;
    } cases[] = {
        {"huge removed-id count", ByteBuilder().i64(1).i32(1).u32(0).u32(0xfffffff0u).bytes(),
         QDataStream::ReadPastEnd},
        {"huge string list in a variant",
         ByteBuilder().i64(1).i32(1).u32(0).u32(1).u32(11).u8(0).u32(0xffffffffu).bytes(),
         QDataStream::ReadPastEnd},
        {"huge variant list in a variant",
         ByteBuilder().i64(1).i32(1).u32(0).u32(1).u32(9).u8(0).u32(0xffffffffu).bytes(),
         QDataStream::ReadPastEnd},
        {"huge agenda count",
         ByteBuilder()
             .i64(1)
             .i32(0)
             .u32(1)
             .variantInt(1)
             .i32(0)
             .u32(0)
             .i32(1)
             .u32(0xffffffffu)
             .bytes(),
         QDataStream::ReadPastEnd},
        {"GUI type in a variant (polygon)",
         ByteBuilder().i64(1).i32(1).u32(0).u32(1).u32(QMetaType::QPolygon).u8(0).u32(1).bytes(),
         QDataStream::ReadCorruptData},
        {"user type in a variant",
         ByteBuilder()
             .i64(1)
             .i32(1)
             .u32(0)
             .u32(1)
             .u32(QMetaType::User)
             .u8(0)
             .u32(4)
             .append("Evil")
             .bytes(),
         QDataStream::ReadCorruptData},
        {"odd text length",
         ByteBuilder().i64(1).i32(1).u32(0).u32(1).u32(10).u8(0).u32(3).append("abc").bytes(),
         QDataStream::ReadCorruptData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time limit catches a reader that loops or allocates by the stated count, which is
        // over four billion here, instead of stopping when the data ends.
        const auto start = std::chrono::steady_clock::now();
        type::NetworkMessage message;
        EXPECT_EQ(read(c.bytes, message), c.status);
        // A failed read must not leave entries behind that a caller could take for real changes.
        EXPECT_TRUE(message.removedIds.isEmpty());
        EXPECT_TRUE(message.updates.isEmpty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(StreamFormTest, VariantNestingIsBounded) {
    // Each level is a list header with one element, 9 bytes, around an innermost number. nested(2)
    // is a list holding a list holding 1; 100000 levels take 900009 bytes.
    auto nested = [](int depth) {
        ByteBuilder b;
        for (int i = 0; i < depth; ++i) {
            b.u32(QMetaType::QVariantList).u8(0).u32(1);
        }
        return b.variantInt(1).bytes();
    };
    QVariant value;
    {
        // The limit itself is still accepted: this many lists, with a plain number inside the last
        // one.
        QDataStream in(nested(type::stream::kMaxVariantDepth));
        type::stream::prepareStream(in);
        type::stream::readVariant(in, value);
        EXPECT_EQ(in.status(), QDataStream::Ok);
    }
    {
        // Reading nested values takes a call per level, so such depth must be refused by counting
        // and not by running out of stack.
        QDataStream in(nested(100000));
        type::stream::prepareStream(in);
        type::stream::readVariant(in, value);
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
        // `value` still held the list from the block above, so this shows that a refused read
        // resets its target.
        EXPECT_FALSE(value.isValid());
    }
}

TEST(StreamFormTest, NetworkMessageEmptinessAndClear) {
    type::NetworkMessage message;
    message.serial = 5;
    // A serial alone does not make a message non-empty; only its updates and removed ids count.
    EXPECT_TRUE(message.isEmpty());
    message.removedIds = {1};
    EXPECT_FALSE(message.isEmpty());
    message.changeType = type::NetworkMessage::JobsRemoved;
    message.updates.insert(2, VornItemData());
    // Clearing drops the updates and removed ids but keeps the serial and the change type, as the
    // last two checks show.
    message.clear();
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(message.serial, 5);
    EXPECT_EQ(message.changeType, 1);
}

}  // namespace

// Qt reads a time zone it does not know into a date-time that crashes when
// shown or written again; the readers refuse it instead.
TEST(StreamFormTest, DateTimeInAnUnknownTimeZoneIsRefused) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        type::stream::prepareStream(out);
        // Puts the date-time together from its parts in QDataStream's order: date, time, zone kind
        // and, for this kind, the zone's name.
        out << QDate(2026, 1, 2) << QTime(3, 4, 5) << qint8(Qt::TimeZone)
            << QStringLiteral("No/Such_Zone");
    }
    {
        QDataStream in(bytes);
        type::stream::prepareStream(in);
        // Starts from a valid date-time, so the null check below proves that the reader reset it
        // and did not just leave it alone.
        QDateTime value = QDateTime::currentDateTime();
        type::stream::readDateTime(in, value);
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
        EXPECT_TRUE(value.isNull());
    }
    {
        // The same bytes behind a variant header of type id and null flag. The refusal must hold
        // on this path too, where the date-time is one value among other types.
        QByteArray inVariant = ByteBuilder().u32(QMetaType::QDateTime).u8(0).bytes() + bytes;
        QDataStream in(inVariant);
        type::stream::prepareStream(in);
        QVariant value;
        type::stream::readVariant(in, value);
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
        EXPECT_FALSE(value.isValid());
    }
    {
        // A known zone still reads back whole.
        const QDateTime known(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone("UTC"));
        QByteArray good;
        QDataStream out(&good, QIODevice::WriteOnly);
        type::stream::prepareStream(out);
        // A date-time built with a QTimeZone is written with its zone name, even for UTC, so this
        // takes the same path as the refused one.
        out << known;
        QDataStream in(good);
        type::stream::prepareStream(in);
        QDateTime value;
        type::stream::readDateTime(in, value);
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(value, known);
    }
}
