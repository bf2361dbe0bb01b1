#pragma once
// Drives the modal windows a test opens: every 10 ms the first step is
// asked whether the active modal widget is its own; if so it is used up and
// its action runs from a call queued after the timer's (so an action may
// open a further modal window that later steps answer). The steps run in
// order and give up after a deadline.

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vntest {

class ModalSteps {
public:
    /// Answers the action to run on the widget, or none when the widget is
    /// not the step's.
    using Step = std::function<std::function<void()>(QWidget* modal)>;

    explicit ModalSteps(QList<Step> steps, int ms = 10000) : steps_(std::move(steps)) {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, ms] {
            if (steps_.isEmpty() || clock_.elapsed() > ms) {
                timer_.stop();
                return;
            }
            if (busy_) {
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                return;
            }
            std::function<void()> action = steps_.first()(modal);
            if (!action) {
                return;
            }
            steps_.removeFirst();
            busy_ = true;
            QTimer::singleShot(0, &timer_, [this, action] {
                busy_ = false;
                ++done_;
                action();
            });
        });
        timer_.start();
    }
    /// How many steps were used up.
    int done() const { return done_; }
    bool finished() const { return steps_.isEmpty() && !busy_; }

    /// A step for a modal widget of type T.
    template <typename T>
    static Step on(std::function<void(T*)> act) {
        return [act](QWidget* modal) -> std::function<void()> {
            T* widget = qobject_cast<T*>(modal);
            if (widget == nullptr) {
                return {};
            }
            QPointer<T> guard(widget);
            return [act, guard] {
                if (guard) {
                    act(guard.data());
                }
            };
        };
    }

private:
    QList<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    int done_ = 0;
    bool busy_ = false;
};

}  // namespace vntest
