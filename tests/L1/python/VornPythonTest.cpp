// Contexts prepared for the farm's Python API and the start-up file loader,
// against an application folder of the test's own with stand-in farm modules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <memory>

#include "PythonTestSupport.h"
#include "TempFolder.h"
#include "config/InternalConfigManager.h"
#include "logging/ILogger.h"
#include "logging/LogManager.h"
#include "python/VornPython.h"

namespace {

// Keeps each logged line as "LEVEL: message", so a test can compare level and text together. The
// two unnamed parameters are dropped.
class CollectingLogger : public logging::ILogger {
public:
    QStringList lines;

protected:
    void log_(const QString& level, const QString& message, const QString&, int) override {
        lines.append(level + ": " + message);
    }
};

// Makes the missing parent folders first, because QFile::open creates the file but not its
// folders. ASSERT_TRUE returns only from this helper, so the calling test goes on after a failed
// open.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class VornPythonTest : public ::testing::Test {
protected:
    // One folder, one interpreter and one logger serve the whole suite, since loaded modules and
    // sys.path last as long as the process. Tests therefore see what earlier ones left behind and
    // compare against a state they read first.
    static void SetUpTestSuite() {
        // A quote in the folder's name: the path statements must still hold it.
        folder = std::make_unique<vntest::TempFolder>("vn_app'");
        ASSERT_FALSE(folder->path().empty());
        // The canonical form has no symbolic links. QDir::currentPath() and the sys.path entries
        // are later compared with this text, and a temp folder reached through a link would not
        // match.
        appDir = QDir(QString::fromStdString(folder->path())).canonicalPath();
        writeFile(appDir + "/plugins/python/vn.py",
                  "calls = []\ndef setsupervisor(address):\n    calls.append(address)\n");
        writeFile(appDir + "/vnUtils.py", "loaded = True\n");
        util::setPythonApplicationDirectory(appDir);
        pytest::ensurePython();
        logger = std::make_shared<CollectingLogger>();
        logging::LogManager::addLogger(QStringLiteral("ERROR"), logger);
    }
    static void TearDownTestSuite() { folder.reset(); }
    // Preparing a context moves the working directory, so it is saved here and put back in
    // TearDown. The logger is shared by the suite, so lines from earlier tests are cleared.
    void SetUp() override {
        previousDir = QDir::currentPath();
        logger->lines.clear();
    }
    void TearDown() override { QDir::setCurrent(previousDir); }

    // Looks the module up in sys.modules instead of importing it, so that counting never loads it.
    // A module not loaded yet counts as 0 calls.
    static int supervisorCalls() {
        PythonQtObjectPtr probe = PythonQt::self()->createUniqueModule();
        probe.evalScript(QStringLiteral(
            "import sys\nn = len(sys.modules['vn'].calls) if 'vn' in sys.modules else 0\n"));
        return probe.getVariable("n").toInt();
    }

    static std::unique_ptr<vntest::TempFolder> folder;
    static QString appDir;
    static std::shared_ptr<CollectingLogger> logger;
    QString previousDir;
};

std::unique_ptr<vntest::TempFolder> VornPythonTest::folder;
QString VornPythonTest::appDir;
std::shared_ptr<CollectingLogger> VornPythonTest::logger;

TEST_F(VornPythonTest, MainContextIsPreparedOnceNewContextsEveryTime) {
    // The main context is prepared once for the process: by the first
    // round of this binary, none after it.
    static bool preparedBefore = false;
    // Counts are compared as differences, because other tests in the process add calls too, and a
    // reloaded module starts again with an empty list.
    const int before = supervisorCalls();
    PythonQtObjectPtr first = util::getMainVornPythonContext();
    PythonQtObjectPtr second = util::getMainVornPythonContext();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, PythonQt::self()->getMainModule());
    // On a first round with before at 0, the two calls above raise the count to 1 only. The two
    // new contexts below then bring it to 3.
    EXPECT_EQ(supervisorCalls(), before + (preparedBefore ? 0 : 1));
    preparedBefore = true;
    const int prepared = supervisorCalls();
    PythonQtObjectPtr a = util::createNewVornPythonContext();
    PythonQtObjectPtr b = util::createNewVornPythonContext();
    EXPECT_NE(a, b);
    EXPECT_EQ(supervisorCalls(), prepared + 2);
    for (PythonQtObjectPtr* context : {&first, &a, &b}) {
        context->evalScript(QStringLiteral(
            "names = [type(vornui).__name__, type(vornui.menus).__name__, "
            "type(vornui.plugins).__name__,\n"
            "         type(vornui.global_parameters).__name__, str(vnUtils.loaded), vn.__name__,\n"
            "         type(PythonQt).__name__, type(collections).__name__, "
            "type(pprint).__name__]\n"));
        EXPECT_EQ(context->getVariable("names").toStringList(),
                  QStringList({"VornUI", "VornUI", "VornUI", "VornUI", "True", "vn", "module",
                               "module", "module"}));
    }
    // The registered classes are plain names of every context.
    EXPECT_EQ(a.evalScript(QStringLiteral("Record('x', 1).name()"), Py_eval_input).toString(), "x");
}

