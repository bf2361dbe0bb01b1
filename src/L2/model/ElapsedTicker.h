#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QWidget;

namespace model {

// The once-a-second beat that moves a model's running rows' elapsed time on
// between the farm's reports, counted from each row's own start, without
// asking the farm. One per model: its timer runs only while the model has
// running rows and a view of it is shown, so a hidden list or one without
// running rows costs nothing. A beat tells only the rows a shown view has
// on the screen with the elapsed column in sight (shownRows): the model
// gives every other row its text when it is read (beat(), beatNow()), so
// a beat costs what the screen shows, not what the list holds. GUI thread
// only.
class ElapsedTicker : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit ElapsedTicker(QObject* parent = nullptr);
    ~ElapsedTicker() override;

    // The time the elapsed texts are counted up to; the wall clock unless
    // another is given (an empty function restores it).
    void setClock(Clock clock);
    QDateTime now() const;

    // A view of the model: the beat runs while any watched view is visible.
    void watchView(QWidget* view);
    // Whether the model has rows whose elapsed time runs on.
    void setRunningRows(bool running);
    // Whether the beat runs.
    bool active() const { return timer_.isActive(); }

    // A new beat: the clock is read once for it. A model calls it as its
    // tick begins; a text written at an older beat is due again.
    void advance();
    // The beat's number (0 before the first) and the time its texts are
    // counted up to.
    quint64 beat() const { return beat_; }
    QDateTime beatNow() const { return beatNow_; }

    // The rows of `model` that a shown view of it (through sort and filter
    // proxies) has on the screen with `column` in sight, ascending, each
    // once; none when no watched view shows them. At most a few hundred
    // rows are looked at per view, whatever the list holds.
    QVector<int> shownRows(const QAbstractItemModel* model, int column) const;

    // Gives a row item (TreeRowItem) the elapsed text of this beat in
    // `column` unless it has it: `text()` makes the text, for a running row
    // only (`running`). True when the text changed.
    template <typename Item, typename Text>
    bool freshen(Item& item, int column, bool running, Text text) const {
        if (!running || item.elapsedBeat() == beat_) {
            return false;
        }
        item.setElapsedBeat(beat_);
        const QString made = text();
        if (item.data(column).toString() == made) {
            return false;
        }
        item.setData(column, made);
        return true;
    }

    // A tick's work on a model of row items: a new beat, then each shown row
    // freshened (`refresh(row)` answers whether its text changed) and each
    // run of adjacent changed rows announced once (`announce(first, last)`).
    template <typename Refresh, typename Announce>
    void tickShown(const QAbstractItemModel* model, int column, Refresh refresh,
                   Announce announce) {
        // Found before the beat: a view laying out its rows reads their
        // texts, which would take the new beat's unannounced.
        const QVector<int> rows = shownRows(model, column);
        advance();
        writeAndAnnounce(
            rows, [&](int row) { return refresh(row) ? row : -1; }, announce);
    }

    // A tick's work on a model: `write(entry)` gives each running row its new
    // text and returns the row when the text changed (-1 when it did not);
    // `announce(first, last)` is called once for each run of adjacent changed
    // rows. The entries come in ascending row order.
    template <typename Entries, typename Write, typename Announce>
    static void writeAndAnnounce(const Entries& entries, Write write, Announce announce) {
        int first = -1;
        int last = -1;
        for (const auto& entry : entries) {
            const int row = write(entry);
            if (row < 0) {
                continue;
            }
            if (first >= 0 && row != last + 1) {
                announce(first, last);
                first = -1;
            }
            if (first < 0) {
                first = row;
            }
            last = row;
        }
        if (first >= 0) {
            announce(first, last);
        }
    }

signals:
    // One second has passed: the running rows' elapsed texts are due.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reconsider();

    QTimer timer_;
    Clock clock_;
    QList<QPointer<QWidget>> views_;
    bool running_ = false;
    quint64 beat_ = 0;
    QDateTime beatNow_;
};

}  // namespace model
