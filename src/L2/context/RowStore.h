#pragma once
// The rows of one farm list (jobs or workers) held once for the whole
// program, keyed by id: the list's column values and the record of each row
// (type::VornItemData). Full reloads, the poll's changed rows and the change
// feed's batches are applied here in the order they arrive, each as one
// batch, and each applied batch is announced once, as what it changed
// (StoreChange). An update costs in proportion to the rows it brings: a row
// is found by its id in constant time, and a row that brings the values it
// had is announced only as a newer record.
//
// The list models, mini views, panes and the Python API read the rows from
// here and follow changed(). GUI thread only.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include "context/StoreChange.h"
#include "model/RowId.h"
#include "type/VornItemData.h"

namespace context {

class RowStore : public QObject {
    Q_OBJECT
public:
    using Rows = type::VornItemModelData;

    explicit RowStore(QObject* parent = nullptr);
    ~RowStore() override;

    int size() const { return static_cast<int>(rows_.size()); }
    bool contains(const QVariant& id) const;
    /// The row of the id; null when the store holds none. The row stays
    /// where it is while the store holds it: batches write into it in
    /// place and other rows coming and going never move it, so a model may
    /// keep the address until a batch announces the id removed.
    const type::VornItemData* row(const QVariant& id) const;
    /// While a batch is announced (changed()): the row that the batch
    /// removed under the id, as it was; null otherwise. A model above the
    /// store shows such a row until it takes it out, and views read it
    /// while it goes.
    const type::VornItemData* departed(const QVariant& id) const;
    /// Every row, keyed by id (a copy: for a model's first fill).
    Rows rows() const;
    /// Calls `visit(id, row)` for every row held, in no particular order
    /// (no copy made).
    template <typename Visit>
    void forEachRow(Visit&& visit) const {
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
            visit(it.key().value(), it.value());
        }
    }
    /// Whether a reload in slices is under way (beginReload() without its
    /// endReload()).
    bool reloading() const { return !unseen_.isEmpty(); }

    // ---- batches, applied in the order they come ----
    /// A full reload in one batch: the rows replace every row held; held
    /// ids that are not among them go.
    void applyReload(const Rows& rows);
    /// A full reload in slices (one slice per turn of the event loop):
    /// beginReload() gives the reload's number, the slices follow, then
    /// endReload() removes the ids held at its beginning that none of its
    /// slices brought and no other batch touched since with a record
    /// changed after the reload began (or without its time). Batches of other
    /// kinds, and other reloads (another list's), may come between the
    /// slices. A reload never ended costs only its bookkeeping.
    int beginReload();
    void applyReloadSlice(int reload, const Rows& rows);
    void endReload(int reload);
    /// Gives up a reload without removing anything (a newer one took over).
    void dropReload(int reload);
    /// A reload of the given held ids only (those the store no longer holds
    /// are left out), in slices as above: endReload() removes those of them
    /// that its slices did not bring and no other batch touched since.
    int beginReloadOf(const QVariantList& ids);
    /// The ids that reloads begun over held rows added and that no batch of
    /// the feed or the poll has spoken of since, emptied. The change feed
    /// tells a job at its first look at the farm that finds it, so one of
    /// these is either still to be told or gone: a job the farm had only
    /// between two of the feed's looks, which the reload's answer caught,
    /// is never told, nor its removal, and stays until the farm is read
    /// again (beginReloadOf()). A first fill adds none of them: every job
    /// is new to a store that held none.
    QVariantList takeBroughtAlone();
    /// Rows of the poll or the change feed: an unknown id is added, a known
    /// one takes the listed columns and the row's record. An id the last
    /// ended reload found gone is not added again by a row whose record was
    /// last changed before that reload asked the farm: the feed or the poll
    /// read it before the job went, and it came after the reload's answer.
    void applyUpdates(const Rows& rows);
    /// New values of rows the store holds, worked out on this side (a
    /// job's average time, a column computed from the row): an id the
    /// store no longer holds once what waited went in (aboutToApply()) is
    /// left out. Through applyUpdates() such a row came back after the
    /// removal that waited, with only those values and no record, a job
    /// the farm no longer has.
    void applyUpdatesToHeld(const Rows& rows);
    /// Removals of the poll or the change feed; ids the store does not hold
    /// are ignored.
    void applyRemovals(const QVariantList& ids);

signals:
    /// One applied batch's changes (never empty).
    void changed(const context::StoreChange& change);
    /// A batch is about to be applied or a reload to begin: whoever holds
    /// rows back for the store hands them in now, so that what comes now
    /// has the last word (and a reload counts from after them).
    void aboutToApply();

protected:
    /// The record the store holds for a row a batch brought `record` for,
    /// `previous` the one it held before (null for a new row); the record
    /// itself unless a kind of store keeps less.
    virtual std::shared_ptr<type::VornElement> heldRecord(
        const QVariant& id, const std::shared_ptr<type::VornElement>& record,
        const std::shared_ptr<type::VornElement>& previous) const {
        Q_UNUSED(id);
        Q_UNUSED(previous);
        return record;
    }