TEST_F(VornPythonTest, SearchPathGainsTheFoldersOnceInOrderAndTheWorkingDirectoryMoves) {
    PythonQtObjectPtr probe = PythonQt::self()->createUniqueModule();
    // list() takes a copy. A plain reference would be the live sys.path and would change along
    // with it, hiding every added folder.
    probe.evalScript(QStringLiteral("import sys\nbefore = list(sys.path)\n"));
    const QStringList before = probe.getVariable("before").toStringList();
    util::createNewVornPythonContext();
    util::createNewVornPythonContext();  // twice: still each folder once
    probe.evalScript(QStringLiteral("after = list(sys.path)\n"));
    QStringList expected;
    // A folder already on the path keeps its place and new ones go to the end in this order.
    // Repeats are left out, including repeats within the old path.
    for (const QString& p :
         before + QStringList{appDir, appDir + "/plugins/submission", appDir + "/plugins/python",
                              appDir + "/plugins/support", appDir + "/plugins/appui",
                              "/usr/local/zav/vorn/api/python"}) {
        if (!expected.contains(p)) {
            expected.append(p);
        }
    }
    EXPECT_EQ(probe.getVariable("after").toStringList(), expected);
    EXPECT_EQ(QDir::currentPath(), appDir);
}

TEST_F(VornPythonTest, SupervisorAddressWithAQuoteArrivesUnchangedAndRunsNoCode) {
    // Pasted unescaped into a single-quoted Python call, the first quote would end the string and
    // the text after it would set ran. The backslash and double quote test escaping further.
    const QString address = QStringLiteral("farm'); ran = True; ('\\\" x");
    config::InternalConfigManager::setSupervisorAddress(address);
    PythonQtObjectPtr context = util::createNewVornPythonContext();
    // The address is held for the whole process, so it is emptied before the checks and does not
    // reach later contexts.
    config::InternalConfigManager::setSupervisorAddress(QString());
    EXPECT_EQ(context.evalScript(QStringLiteral("vn.calls[-1]"), Py_eval_input).toString(),
              address);
    EXPECT_FALSE(context.getVariable("ran").isValid());
}

TEST_F(VornPythonTest, StartupFilesRunInPathOrderAndUnreadableOnesAreLogged) {
    // Path order puts b.py before b/c.py, because '.' sorts before '/'. X.PY and notes.txt must
    // not run: the suffix match is case-sensitive.
    const QString dir = appDir + "/plugins/order";
    writeFile(dir + "/b/c.py", "order.append('b/c')\n");
    writeFile(dir + "/b.py", "order.append('b')\n");
    writeFile(dir + "/a.py", "order.append('a')\nraise ValueError('a fails, the rest goes on')\n");
    writeFile(dir + "/X.PY", "order.append('X.PY')\n");
    writeFile(dir + "/empty.py", "");
    writeFile(dir + "/notes.txt", "order.append('txt')\n");
    QDir().mkpath(dir + "/folder.py");
    // A character outside Latin-1 turns into a question mark; NUL ends the text.
    static const char text[] = "order.append('snow \xe2\x98\x83')\n\0order.append('after nul')\n";
    // The explicit size keeps the NUL inside the text and drops only the literal's own terminator.
    // Without a size, QByteArray would stop at the first NUL.
    writeFile(dir + "/text.py", QByteArray(text, sizeof(text) - 1));
    PythonQtObjectPtr context = PythonQt::self()->createUniqueModule();
    context.evalScript(QStringLiteral("order = []\n"));
    const pytest::Captured c =
        pytest::capture([&] { util::loadPythonFilesFromStandardDirectory(context, "order"); });
    EXPECT_EQ(context.getVariable("order").toStringList(),
              QStringList({"a", "b", "b/c", "snow ?"}));
    EXPECT_TRUE(c.err.contains("a fails, the rest goes on")) << c.err.toStdString();
    // The failing file's error is logged with its traceback, then the folder
    // that is no file.
    ASSERT_EQ(logger->lines.size(), 2);
    EXPECT_TRUE(logger->lines[0].startsWith("ERROR: Python error in __vn_context_") &&
                logger->lines[0].contains("Traceback (most recent call last):") &&
                logger->lines[0].contains("ValueError: a fails, the rest goes on"))
        << logger->lines[0].toStdString();
    EXPECT_EQ(logger->lines[1], "ERROR: Failed to load: " + dir + "/folder.py");
}

TEST_F(VornPythonTest, AMissingFarmModuleLeavesTheRestOfThePreparation) {
    QFile::rename(appDir + "/plugins/python/vn.py", appDir + "/plugins/python/vn.off");
    // A module already in sys.modules would satisfy the import without its file, so it is removed
    // there as well.
    PythonQt::self()->createUniqueModule().evalScript(
        QStringLiteral("import sys\nsys.modules.pop('vn', None)\n"));
    PythonQtObjectPtr context;
    const pytest::Captured c =
        pytest::capture([&] { context = util::createNewVornPythonContext(); });
    // The file goes back before the checks, so that later tests can import the module again.
    QFile::rename(appDir + "/plugins/python/vn.off", appDir + "/plugins/python/vn.py");
    EXPECT_TRUE(c.err.contains("ModuleNotFoundError")) << c.err.toStdString();
    EXPECT_FALSE(context.getVariable("vn").isValid());
    EXPECT_TRUE(context.getVariable("vornui.global_parameters").isValid());
}

}  // namespace
