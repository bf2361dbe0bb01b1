/*
 * Sends each event delivery through a catch for VornUIError: notify() wraps Qt's own delivery in
 * deliver(), which hands a caught error to handle() to be logged, shown and, when fatal, turned
 * into the end of the event loop.
 */
#include "app/VornUIApplication.h"

#include "exception/VornUIError.h"
#include "logging/LogManager.h"
#include "ui/dialog/FatalErrorDialog.h"

namespace {
// Made at the first call, so it exists whenever a presenter is set or asked for; while it is empty
// the dialog is used.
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
    return deliver([&] { return QApplication::notify(receiver, event); });
}

bool VornUIApplication::deliver(const std::function<bool()>& delivery) {
    try {
        return delivery();
    } catch (const exception::VornUIError& error) {
        handle(error);
    }
    return false;
}

void VornUIApplication::handle(const exception::VornUIError& error) {
    VN_LOG_FATAL(error.message());
    if (!error.furtherInformation().isEmpty()) {
        VN_LOG_FATAL(error.furtherInformation());
    }
    // A wait cursor set by the handler that threw would otherwise stay over the modal dialog; this
    // takes off one level of the cursor stack.
    QApplication::restoreOverrideCursor();
    presentError(error);
    if (error.isFatal()) {
        // Comes after the dialog has closed; the event loop then returns 1 to whoever called
        // exec().
        QCoreApplication::exit(1);
    }
}