    /// For a held row (`held`) that a batch brings a newer record for
    /// (`brought`): values of this side that the farm does not send,
    /// carried over from the held row into `carried`, a copy of the
    /// brought row the override makes only when it carries values (a copy
    /// of every brought row cost each row of a batch its count updates).
    /// Returns whether `carried` holds the row to merge; none by default.
    virtual bool carryOver(const type::VornItemData& held, const type::VornItemData& brought,
                           type::VornItemData& carried) const {
        Q_UNUSED(held);
        Q_UNUSED(brought);
        Q_UNUSED(carried);
        return false;
    }

private:
    enum class Merge { Replace, Columns };
    /// Whether a brought row counts as seen by the reloads under way: a
    /// reload's always; the feed's or the poll's only when its record
    /// changed after the reload began (read before, it may be of a job the
    /// reload's answer no longer has, and kept it until a removal that may
    /// never come); values worked out on this side never (they say nothing
    /// of the farm).
    enum class Seen { Always, IfNewer, Never };
    /// Applies the rows and gathers what they changed into `change`.
    void apply(const Rows& rows, Merge merge, Seen seen, StoreChange& change);
    /// Marks the row seen by the reloads under way as `seen` says; one that
    /// does not count and that the batch `added` is one more for them to
    /// see.
    void noteSeen(const model::RowId& key, const QVariant& id, const type::VornItemData& row,
                  Seen seen, bool added);
    /// Looks up the held rows of [from, end), the batch's rows `first` on,
    /// into `held` (null for an id not held) and the brought ones into
    /// `brought`, each at its place modulo `ringSize`, and asks for the
    /// heads of their memory.
    void askAheadFor(Rows::const_iterator from, Rows::const_iterator end, type::VornItemData** held,
                     const type::VornItemData** brought, int first, int ringSize);
    /// Notes the ids the reload's slice added, when it began over held rows.
    void noteBroughtAlone(int reload, const StoreChange& change);
    /// Takes out the held ids the reload did not see, into `change`.
    void removeUnseen(int reload, StoreChange& change);
    /// The brought ids are on the farm: none of them is gone any more.
    void forgetGone(const Rows& rows);
    /// Whether the row is one the last ended reload found gone, read from
    /// the farm before that reload asked it.
    bool foundGone(const QVariant& id, const type::VornItemData& row) const;
    void announce(const StoreChange& change);

    // Qt 5's hash keeps each entry in a node of its own and relinks the
    // nodes when it grows: a row's address holds until it is removed
    // (row(); RowStoreTest checks it).
    QHash<model::RowId, type::VornItemData> rows_;
    // Per reload under way: the ids held at its beginning that no batch
    // brought or removed since.
    QHash<int, QHash<model::RowId, QVariant>> unseen_;
    // Per reload under way: when it began (asked the farm).
    QHash<int, QDateTime> begun_;
    // Per reload under way: the ids the feed or the poll removed since it
    // began, or wrote with a record not older than its beginning. Its
    // answer's rows of these are left out: they may have been read before
    // the feed's word (see applyReloadSlice).
    QHash<int, QSet<model::RowId>> told_;
    /// Notes the id as told by the feed or the poll for the reloads under
    /// way: always (`row` null, a removal) or when the row's record is not
    /// older than the reload.
    void noteTold(const model::RowId& key, const type::VornItemData* row);
    // The ids the last ended reload found gone, and when it began.
    QHash<model::RowId, QDateTime> gone_;
    // The reloads under way that began over held rows, and those of some
    // ids only (which leave gone_ of the last full reload as it is).
    QSet<int> overHeld_;
    QSet<int> partial_;
    // See takeBroughtAlone().
    QHash<model::RowId, QVariant> broughtAlone_;
    // The rows the batch being applied removed, until it is announced.
    QHash<model::RowId, type::VornItemData> departed_;
    int nextReload_ = 0;
};

}  // namespace context
