#include "farm/FarmRecordConversion.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "farm/ConversionThreads.h"
#include "farm/FarmQueryFailures.h"
#include "farm/VnQt.h"
#include "model/VnCallback.h"
#include "model/VnCallbackList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"
#include "util/ThreadHandOver.h"

namespace util {

namespace {

// Status names by code. A reply names few distinct statuses, so each name
// is made once per conversion instead of once per record.
class StatusNames {
public:
    const QString& name(const VnStatus& status) {
        const int code = status.integervalue();
        auto it = names_.constFind(code);
        if (it == names_.constEnd()) {
            it = names_.insert(code, farm::toQString(status.value()));
        }
        return it.value();
    }

private:
    QHash<int, QString> names_;
};

// A quick hash of a short text (n > 0), eight bytes at a time; the last
// eight are read in one load, overlapping the ones before, and a text
// shorter than that in loads of four or single bytes.
quint64 textHash(const char* bytes, size_t n) {
    quint64 h = 0x9E3779B97F4A7C15ULL ^ n;
    quint64 last = 0;
    if (n >= 8) {
        const char* end = bytes + n - 8;
        for (; bytes < end; bytes += 8) {
            quint64 word;
            std::memcpy(&word, bytes, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        std::memcpy(&last, end, 8);
    } else if (n >= 4) {
        quint32 first4 = 0;
        quint32 last4 = 0;
        std::memcpy(&first4, bytes, 4);
        std::memcpy(&last4, bytes + n - 4, 4);
        last = (static_cast<quint64>(first4) << 32) | last4;
    } else {
        const auto byte = [bytes](size_t i) {
            return static_cast<quint64>(static_cast<uchar>(bytes[i]));
        };
        last = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
    }
    h = (h ^ last) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 29);
}

// Whether the n bytes (0 < n, short) at a and b are the same, in the loads
// of textHash instead of a call.
bool sameShortBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        quint64 x;
        quint64 y;
        for (size_t at = 0; at + 8 < n; at += 8) {
            std::memcpy(&x, a + at, 8);
            std::memcpy(&y, b + at, 8);
            if (x != y) {
                return false;
            }
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        quint32 x[2];
        quint32 y[2];
        std::memcpy(&x[0], a, 4);
        std::memcpy(&x[1], a + n - 4, 4);
        std::memcpy(&y[0], b, 4);
        std::memcpy(&y[1], b + n - 4, 4);
        return x[0] == y[0] && x[1] == y[1];
    }
    // One to three bytes: the first, middle and last are all of them.
    return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// The values made last on this thread from farm texts, by the text's bytes.
// Each conversion makes the empty value (a null text, an empty list or map)
// of the empty text.
// The jobs of a list repeat most of their texts (users, shows, clusters,
// requirements, reservations) from one job to the next, and a value handed
// out again is shared (Qt's implicit sharing) instead of made and held once
// per job. One slot per hash, so the slots and the texts they hold are
// bounded; longer texts are made each time.
template <typename Value>
class RecentTexts {
public:
    template <typename Make>
    void assign(Value& to, const VnString& text, Make make) {
        const int n = text.length();
        if (n == 0) {
            // What every conversion makes of the empty text; most of a
            // job's texts are.
            to = Value();
            return;
        }
        if (n > kLongest) {
            to = make();
            return;
        }
        const char* bytes = text.value();
        Slot& slot = slots_[textHash(bytes, static_cast<size_t>(n)) >> (64 - kBits)];
        if (slot.length != n || !sameShortBytes(slot.bytes, bytes, static_cast<size_t>(n))) {
            slot.value = make();
            std::memcpy(slot.bytes, bytes, static_cast<size_t>(n));
            slot.length = n;
        }
        to = slot.value;
    }

private:
    static constexpr int kBits = 9;
    // Room for the short texts that repeat (names of users, shows,
    // clusters, hosts, requirements), in the slot itself.
    static constexpr int kLongest = 56;
    struct Slot {
        int length = -1;
        char bytes[kLongest];
        Value value;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1 << kBits);
};

// The date-times made last on this thread, by the farm's seconds (the jobs
// of a list share many: their last change, batches submitted together).
class RecentTimes {
public:
    const QDateTime& dateTime(const VnTime& time) {
        const qint64 seconds = time.unixvalue();
        Slot& slot =
            slots_[(static_cast<quint64>(seconds) * 0x9E3779B97F4A7C15ULL) >> (64 - kBits)];
        if (!slot.used || slot.seconds != seconds) {
            slot.value = farm::toQDateTime(time);
            slot.seconds = seconds;
            slot.used = true;
        }
        return slot.value;
    }

private:
    static constexpr int kBits = 9;
    struct Slot {
        qint64 seconds = 0;
        bool used = false;
        QDateTime value;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1 << kBits);
};

// What the converting thread keeps from one conversion to the next (the
// status names are the library's fixed ones), found once per record and
// handed down to each member's conversion.
struct Caches {
    StatusNames statuses;
    RecentTexts<QString> texts;
    RecentTexts<QString> reasons;
    RecentTexts<QStringList> lists;
    RecentTexts<QMap<QString, QString>> maps;
    RecentTimes times;
};

Caches& threadCaches() {
    thread_local Caches caches;
    return caches;
}

QString withoutTrailingDot(const VnString& text) {
    QString out = farm::toQString(text);
    if (out.endsWith(QLatin1Char('.'))) {
        out.chop(1);
    }
    return out;
}

type::VornWork vornWorkFromVnWork(const VnWork& work, Caches& caches);
type::VornSubJob subJobFrom(const VnSubjob* subjob, Caches& caches);
type::VornCallback vornCallbackFromVnCallback(const VnCallback& callback, Caches& caches);

// The package texts of the jobs converted on this thread, one after another
// in blocks that the jobs whose texts they hold share: a block is freed once
// every one of its jobs has had its tree made or is gone. A list of the farm
// holds a text for every job, and one copy and free per job was the most of
// what a job's record cost to make and drop. Only the converting thread
// writes to a block, each text once, before its job is handed on.
class PackageTexts {
public:
    // A copy of the n bytes, kept by the pointer.
    std::shared_ptr<const char> keep(const char* bytes, int n) {
        const size_t size = static_cast<size_t>(n);
        if (size > kBlock / 4) {
            // A text of its own.
            std::shared_ptr<char> own(new char[size], std::default_delete<char[]>());
            std::memcpy(own.get(), bytes, size);
            return own;
        }
        if (!block_ || kBlock - used_ < size) {
            block_ = std::shared_ptr<char>(new char[kBlock], std::default_delete<char[]>());
            used_ = 0;
        }
        char* at = block_.get() + used_;
        std::memcpy(at, bytes, size);
        used_ += size;
        return std::shared_ptr<const char>(block_, at);
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::shared_ptr<char> block_;
    size_t used_ = 0;
};

PackageTexts& packageTexts() {
    thread_local PackageTexts texts;
    return texts;
}

// A job's package text, expanded into the GUI's entries when first read.
class PackageText : public type::LazyVector<type::VornPackage>::Source {
public:
    explicit PackageText(const VnString& text)
        : text_(packageTexts().keep(text.value(), text.length())), length_(text.length()) {}

protected:
    QVector<type::VornPackage> make() override {
        QVector<type::VornPackage> entries;
        VnPackage tree;
        tree.expand(VnString(text_.get(), length_));
        vornPackageFromVnPackage(tree, entries);
        text_.reset();
        return entries;
    }

private:
    std::shared_ptr<const char> text_;
    int length_;
};

// ---- a GUI member from a farm member, by the two types ----

void convert(int& to, const int& from, Caches&) {
    to = from;
}
void convert(QString& to, const VnString& from, Caches&) {
    to = farm::toQString(from);
}
void convert(QString& to, const VnStatus& from, Caches& caches) {
    to = caches.statuses.name(from);
}
void convert(QString& to, const VnState& from, Caches&) {
    to = farm::toQString(from.value());
}
void convert(QString& to, const VnAddress& from, Caches&) {
    to = farm::toQString(from.stringvalue());
}
void convert(QString& to, const VnMacAddress& from, Caches&) {
    to = farm::toQString(from.value());
}
void convert(QDateTime& to, const VnTime& from, Caches& caches) {
    to = caches.times.dateTime(from);
}
// The times a job may not have yet: "--" for none.
void convert(QVariant& to, const VnTime& from, Caches& caches) {
    if (from.unixvalue() == VnTime::kEpoch) {
        to = QVariant(QStringLiteral("--"));
    } else {
        to = dateTimeToVariant(caches.times.dateTime(from));
    }
}
// Comma lists (host and group names, job types).
void convert(QStringList& to, const VnString& from, Caches&) {
    to = util::toList(farm::toQString(from), QStringLiteral(","));
}
// "key=value" texts (reservations, resources, properties).
void convert(QMap<QString, QString>& to, const VnString& from, Caches&) {
    to = util::propertiesStringToMap(farm::toQString(from));
}
void convert(type::VornStatusTally& to, const VnStatusTally& from, Caches&) {
    to = util::buildStatusTally(from);
}
// Collections keep one entry per farm entry (a new record for a null one).
void convert(QVector<type::VornWork>& to, const VnWorkList& from, Caches& caches) {
    to.reserve(from.length());
    for (int i = 0; i < from.length(); ++i) {
        const VnWork* work = from.get(i);
        to.append(work ? vornWorkFromVnWork(*work, caches) : type::VornWork());
    }
}
void convert(QVector<type::VornSubJob>& to, const VnSubjobList& from, Caches& caches) {
    to.reserve(from.length());
    for (int i = 0; i < from.length(); ++i) {
        to.append(subJobFrom(from.get(i), caches));
    }
}
void convert(QVector<type::VornCallback>& to, const VnCallbackList& from, Caches& caches) {
    to.reserve(from.length());
    for (int i = 0; i < from.length(); ++i) {
        const VnCallback* callback = from.get(i);
        to.append(callback ? vornCallbackFromVnCallback(*callback, caches) : type::VornCallback());
    }
}
// Reasons are sentences; lists show them without their full stop.
void reasonText(QString& to, const VnString& from, Caches& caches) {
    caches.reasons.assign(to, from, [&from] { return withoutTrailingDot(from); });
}
// The texts, lists and "key=value" maps that a list's jobs share.
void sharedText(QString& to, const VnString& from, Caches& caches) {
    caches.texts.assign(to, from, [&from] { return farm::toQString(from); });
}
void sharedList(QStringList& to, const VnString& from, Caches& caches) {
    caches.lists.assign(
        to, from, [&from] { return util::toList(farm::toQString(from), QStringLiteral(",")); });
}
void sharedMap(QMap<QString, QString>& to, const VnString& from, Caches& caches) {
    caches.maps.assign(to, from,
                       [&from] { return util::propertiesStringToMap(farm::toQString(from)); });
}

// ---- GUI records filled from the farm records' field tables ----

template <typename Out>
using Fill = void (*)(Out& out, const VnPack& record, const VnFieldDesc& field, Caches& caches);

template <typename Out, auto Member, typename Src>
void fillFrom(Out& out, const VnPack& record, const VnFieldDesc& field, Caches& caches) {
    convert(out.*Member, *static_cast<const Src*>(field.read(record)), caches);
}

template <typename Out, auto Member, typename Src, auto Convert>
void fillWith(Out& out, const VnPack& record, const VnFieldDesc& field, Caches& caches) {
    Convert(out.*Member, *static_cast<const Src*>(field.read(record)), caches);
}

template <typename Dst, typename Src, typename = void>
struct Converts : std::false_type {};
template <typename Dst, typename Src>
struct Converts<Dst, Src,
                decltype(convert(std::declval<Dst&>(), std::declval<const Src&>(),
                                 std::declval<Caches&>()))> : std::true_type {};

// The farm member types a GUI member may be filled from.
template <typename Out, auto Member, typename Src>
Fill<Out> fillIf(const VnFieldDesc& field) {
    using Dst = std::remove_reference_t<decltype(std::declval<Out&>().*Member)>;
    if constexpr (Converts<Dst, Src>::value) {
        if (field.typeTag == &vn_field::TypeTag<Src>::tag) {
            return &fillFrom<Out, Member, Src>;
        }
    }
    return nullptr;
}

template <typename Out, auto Member>
Fill<Out> pickFill(const VnFieldDesc& field) {
    Fill<Out> fill = nullptr;
    for (Fill<Out> f :
         {fillIf<Out, Member, int>(field), fillIf<Out, Member, VnString>(field),
          fillIf<Out, Member, VnStatus>(field), fillIf<Out, Member, VnState>(field),
          fillIf<Out, Member, VnAddress>(field), fillIf<Out, Member, VnMacAddress>(field),
          fillIf<Out, Member, VnTime>(field), fillIf<Out, Member, VnStatusTally>(field),
          fillIf<Out, Member, VnWorkList>(field), fillIf<Out, Member, VnSubjobList>(field),
          fillIf<Out, Member, VnCallbackList>(field)}) {
        fill = fill != nullptr ? fill : f;
    }
    return fill;
}

template <typename Out, auto Member, typename Src, auto Convert>
Fill<Out> pickWith(const VnFieldDesc& field) {
    return field.typeTag == &vn_field::TypeTag<Src>::tag ? &fillWith<Out, Member, Src, Convert>
                                                         : nullptr;
}

// One GUI member and the farm record's field (XML name) it is made from.
template <typename Out>
struct From {
    const char* field;
    Fill<Out> (*pick)(const VnFieldDesc& field);
};

// The member's conversion follows from the two member types (see convert).
#define VN_FROM(Out, field, member)         \
    From<Out> {                             \
        field, &pickFill<Out, &Out::member> \
    }
// A conversion of its own: Convert(Dst&, const Src&, Caches&).
#define VN_FROM_WITH(Out, field, member, Src, Convert)    \
    From<Out> {                                           \
        field, &pickWith<Out, &Out::member, Src, Convert> \
    }

// Asks for every cache line of a farm record at once: the record was
// decoded long before (a list's records are far bigger than the caches), and
// its members are read in the GUI record's order, so that each miss would
// otherwise wait for the one before.
void prefetchRecord(const void* record, size_t size) {
    const char* at = static_cast<const char*>(record);
    for (size_t offset = 0; offset < size; offset += 64) {
        __builtin_prefetch(at + offset);
    }
}

void prefetchText(const VnString& text) {
    const char* bytes = text.value();
    const int n = text.length();
    for (int at = 0; at < n; at += 64) {
        __builtin_prefetch(bytes + at);
    }
}

// The rows of a GUI record, resolved once against the farm record's table.
// A field the table lacks, or whose type has no conversion to the member's,
// is a programming error: it stops the program at the first conversion.
template <typename Out>
class Fills {
public:
    Fills(const VnFieldTable& table, std::initializer_list<From<Out>> rows) {
        for (const From<Out>& row : rows) {
            const VnFieldDesc* field = table.byName(row.field);
            const Fill<Out> fill = field != nullptr ? row.pick(*field) : nullptr;
            if (fill == nullptr) {
                qFatal("No conversion of the farm field '%s'", row.field);
            }
            rows_.push_back({field, fill});
            if (field->typeTag == &vn_field::TypeTag<VnString>::tag && field->offset >= 0) {
                texts_.push_back(field->offset);
            }
        }
    }
    // Asks for the bytes of the record's texts (see prefetchRecord), once the
    // record's own lines are on their way.
    void prefetchTexts(const VnPack& record) const {
        const char* base = reinterpret_cast<const char*>(&record);
        for (const int offset : texts_) {
            prefetchText(*reinterpret_cast<const VnString*>(base + offset));
        }
    }
    void apply(Out& out, const VnPack& record, Caches& caches) const {
        for (const Resolved& r : rows_) {
            r.fill(out, record, *r.field, caches);
        }
    }

private:
    struct Resolved {
        const VnFieldDesc* field;
        Fill<Out> fill;
    };
    std::vector<Resolved> rows_;
    // The string members the table knows the place of.
    std::vector<int> texts_;
};

type::VornWork vornWorkFromVnWork(const VnWork& work, Caches& caches) {
    using W = type::VornWork;
    static const Fills<W> fills(VnWork::fields(), {
                                                      VN_FROM(W, "name", name),
                                                      VN_FROM(W, "host", host),
                                                      VN_FROM(W, "data", data),
                                                      VN_FROM(W, "dependency", dependency),
                                                      VN_FROM(W, "result", result),
                                                      VN_FROM(W, "address", address),
                                                      VN_FROM(W, "mac_address", macAddress),
                                                      VN_FROM(W, "status", status),
                                                      VN_FROM(W, "time_start", timeStart),
                                                      VN_FROM(W, "time_complete", timeComplete),
                                                      VN_FROM(W, "last_update", lastUpdate),
                                                      VN_FROM(W, "id", id),
                                                      VN_FROM(W, "pid", pid),
                                                      VN_FROM(W, "sub_id", subId),
                                                      VN_FROM(W, "time_cumulative", timeCumulative),
                                                  });
    type::VornWork out;
    fills.apply(out, work, caches);
    out.workId = farm::toQString(work.workid());
    out.done = work.done();
    out.complete = work.complete();
    return out;
}

type::VornSubJob subJobFrom(const VnSubjob* subjob, Caches& caches) {
    using S = type::VornSubJob;
    static const Fills<S> fills(VnSubjob::fields(),
                                {
                                    VN_FROM(S, "host", host),
                                    VN_FROM(S, "allocations", allocations),
                                    VN_FROM(S, "data", data),
                                    VN_FROM(S, "result", result),
                                    VN_FROM(S, "status", status),
                                    VN_FROM(S, "address", address),
                                    VN_FROM(S, "mac_address", macAddress),
                                    VN_FROM(S, "time_start", timeStart),
                                    VN_FROM(S, "time_complete", timeComplete),
                                    VN_FROM(S, "last_update", lastUpdate),
                                    VN_FROM(S, "id", id),
                                    VN_FROM(S, "pid", pid),
                                    VN_FROM(S, "seq", seq),
                                    VN_FROM(S, "count", count),
                                    VN_FROM(S, "time_cumulative", timeCumulative),
                                });
    type::VornSubJob out;
    if (subjob == nullptr) {
        return out;
    }
    fills.apply(out, *subjob, caches);
    out.jobSlots = subjob->jobSlots();
    out.done = subjob->done();
    out.complete = subjob->complete();
    return out;
}

type::VornCallback vornCallbackFromVnCallback(const VnCallback& callback, Caches& caches) {
    using C = type::VornCallback;
    static const Fills<C> fills(VnCallback::fields(), {
                                                          VN_FROM(C, "ready", ready),
                                                          VN_FROM(C, "triggers", triggers),
                                                          VN_FROM(C, "code", code),
                                                          VN_FROM(C, "id", id),
                                                          VN_FROM(C, "count", count),
                                                      });
    type::VornCallback out;
    fills.apply(out, callback, caches);
    out.languageString = farm::toQString(callback.languagestring());
    return out;
}

std::shared_ptr<type::VornJob> jobFrom(const VnJob* job, Caches& caches) {
    using J = type::VornJob;
    static const Fills<J> fills(
        VnJob::fields(), {
                             VN_FROM(J, "id", id),
                             VN_FROM(J, "pgrp", pgrp),
                             VN_FROM(J, "priority", priority),
                             VN_FROM(J, "cpus", cpus),
                             VN_FROM(J, "max_cpus", maxCpus),
                             VN_FROM(J, "todo", todo),
                             VN_FROM(J, "name", name),
                             VN_FROM_WITH(J, "user", user, VnString, sharedText),
                             VN_FROM_WITH(J, "reason", reason, VnString, reasonText),
                             VN_FROM_WITH(J, "range", range, VnString, sharedText),
                             VN_FROM_WITH(J, "prototype", prototype, VnString, sharedText),
                             VN_FROM_WITH(J, "cluster", cluster, VnString, sharedText),
                             VN_FROM_WITH(J, "requirements", requirements, VnString, sharedText),
                             VN_FROM_WITH(J, "restrictions", restrictions, VnString, sharedText),
                             VN_FROM_WITH(J, "dependency", dependency, VnString, sharedText),
                             VN_FROM(J, "status", status),
                             VN_FROM_WITH(J, "prod_show", show, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_seq", sequence, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_shot", shot, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_dept", department, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_client", client, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_custom1", custom1, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_custom2", custom2, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_custom3", custom3, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_custom4", custom4, VnString, sharedText),
                             VN_FROM_WITH(J, "prod_custom5", custom5, VnString, sharedText),
                             VN_FROM_WITH(J, "hosts", hosts, VnString, sharedList),
                             VN_FROM_WITH(J, "groups", groups, VnString, sharedList),
                             VN_FROM_WITH(J, "omit_hosts", omitHosts, VnString, sharedList),
                             VN_FROM_WITH(J, "omit_groups", omitGroups, VnString, sharedList),
                             VN_FROM_WITH(J, "reservations", reservations, VnString, sharedMap),
                             VN_FROM(J, "todo_tally", todoTally),
                             VN_FROM(J, "cpus_tally", cpusTally),
                             VN_FROM(J, "time_submit", timeSubmit),
                             VN_FROM(J, "last_update", lastUpdate),
                             VN_FROM(J, "time_start", timeStart),
                             VN_FROM(J, "time_complete", timeComplete),
                             VN_FROM(J, "eta", eta),
                             VN_FROM(J, "agenda", agenda),
                             VN_FROM(J, "subjobs", subJobs),
                             VN_FROM(J, "callbacks", callbacks),
                         });
    if (job == nullptr) {
        return std::make_shared<type::VornJob>();
    }
    prefetchRecord(job, sizeof(VnJob));
    fills.prefetchTexts(*job);
    prefetchText(job->data());
    auto out = std::make_shared<type::VornJob>();
    type::VornJob& j = *out;
    fills.apply(j, *job, caches);
    // The package tree travels as a text; most jobs of a list have none,
    // and only a pane reads it: it is expanded when first read.
    if (job->data().length() > 0) {
        j.packages.makeFrom(std::make_shared<PackageText>(job->data()));
    }
    return out;
}

// "7.5-12": major 7, minor 5, point 12. Thread-safe to match against.
const QRegularExpression& versionExpression() {
    static const QRegularExpression expression(QStringLiteral("^(\\d+)\\D(\\d+)-(\\d+.*)$"));
    return expression;
}

struct WorkerIds {
    QMutex mutex;
    QMap<QString, int> ids;
};

WorkerIds& workerIds() {
    static WorkerIds* ids = new WorkerIds();  // lives until exit
    return *ids;
}

int workerIdFor(const QString& name, const VnAddress& address) {
    WorkerIds& ids = workerIds();
    QMutexLocker lock(&ids.mutex);
    auto it = ids.ids.constFind(name);
    if (it != ids.ids.constEnd()) {
        return it.value();
    }
    const int id = static_cast<int>(address.value());
    ids.ids.insert(name, id);
    return id;
}

std::shared_ptr<type::VornWorker> workerFrom(const VnHost* host, Caches& caches) {
    using V = type::VornWorker;
    static const Fills<V> fills(VnHost::fields(),
                                {
                                    VN_FROM(V, "name", name),
                                    VN_FROM(V, "resources", resources),
                                    VN_FROM(V, "state", state),
                                    VN_FROM(V, "properties", properties),
                                    VN_FROM(V, "description", description),
                                    VN_FROM(V, "cluster", cluster),
                                    VN_FROM(V, "groups", groups),
                                    VN_FROM(V, "job_types", jobTypes),
                                    VN_FROM(V, "restrictions", restrictions),
                                    VN_FROM(V, "locks", locks),
                                    VN_FROM_WITH(V, "reason", reason, VnString, reasonText),
                                    VN_FROM(V, "stats", statistics),
                                    VN_FROM(V, "address", address),
                                    VN_FROM(V, "mac_address", macAddress),
                                    VN_FROM(V, "last_update", lastUpdate),
                                    VN_FROM(V, "subjobs", subJobs),
                                });
    auto out = std::make_shared<type::VornWorker>();
    if (host == nullptr) {
        return out;
    }
    type::VornWorker& w = *out;
    fills.apply(w, *host, caches);
    const QString slash(QStringLiteral("/"));
    w.id = workerIdFor(w.name, host->address());
    const auto memory = w.resources.constFind(QStringLiteral("host.memory"));
    if (memory != w.resources.constEnd()) {
        const QStringList parts = memory.value().split(slash);
        if (parts.size() >= 2) {
            w.memoryUsed = parts.at(0).toInt();
            w.memory = parts.at(1).toInt();
        }
    }
    const auto processors = w.resources.constFind(QStringLiteral("host.processors"));
    if (processors != w.resources.constEnd()) {
        w.slot = processors.value();
        const QStringList parts = w.slot.split(slash);
        if (parts.size() >= 2) {
            w.processors = parts.at(1).toInt();
        }
        w.state = util::getWorkerState(parts, w.state);
    }
    const auto cores = w.resources.constFind(QStringLiteral("host.cores"));
    if (cores != w.resources.constEnd()) {
        w.slot = cores.value();
        const QStringList parts = w.slot.split(slash);
        if (parts.size() >= 2) {
            w.cores = parts.at(1).toInt();
        }
    }
    const auto os = w.properties.constFind(QStringLiteral("host.os"));
    if (os != w.properties.constEnd()) {
        w.os = os.value();
    }
    // The flags as the farm's worker flag names.
    w.flags = farm::toQString(host->flagsstring());
    // The instances the worker runs, as "job.instance": the farm sends them
    // with the worker (each instance's pid is its job), and nothing else
    // fills the Running Jobs column, which stood empty on busy workers.
    QStringList running;
    running.reserve(w.subJobs.size());
    for (const type::VornSubJob& instance : w.subJobs) {
        running.append(QStringLiteral("%1.%2").arg(instance.pid).arg(instance.id));
    }
    w.runningJobs = running.join(QStringLiteral(", "));

    const QString unknown(QStringLiteral("Unknown"));
    w.version = unknown;
    w.patchVersion = unknown;
    w.majorVersion = 0;
    w.minorVersion = 0;
    w.pointVersion = QStringLiteral("0");
    const auto version = w.properties.constFind(QStringLiteral("host.vorn_version"));
    if (version != w.properties.constEnd()) {
        w.version = version.value();
        const QRegularExpressionMatch match = versionExpression().match(w.version);
        if (match.hasMatch()) {
            w.majorVersion = match.captured(1).toInt();
            w.minorVersion = match.captured(2).toInt();
            w.pointVersion = match.captured(3);
        }
    }
    return out;
}

}  // namespace

QVariant dateTimeToVariant(const QDateTime& time) {
    if (time.toSecsSinceEpoch() == VnTime::kEpoch) {
        return QVariant(QStringLiteral("--"));
    }
    return QVariant(time);
}

type::VornSubJob vornSubJobFromVnSubJob(const VnSubjob* subjob) {
    Caches& caches = threadCaches();
    return subJobFrom(subjob, caches);
}

void vornPackageFromVnPackage(const VnPackage& package, QVector<type::VornPackage>& out) {
    const int count = package.length();
    for (int i = 0; i < count; ++i) {
        const VnPackage* child = package.get(i);
        if (child == nullptr) {
            continue;
        }
        type::VornPackage entry;
        entry.name = farm::toQString(child->name());
        entry.value = farm::toQString(child->value());
        entry.objectType = child->objtype();
        out.append(entry);
        vornPackageFromVnPackage(*child, out.last().packages);
    }
}

std::shared_ptr<type::VornJob> vornJobFromVnJob(const VnJob* job) {
    Caches& caches = threadCaches();
    return jobFrom(job, caches);
}

std::shared_ptr<type::VornWorker> vornWorkerFromVnWorker(const VnHost* host) {
    Caches& caches = threadCaches();
    return workerFrom(host, caches);
}

QMap<QString, int> workerNameToIdMap() {
    WorkerIds& ids = workerIds();
    QMutexLocker lock(&ids.mutex);
    return ids.ids;
}

namespace util {

std::shared_ptr<VornJobList> doVnjobinfo(VnQuery query) {
    return doVnjobinfo(std::move(query), nullptr);
}

namespace {

// Makes the program's record of each farm record as the reply is read, and
// lets the farm record go once it is made: the decoded reply is never held
// whole beside the records made of it. What a conversion throws is kept and
// thrown once the reply has been read (never through the client library);
// the records of a reply that failed are dropped.
//
// A sink `inParts` gathers the records into blocks and hands each full block
// to a thread of the conversion pool that is free at that moment, so that
// the records are made while the rest of the reply is read (a list of
// 100,000 jobs took its reading thread about as long to make as to decode);
// a block that finds no thread free is made on the reading thread, as is
// the last one. The blocks' records join the list in the reply's order.
// The reading thread lets go of a block's farm records once it is made:
// they come from its allocator, and freed on the pool's threads they held
// its lock against the reading thread's own allocations, which slowed the
// reading more than the threads saved. At most a block per pool thread and
// the one being gathered are held. Only the jobs' conversion goes in parts:
// a worker's takes the worker's id in the order the workers are seen.
template <typename Farm, typename Vorn>
class ConvertingSink : public VnRecordSink<Farm> {
public:
    using Make = std::shared_ptr<Vorn> (*)(const Farm*, Caches&);

    ConvertingSink(Make make, bool inParts) : make_(make), inParts_(inParts) {}
    ~ConvertingSink() override { settle(); }
    ConvertingSink(const ConvertingSink&) = delete;
    ConvertingSink& operator=(const ConvertingSink&) = delete;

    void begin() override {
        settle();
        blocks_.clear();
        letGo_ = 0;
        taken_ = 0;
        failure_ = nullptr;
    }

    void take(std::unique_ptr<Farm> record) override {
        ++taken_;
        if (failure_) {
            return;
        }
        if (!inParts_) {
            // One block, made as the records come.
            if (blocks_.empty()) {
                blocks_.push_back(std::make_unique<Block>());
            }
            try {
                blocks_.back()->made.append(make_(record.get(), threadCaches()));
            } catch (...) {
                failure_ = std::current_exception();
            }
            return;
        }
        if (blocks_.empty() || blocks_.back()->handedOn) {
            blocks_.push_back(std::make_unique<Block>());
            blocks_.back()->records.reserve(kBlockRecords);
        }
        Block& block = *blocks_.back();
        block.records.push_back(std::move(record));
        if (block.records.size() >= kBlockRecords) {
            handOn(block);
            letGo(false);
        }
    }

    // The records of the answer (ok), else an empty list.
    std::shared_ptr<QVector<std::shared_ptr<Vorn>>> finish(bool ok) {
        if (!ok) {
            settle();
            blocks_.clear();
            letGo_ = 0;
            return std::make_shared<QVector<std::shared_ptr<Vorn>>>();
        }
        if (inParts_ && !blocks_.empty() && !blocks_.back()->handedOn) {
            make(*blocks_.back());
            blocks_.back()->handedOn = true;
        }
        settle();
        // The first failure in the reply's order.
        int made = 0;
        for (const auto& block : blocks_) {
            if (block->failure) {
                std::rethrow_exception(block->failure);
            }
            made += block->made.size();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        auto out = std::make_shared<QVector<std::shared_ptr<Vorn>>>();
        out->reserve(made);
        for (const auto& block : blocks_) {
            for (auto& record : block->made) {
                out->append(std::move(record));
            }
        }
        blocks_.clear();
        letGo_ = 0;
        if (out->size() != taken_) {
            throw std::runtime_error("Failed to build job data");
        }
        return out;
    }

private:
    static constexpr std::size_t kBlockRecords = 1024;

    struct Block {
        std::vector<std::unique_ptr<Farm>> records;
        QVector<std::shared_ptr<Vorn>> made;
        std::exception_ptr failure;
        bool handedOn = false;
        std::atomic<bool> ready{false};
    };

    // Makes the block's records on the calling thread (its farm records are
    // let go by letGo).
    void make(Block& block) const {
        Caches& caches = threadCaches();
        try {
            block.made.reserve(static_cast<int>(block.records.size()));
            for (auto& record : block.records) {
                block.made.append(make_(record.get(), caches));
            }
        } catch (...) {
            block.failure = std::current_exception();
        }
    }

    // On the reading thread: lets go of the farm records of the blocks made
    // so far, in order (`all`: every block handed on, once none is out).
    void letGo(bool all) {
        for (; letGo_ < blocks_.size(); ++letGo_) {
            Block& block = *blocks_[letGo_];
            if (!block.handedOn || (!all && !block.ready.load(std::memory_order_acquire))) {
                break;
            }
            block.records.clear();
            block.records.shrink_to_fit();
        }
    }

    // Makes the block on a free pool thread, else here.
    void handOn(Block& block) {
        block.handedOn = true;
        Block* const on = &block;
        std::function<void()> task = [this, on] {
            ::util::takeOver(&farm::conversionPool());
            make(*on);
            on->ready.store(true, std::memory_order_release);
            made_.one();
        };
        // Marked once the task is made: its captures are read on the pool's
        // thread (the key is found without reading them).
        ::util::handOver(&farm::conversionPool());
        const bool started = farm::conversionPool().tryStart(std::move(task));
        if (started) {
            ++started_;
            return;
        }
        make(block);
        block.ready.store(true, std::memory_order_relaxed);
        if (block.failure) {
            failure_ = block.failure;
        }
    }

    // Waits for the blocks handed to the pool.
    void settle() {
        made_.waitFor(started_);
        started_ = 0;
        letGo(true);
    }

    Make make_;
    bool inParts_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t letGo_ = 0;
    ::util::DoneCount made_;
    int started_ = 0;
    int taken_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

class JobRecordSink::Blocks : public ConvertingSink<VnJob, type::VornJob> {
public:
    Blocks() : ConvertingSink(&jobFrom, true) {}
};

JobRecordSink::JobRecordSink() : blocks_(std::make_unique<Blocks>()) {}
JobRecordSink::~JobRecordSink() = default;

void JobRecordSink::begin() {
    blocks_->begin();
}

void JobRecordSink::take(std::unique_ptr<VnJob> record) {
    blocks_->take(std::move(record));
}

std::shared_ptr<VornJobList> JobRecordSink::finish(bool ok) {
    return blocks_->finish(ok);
}

std::shared_ptr<VornJobList> doVnjobinfo(VnQuery query, bool* answered) {
    JobRecordSink sink;
    const bool ok = vnjobinfo(query, sink);
    if (answered != nullptr) {
        *answered = ok;
    }
    if (!ok) {
        qDebug() << "Job info didn't work";
        farm::FarmQueryFailures::report();
    }
    return sink.finish(ok);
}

std::shared_ptr<VornWorkerList> doVnhostinfo(VnQuery query) {
    return doVnhostinfo(std::move(query), nullptr);
}

std::shared_ptr<VornWorkerList> doVnhostinfo(VnQuery query, bool* answered) {
    ConvertingSink<VnHost, type::VornWorker> sink(&workerFrom, false);
    const bool ok = vnhostinfo(query, sink);
    if (answered != nullptr) {
        *answered = ok;
    }
    if (!ok) {
        qDebug() << "Host info didn't work";
        farm::FarmQueryFailures::report();
    }
    return sink.finish(ok);
}

type::VornStatusTally buildStatusTally(const VnStatusTally& tally) {
    type::VornStatusTally out;
    out.assigned = tally.assigned();
    out.active = tally.active();
    out.done = tally.done();
    out.complete = tally.complete();
    out.failed = tally.failed();
    out.killed = tally.killed();
    out.blocked = tally.blocked();
    out.waiting = tally.waiting();
    out.suspended = tally.suspended();
    out.pending = tally.pending();
    out.running = tally.running();
    out.warning = tally.warning();
    out.badlogin = tally.badlogin();
    out.unknown = tally.unknown();
    out.total = out.complete + out.failed + out.killed + out.blocked + out.waiting + out.suspended +
                out.pending + out.running + out.warning + out.badlogin + out.unknown;
    return out;
}

QString getWorkerState(const QStringList& slotParts, const QString& state) {
    if (state != QLatin1String("active")) {
        return state;
    }
    if (slotParts.size() >= 2 && slotParts.at(1) == QLatin1String("0")) {
        return QStringLiteral("locked");
    }
    if (!slotParts.isEmpty() && slotParts.at(0) == QLatin1String("0")) {
        return QStringLiteral("idle");
    }
    return QStringLiteral("running");
}

QStringList toList(const QString& text, const QString& separator) {
    if (text.isEmpty()) {
        return QStringList();
    }
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    QStringList parts = compact.split(separator);
    if (parts.size() == 1 && parts.first().isEmpty()) {
        return QStringList();
    }
    return parts;
}

QMap<QString, QString> propertiesStringToMap(const QString& text) {
    QMap<QString, QString> map;
    if (text.isEmpty()) {
        return map;
    }
    const QLatin1String vornClass("host.vorn_class");
    for (const QStringRef& piece : text.splitRef(QLatin1Char(','))) {
        const int equals = piece.indexOf(QLatin1Char('='));
        const QStringRef key = equals < 0 ? piece : piece.left(equals);
        if (key.isEmpty() || key == vornClass) {
            continue;
        }
        QString value;
        if (equals >= 0) {
            const QStringRef rest = piece.mid(equals + 1);
            const int next = rest.indexOf(QLatin1Char('='));
            value = (next < 0 ? rest : rest.left(next)).toString();
        }
        map.insert(key.toString(), value);
    }
    return map;
}

}  // namespace util
}  // namespace util
