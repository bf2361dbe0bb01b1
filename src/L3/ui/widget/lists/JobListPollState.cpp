#include "ui/widget/lists/JobListPollState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace ui {
namespace widget {

std::shared_ptr<JobListPollState> JobListPollState::create() {
    return std::shared_ptr<JobListPollState>(new JobListPollState, [](JobListPollState* state) {
        // The poll's thread may hold the last share: a QObject is deleted
        // on the thread it lives on.
        if (QThread::currentThread() == state->thread() ||
            QCoreApplication::instance() == nullptr) {
            delete state;
        } else {
            state->deleteLater();
        }
    });
}

void JobListPollState::sleep(int milliseconds) const {
    QElapsedTimer timer;
    timer.start();
    while (running_.load() && timer.elapsed() < milliseconds) {
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(100, milliseconds - timer.elapsed())));
    }
}

void JobListPollState::rewindTo(int farmSeconds) {
    int held = lastCheck_.load();
    while (held > farmSeconds && !lastCheck_.compare_exchange_weak(held, farmSeconds)) {
    }
}

}  // namespace widget
}  // namespace ui
