#pragma once
// The world of the program's own benchmarks: an offscreen application with
// a private home (HOME and the XDG folders point into a temporary folder)
// and a settings file of its own, and on request the embedded interpreter
// with the farm's Python files (VN_PYTHON_DIR). Made once per benchmark
// program, before anything reads the settings.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "config/InternalConfigManager.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

#ifdef VN_PYTHON_DIR
#include "BuildPaths.h"
#endif

namespace vnbench {

class BenchApplication {
public:
    BenchApplication() : app_(makeApplication(home_)) {
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"),
             home_.filePath(QStringLiteral("settings.json"))});
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    }
    const QTemporaryDir& home() const { return home_; }

#ifdef VN_PYTHON_DIR
    /// Starts the interpreter with the farm's Python files in the main context.
    PythonQtObjectPtr startPython() {
        util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
        PythonQt::init();
        PythonQtObjectPtr main = util::getMainVornPythonContext();
        util::loadPythonFilesFromStandardDirectory(main, QStringLiteral("python"));
        return main;
    }
#endif

private:
    static std::unique_ptr<QApplication> makeApplication(const QTemporaryDir& home) {
        static int argc = 1;
        static char name[] = "vornui-bench";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const QByteArray path = home.path().toLocal8Bit();
        setenv("HOME", path.constData(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (path + "/cache").constData(), 1);
        return std::make_unique<QApplication>(argc, argv);
    }

    QTemporaryDir home_;
    std::unique_ptr<QApplication> app_;
};

}  // namespace vnbench
