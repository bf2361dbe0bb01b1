#pragma once
// The application object: a QApplication that catches the program's own
// errors (exception::VornUIError and its kinds) when they escape an event
// handler, logs them, shows them in the fatal-error dialog and ends the
// event loop when the error is fatal. Any other exception goes on to
// main's handler, which reports it and ends the program.

#include <QApplication>
#include <functional>

namespace exception {
class VornUIError;
}

class VornUIApplication : public QApplication {
    Q_OBJECT
public:
    VornUIApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// What notify does around one delivery: the delivery's answer, or false
    /// after a VornUIError was handled. Other exceptions pass through.
    static bool deliver(const std::function<bool()>& delivery);

    /// Shows an error that reached the top; the fatal-error dialog, modal,
    /// unless replaced (tests record instead).
    static void setErrorPresenter(std::function<void(const exception::VornUIError&)> presenter);
    static void presentError(const exception::VornUIError& error);

private:
    static void handle(const exception::VornUIError& error);
};
