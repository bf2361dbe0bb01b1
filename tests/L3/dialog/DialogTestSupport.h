#pragma once
// Helpers of the dialog tests: waiting with a deadline while the GUI
// thread keeps processing events, and answering the message box a dialog
// opens.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>

namespace vntest {

/// Processes events until `done()` holds or `ms` pass; returns done().
inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

/// What a message box said.
struct SeenBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

/// Until `ms` pass, watches for a modal message box, records it and
/// presses its OK button. Call before the action that opens the box; the
/// returned object fills in when the box comes.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int ms = 10000) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, ms] {
            if (clock_.elapsed() > ms) {
                timer_.stop();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            timer_.stop();
            seen_.shown = true;
            seen_.icon = box->icon();
            seen_.title = box->windowTitle();
            seen_.text = box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        clock_.start();
        timer_.start();
    }
    const SeenBox& seen() const { return seen_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    SeenBox seen_;
};

}  // namespace vntest
