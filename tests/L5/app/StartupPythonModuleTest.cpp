// The check of the farm's Python module `vn` after the window is shown: a
// missing module is logged with the search paths and shown as a non-fatal
// error; the program goes on either way.

#include <gtest/gtest.h>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "RecordingLogger.h"
#include "app/Startup.h"
#include "app/VornUIApplication.h"
#include "config/Constants.h"
#include "exception/VornUIError.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace {

// Collects the two outlets of the module check, verbose log records and presented errors, while
// the tests switch the interpreter's search path. Each test sets the path first, then runs
// app::checkFarmPythonModule() and reads what arrived.
class StartupPythonModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        PythonQt::init(PythonQt::IgnoreSiteModule | PythonQt::RedirectStdOut);
        verbose = vntest::recorderFor(logging::logLevelVerbose);
        // The tests read the records from the end or search all of them, so older ones must not be
        // left in.
        verbose->clear();
        VornUIApplication::setErrorPresenter([this](const exception::VornUIError& error) {
            shown << error.message();
            fatal << error.isFatal();
        });
    }
    // The presenter captures this fixture, which is destroyed after each test, so it must not stay
    // installed.
    void TearDown() override { VornUIApplication::setErrorPresenter(nullptr); }
    // Where the interpreter looks for `vn`: the farm's module folder or not.
    void searchFarmModule(bool on) {
        ::util::getMainVornPythonContext().evalScript(
            on ? QStringLiteral("import sys\nif %1 not in sys.path: sys.path.insert(0, %1)\n")
                     .arg("'" + vntest::qBuiltPath(VN_PYTHON_DIR) + "'")
               : QStringLiteral("import sys\nsys.path = [p for p in sys.path if p != %1]\n"
                                "sys.modules.pop('vn', None)\n")
                     .arg("'" + vntest::qBuiltPath(VN_PYTHON_DIR) + "'"));
    }

    std::shared_ptr<vntest::RecordingLogger> verbose;
    QStringList shown;
    QList<bool> fatal;
};

TEST_F(StartupPythonModuleTest, AMissingModuleIsLoggedAndShownWithoutEndingTheProgram) {
    // Also drops vn from sys.modules; otherwise an import made earlier in the process would be
    // answered from there, whatever the path says.
    searchFarmModule(false);
    app::checkFarmPythonModule();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).startsWith(
        "Could not import the Vorn Python module 'vn', it is required for the Vorn! UI to run "
        "correctly.\n\nIMPORTANT: The Vorn! UI will not close"));
    EXPECT_EQ(fatal, QList<bool>{false});
    const QStringList logged = verbose->messages();
    // Guards the index below. Other verbose records may come first, so the two expected ones are
    // counted from the end: the import error, then the paths.
    ASSERT_GE(logged.size(), 2);
    EXPECT_EQ(logged.at(logged.size() - 2).toStdString(),
              "Check for vn received No module named 'vn' (ModuleNotFoundError)");
    EXPECT_TRUE(logged.last().startsWith("Search paths are:\n")) << logged.last().toStdString();
}

TEST_F(StartupPythonModuleTest, AModuleThatImportsShowsNothing) {
    searchFarmModule(true);
    app::checkFarmPythonModule();
    EXPECT_TRUE(shown.isEmpty());
    // Only the failure line is ruled out; other verbose records are allowed.
    for (const QString& line : verbose->messages()) {
        EXPECT_FALSE(line.startsWith("Check for vn")) << line.toStdString();
    }
}

}  // namespace
