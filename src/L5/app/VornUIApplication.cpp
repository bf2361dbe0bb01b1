#include "app/VornUIApplication.h"

#include <exception>

#include "exception/VornUIError.h"
#include "logging/LogManager.h"
#include "ui/dialog/FatalErrorDialog.h"

namespace {
std::function<void(const exception::VornUIError&)>& presenter() {
    static std::function<void(const exception::VornUIError&)> p;
    return p;
}
}  // namespace

VornUIApplication::VornUIApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void VornUIApplication::setErrorPresenter(
    std::function<void(const exception::VornUIError&)> replacement) {
    presenter() = std::move(replacement);
}

void VornUIApplication::presentError(const exception::VornUIError& error) {
    if (presenter()) {
        presenter()(error);
        return;
    }
    ui::dialog::FatalErrorDialog dialog(error);
    dialog.exec();
}

bool VornUIApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const exception::VornUIError& error) {
        handle(error);
    } catch (const std::exception& error) {
        // Any other escape is treated like a fatal program error: the program
        // ends through its own path, with the text logged and shown.
        exception::VornUIError wrapped(QString::fromUtf8(error.what()));
        wrapped.setIsFatal(true);
        handle(wrapped);
    } catch (...) {
        exception::VornUIError wrapped(QStringLiteral("An unknown error was raised"));
        wrapped.setIsFatal(true);
        handle(wrapped);
    }
    return false;
}

void VornUIApplication::handle(const exception::VornUIError& error) {
    VN_LOG_FATAL(error.message());
    if (!error.furtherInformation().isEmpty()) {
        VN_LOG_FATAL(error.furtherInformation());
    }
    QApplication::restoreOverrideCursor();
    presentError(error);
    if (error.isFatal()) {
        QCoreApplication::exit(1);
    }
}
