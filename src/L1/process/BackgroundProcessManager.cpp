/*
 * Runs periodic jobs from one shared instance that files them in a two-level map, first by
 * category and then by name. Adding a job first retires the timer of a job already filed under the
 * same pair, then files the new job and starts its repeating timer. Each timeout goes through
 * run(), which looks the job up again by its names instead of holding on to a map entry. The map
 * has no lock, so calls have to come from the thread that runs the timers.
 */
#include "process/BackgroundProcessManager.h"

#include <utility>

namespace process {

BackgroundProcessManager::~BackgroundProcessManager() = default;

std::shared_ptr<BackgroundProcessManager> BackgroundProcessManager::me() {
    static const std::shared_ptr<BackgroundProcessManager> instance(new BackgroundProcessManager());
    return instance;
}

void BackgroundProcessManager::addBackgroundProcess(const QString& category, const QString& name,
                                                    std::function<void()> function,
                                                    int intervalMs) {
    me()->addBackgroundProcess_(category, name, std::move(function), intervalMs);
}

void BackgroundProcessManager::addBackgroundProcess_(const QString& category, const QString& name,
                                                     std::function<void()> function,
                                                     int intervalMs) {
    auto found = processes_.find(category);
    if (found != processes_.end()) {
        const auto entry = found->find(name);
        if (entry != found->end()) {
            if (QTimer* const old = entry->timer) {
                // Stopped at once so it never fires again. Deleted later: the
                // job being replaced may be the one running right now, inside
                // this very timer's timeout().
                old->stop();
                old->disconnect();
                old->deleteLater();
            }
            // The category's inner map stays filed even when this empties it; the insertion below
            // fills it again.
            found->erase(entry);
        }
    }

    auto* const timer = new QTimer(this);
    processes_[category][name] = BackgroundProcess{category, name, std::move(function), timer};
    // The timer is also the context object, so the connection ends with it. The names are captured
    // by value because the caller's strings may be gone by the first timeout.
    connect(
        timer, &QTimer::timeout, timer, [this, category, name] { run(category, name); },
        Qt::DirectConnection);
    timer->start(intervalMs);
}

void BackgroundProcessManager::run(const QString& category, const QString& name) {
    const auto found = processes_.constFind(category);
    if (found == processes_.constEnd()) {
        return;
    }
    const auto entry = found->constFind(name);
    if (entry == found->constEnd()) {
        return;
    }
    // A copy: the job may replace itself while it runs.
    const BackgroundProcess process = entry.value();
    process.function();
}

int BackgroundProcessManager::interval(const QString& category, const QString& name) const {
    const auto found = processes_.constFind(category);
    if (found == processes_.constEnd()) {
        return -1;
    }
    const auto entry = found->constFind(name);
    // An entry without a timer counts as no job and gives -1 too.
    return entry == found->constEnd() || !entry->timer ? -1 : entry->timer->interval();
}

int BackgroundProcessManager::count() const {
    int total = 0;
    for (const auto& category : processes_) {
        // Two categories holding 2 and 3 jobs give 5.
        total += category.size();
    }
    return total;
}

}  // namespace process
