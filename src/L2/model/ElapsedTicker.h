#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

namespace model {

// The once-a-second beat that moves a model's running rows' elapsed time on
// between the farm's reports, counted from each row's own start, without
// asking the farm. One per model: its timer runs only while the model has
// running rows and a view of it is shown, so a hidden list or one without
// running rows costs nothing. GUI thread only.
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
};

}  // namespace model
