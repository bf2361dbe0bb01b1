#pragma once

// The farm's Python module against a simulated farm of the test's own: the
// embedded interpreter with the built module folder on sys.path, and the
// module (which carries its own copy of the client library) pointed at the
// farm's ports through a configuration file in the test's folder. HOME is
// the test's folder while it runs, so no user file is read.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <QVariant>
#include <fstream>
#include <string>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "python/PythonQt.h"

class VnPythonFarmTest : public FarmSimFixture {
public:
    static void ensureInterpreter() {
        if (PythonQt::self() == nullptr) {
            PythonQt::init();
        }
        PythonQtObjectPtr probe = PythonQt::self()->createUniqueModule();
        probe.evalScript(
            QStringLiteral("import sys\nif %1 not in sys.path:\n    sys.path.insert(0, %1)\n")
                .arg(literal(vntest::qBuiltPath(VN_PYTHON_DIR))));
    }

    void SetUp() override {
        FarmSimFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const char* home = getenv("HOME");
        savedHome_ = home ? home : "";
        hadHome_ = home != nullptr;
        setenv("HOME", folder().c_str(), 1);
        const std::string conf = folder() + "/vn.conf";
        std::ofstream out(conf);
        out << "supervisor_port = " << supervisorPort() << "\n"
            << "worker_port = " << workerPort() << "\n"
            << "supervisor_sub_port = " << subPort() << "\n"
            << "client_logpath = " << folder() << "/nologs\n";
        out.close();
        ensureInterpreter();
        context_ = PythonQt::self()->createUniqueModule();
        run(QStringLiteral("import vn\nvn.setconfig(%1)\nvn.settempdir(%2)\n"
                           "vn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n")
                .arg(literal(QString::fromStdString(conf)),
                     literal(QString::fromStdString(folder()))));
    }

    void TearDown() override {
        if (PythonQt::self() != nullptr) {
            // The next test's farm has other ports; nothing may reach this one.
            PythonQt::self()->createUniqueModule().evalScript(
                QStringLiteral("import vn\nvn.setsupervisor('127.0.0.1')\nvn.settimeout(0)\n"));
        }
        if (hadHome_) {
            setenv("HOME", savedHome_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        FarmSimFixture::TearDown();
    }

public:
    // A Python text literal of any text.
    static QString literal(const QString& text) {
        QString out = text;
        out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QLatin1Char('\'') + out + QLatin1Char('\'');
    }

    // Runs statements in the test's context; a Python error fails the test
    // with the interpreter's own text.
    void run(const QString& script) { run(context_, script); }
    static void run(PythonQtObjectPtr& context, const QString& script) {
        QString err;
        auto c = QObject::connect(PythonQt::self(), &PythonQt::pythonStdErr,
                                  [&](const QString& s) { err += s; });
        PythonQt::self()->clearError();
        context.evalScript(script, Py_file_input);
        QObject::disconnect(c);
        EXPECT_FALSE(PythonQt::self()->hadError()) << script.toStdString() << "\n"
                                                   << err.toStdString();
    }
    // repr() of an expression, after the statements have run.
    QString repr(const QString& expression) { return repr(context_, expression); }
    static QString repr(PythonQtObjectPtr& context, const QString& expression) {
        run(context, QStringLiteral("__repr = repr(%1)\n").arg(expression));
        return context.getVariable(QStringLiteral("__repr")).toString();
    }

protected:
    QVariant value(const QString& name) { return context_.getVariable(name); }

    // A job of the current user (so that the farm lets it be changed).
    int submitOwnJob(const QString& name = QStringLiteral("own")) {
        run(QStringLiteral("__new = vn.submit({'name': %1, 'priority': 10})\n").arg(literal(name)));
        return repr(QStringLiteral("__new[0]['id']")).toInt();
    }

    PythonQtObjectPtr context_;

private:
    std::string savedHome_;
    bool hadHome_ = false;
};
