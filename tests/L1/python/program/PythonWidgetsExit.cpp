// A program whose Python code makes a window of widgets, parents some to a
// C++ widget and keeps others, then quits: it must end with status 0.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "python/PythonQt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PythonQt::init();
    QObject::connect(PythonQt::self(), &PythonQt::pythonStdOut, [](const QString& s) {
        std::fputs(s.toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
    QObject::connect(PythonQt::self(), &PythonQt::pythonStdErr,
                     [](const QString& s) { std::fputs(s.toUtf8().constData(), stderr); });
    auto* host = new QWidget;
    PythonQtObjectPtr main = PythonQt::self()->getMainModule();
    main.addVariable("host_address", QVariant::fromValue(reinterpret_cast<quintptr>(host)));
    main.evalScript(
        QStringLiteral("import shiboken2\n"
                       "from PythonQt import QtGui, QtCore\n"
                       "window = QtGui.QWidget()\n"
                       "layout = QtGui.QVBoxLayout(window)\n"
                       "for text in ('one', 'two'):\n"
                       "    layout.addWidget(QtGui.QLabel(text))\n"
                       "window.show()\n"
                       "host = shiboken2.wrapInstance(host_address, QtGui.QWidget)\n"
                       "inner = QtGui.QHBoxLayout(host)\n"
                       "inner.addWidget(QtGui.QPushButton('kept by C++'))\n"
                       "print('window shown with %d children' % len(window.children()))\n"));
    if (PythonQt::self()->hadError()) {
        return 2;
    }
    host->show();
    QTimer::singleShot(50, &app, &QApplication::quit);
    const int status = app.exec();
    delete host;  // C++ frees its widget while Python still holds a wrapper of it
    return status;
}
