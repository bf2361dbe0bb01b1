#include "model/ElapsedTicker.h"

#include <QEvent>
#include <QWidget>

namespace model {

namespace {
constexpr int kBeatMs = 1000;
}

ElapsedTicker::ElapsedTicker(QObject* parent) : QObject(parent) {
    timer_.setInterval(kBeatMs);
    connect(&timer_, &QTimer::timeout, this, &ElapsedTicker::tick);
}

ElapsedTicker::~ElapsedTicker() = default;

void ElapsedTicker::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QDateTime ElapsedTicker::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void ElapsedTicker::watchView(QWidget* view) {
    if (view == nullptr || views_.contains(view)) {
        return;
    }
    views_.append(view);
    view->installEventFilter(this);
    // A view destroyed while shown sends no hide event.
    connect(
        view, &QObject::destroyed, this, [this] { reconsider(); }, Qt::QueuedConnection);
    reconsider();
}

void ElapsedTicker::setRunningRows(bool running) {
    running_ = running;
    reconsider();
}

bool ElapsedTicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        reconsider();
    }
    return QObject::eventFilter(watched, event);
}

void ElapsedTicker::reconsider() {
    bool shown = false;
    for (const QPointer<QWidget>& view : views_) {
        shown = shown || (view && view->isVisible());
    }
    const bool run = running_ && shown;
    if (run && !timer_.isActive()) {
        timer_.start();
    } else if (!run) {
        timer_.stop();
    }
}

}  // namespace model
