#include "ui/widget/lists/JobListPollState.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>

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

void JobListPollState::stop() {
    {
        // Under the sleep's lock: a poll about to sleep sees the flag, one
        // asleep is woken.
        std::lock_guard<std::mutex> lock(sleepMutex_);
        running_.store(false);
    }
    sleepWake_.notify_all();
}

void JobListPollState::sleep(int milliseconds) const {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    sleepWake_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                        [this] { return !running_.load(); });
}

void JobListPollState::rewindTo(int farmSeconds) {
    int held = lastCheck_.load();
    while (held > farmSeconds && !lastCheck_.compare_exchange_weak(held, farmSeconds)) {
    }
}

}  // namespace widget
}  // namespace ui
