/*
 * Streams single rows and keyed maps of rows in the change feed's form. A map is a count followed
 * by pairs of key and row, and a row is its kind, its counted column values and the record its
 * kind selects. A stream error ends a read early, and a map is then handed back empty, not half
 * filled.
 */
#include "type/VornItemData.h"

#include "type/StreamSupport.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const VornItemData& row) {
    out << qint32(row.kind);
    out << quint32(row.values.size());
    // Goes from the greatest column down: values at columns 0, 2 and 5 are written as 5, 2, 0.
    for (auto it = row.values.cend(); it != row.values.cbegin();) {
        --it;
        out << qint32(it.key());
        stream::writeVariant(out, it.value());
    }
    const VornElement* element = row.element.get();
    if (row.kind == VornItemData::kJob) {
        const VornJob* job = element ? element->asJob() : nullptr;
        out << (job ? *job : VornJob());
    } else if (row.kind == VornItemData::kWorker) {
        const VornWorker* worker = element ? element->asWorker() : nullptr;
        out << (worker ? *worker : VornWorker());
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, VornItemData& row) {
    qint32 kind = 0;
    in >> kind;
    row.kind = kind;
    row.values.clear();
    quint32 count = 0;
    in >> count;
    // The status test ends the loop at the first failed read, so a damaged count cannot keep it
    // running.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 column = 0;
        QVariant value;
        in >> column;
        stream::readVariant(in, value);
        if (in.status() == QDataStream::Ok) {
            row.values.insert(column, value);
        }
    }
    if (in.status() != QDataStream::Ok) {
        row.values.clear();
        return in;
    }
    if (kind == VornItemData::kJob) {
        // A record of the right kind is read in place: whoever shares it sees the new values, and
        // members the stream does not carry keep theirs.
        VornJob* job = row.element ? row.element->asJob() : nullptr;
        if (!job) {
            auto fresh = std::make_shared<VornJob>();
            job = fresh.get();
            row.element = fresh;
        }
        in >> *job;
    } else if (kind == VornItemData::kWorker) {
        VornWorker* worker = row.element ? row.element->asWorker() : nullptr;
        if (!worker) {
            auto fresh = std::make_shared<VornWorker>();
            worker = fresh.get();
            row.element = fresh;
        }
        in >> *worker;
    }
    return in;
}

QDataStream& operator<<(QDataStream& out, const VornItemModelData& rows) {
    out << quint32(rows.size());
    for (auto it = rows.cend(); it != rows.cbegin();) {
        --it;
        stream::writeVariant(out, it.key());
        out << it.value();
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, VornItemModelData& rows) {
    rows.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QVariant key;
        // Made anew for each entry, so no two rows share a record.
        VornItemData row;
        stream::readVariant(in, key);
        in >> row;
        if (in.status() == QDataStream::Ok) {
            rows.insert(key, row);
        }
    }
    if (in.status() != QDataStream::Ok) {
        rows.clear();
    }
    return in;
}

}  // namespace type
