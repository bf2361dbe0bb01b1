#pragma once
// The application object: a QApplication that catches what escapes an
// event handler, logs it, shows it in the fatal-error dialog and ends the
// event loop when the error is fatal. The program never ends through an
// uncaught exception.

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

    /// Shows an error that reached the top; the fatal-error dialog, modal,
    /// unless replaced (tests record instead).
    static void setErrorPresenter(std::function<void(const exception::VornUIError&)> presenter);
    static void presentError(const exception::VornUIError& error);

private:
    void handle(const exception::VornUIError& error);
};
