/*
 * Prepares the process-wide state that plug-in tests share and puts it back between tests. The
 * interpreter starts once, on first need, after the environment and the settings path point into a
 * private folder. Each SetUp() then clears the registry, contexts, users cache and logs and makes
 * a new window, while TearDown() rebinds vn and drops the registry before the window. Test scripts
 * go through runPython(), which reports Python errors as test failures, and generated plug-ins
 * leave their traces in a Python list that SetUp() empties.
 */
#include "PluginTestSupport.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "BuildPaths.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace plugintest {
namespace {

// The binary's own home and settings file, made before anything reads them.
struct PrivateHome {
    // The members are initialised before this body runs, so the folder exists although it is
    // declared further down. The last argument of setenv makes it replace a value inherited from
    // the user's session.
    PrivateHome() {
        const QByteArray home = QString::fromStdString(folder.path()).toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        settingsFile = QString::fromStdString(folder.file("settings.json"));
    }
    vntest::TempFolder folder{"pluginhome"};
    QString settingsFile;
};

// A function-local static: the folder and the variables are set up on the first call, and the
// folder lasts until the program ends, as the interpreter does.
PrivateHome& privateHome() {
    static PrivateHome home;
    return home;
}

}  // namespace

// Adds to the selection and does not replace it, so repeated calls build a multiple selection in
// call order.
void FakeWindow::selectJob(int id, const QString& status, const QString& user) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    job->status = status;
    job->user = user;
    jobs.append(job);
}

void FakeWindow::selectWorker(const QString& name, const QString& state) {
    auto worker = std::make_shared<type::VornWorker>();
    worker->name = name;
    worker->state = state;
    workers.append(worker);
}

// Reads through each pointer, so the list must hold no null entries when this is called.
// selectedJobs() hands the list out as it is.
QList<int> FakeWindow::selectedJobIds() const {
    QList<int> ids;
    for (const auto& job : jobs) {
        ids.append(job->id);
    }
    return ids;
}

QStringList FakeWindow::selectedWorkerNames() const {
    QStringList names;
    for (const auto& worker : workers) {
        names.append(worker->name);
    }
    return names;
}

void ensurePython() {
    // self() is non-null once PythonQt::init() has run, which makes repeated calls cheap and keeps
    // the steps below to one run per process.
    if (PythonQt::self()) {
        return;
    }
    // The order matters: the home variables come first, then the configuration is reset and given
    // its settings file, then the Python directory is set, and only then does the interpreter
    // start and load files that may depend on all of these.
    privateHome();
    config::InternalConfigManager::resetForTesting();
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), privateHome().settingsFile});
    util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
    PythonQt::init();
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(main, QStringLiteral("python"));
}

PythonQtObjectPtr mainContext() {
    ensurePython();
    return util::getMainVornPythonContext();
}

void runPython(const QString& script) {
    PythonQtObjectPtr main = mainContext();
    QString err;
    // Gathers what Python prints to stderr for the failure message. The lambda refers to the local
    // err, so the connection must be cut before this function returns.
    auto c = QObject::connect(PythonQt::self(), &PythonQt::pythonStdErr,
                              [&](const QString& s) { err += s; });
    // Drops an error left by earlier code, which would otherwise be blamed on this script.
    PythonQt::self()->clearError();
    // Py_file_input compiles a whole block of statements, which class definitions and assignments
    // need; a single expression mode would reject them.
    main.evalScript(script, Py_file_input);
    QObject::disconnect(c);
    EXPECT_FALSE(PythonQt::self()->hadError()) << script.toStdString() << "\n" << err.toStdString();
}

vntest::RecordingLogger& logOf(const QString& level) {
    // The map keeps every recorder alive to the end of the program, so the returned reference
    // stays valid and each level is registered only on its first request.
    static std::map<QString, std::shared_ptr<vntest::RecordingLogger>> recorders;
    auto& r = recorders[level];
    if (!r) {
        r = std::make_shared<vntest::RecordingLogger>();
        logging::LogManager::addLogger(level, r);
    }
    return *r;
}

void PluginTest::SetUp() {
    ensurePython();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    plugin::PluginManager::reset();
    plugin::pack::MenuPlugin::clearContexts();
    plugin::pack::MenuPlugin::freeUsersCache();
    window_ = std::make_unique<FakeWindow>();
    // The recorders outlive a test, so they are emptied here, or a test could match a message from
    // the one before.
    for (const char* level : {"VERBOSE", "PLUGIN", "ERROR", "WARNING"}) {
        logOf(QString::fromLatin1(level)).clear();
    }
    runPython(QStringLiteral("vornui_test_runs = []\n"));
}

void useFakeFarm() {
    // Replies are predictable: agenda() gives frame1 to frame19 and subjobs() gives ids 0 to 9.
    // jobinfo() takes one id or a list, so 5 and [5] both yield one job named job5. hostinfo()
    // walks over its argument and therefore needs a list of names.
    runPython(
        QStringLiteral("class _VornTestJob(dict):\n"
                       "    def agenda(self):\n"
                       "        return [{'name': 'frame%d' % n} for n in range(1, 20)]\n"
                       "    def subjobs(self):\n"
                       "        return [{'id': n, 'job': self['id']} for n in range(0, 10)]\n"
                       "class _VornTestFarm(object):\n"
                       "    def __init__(self):\n"
                       "        self.users = {}\n"
                       "        self.calls = []\n"
                       "    def jobinfo(self, id=None, agenda=False, subjobs=False):\n"
                       "        self.calls.append(('jobinfo', id, agenda, subjobs))\n"
                       "        ids = id if isinstance(id, list) else [id]\n"
                       "        return [_VornTestJob(id=i, name='job%d' % i) for i in ids]\n"
                       "    def hostinfo(self, name=None):\n"
                       "        self.calls.append(('hostinfo', name))\n"
                       "        return [{'name': n} for n in name]\n"
                       "    def getusers(self):\n"
                       "        self.calls.append(('getusers',))\n"
                       "        return self.users\n"
                       "vn = _VornTestFarm()\n"));
}

void PluginTest::TearDown() {
    // Binds the name vn to the module again, which undoes useFakeFarm(); it is harmless when the
    // fake was not used.
    runPython(QStringLiteral("import vn\n"));
    plugin::PluginManager::reset();
    plugin::pack::MenuPlugin::clearContexts();
    plugin::pack::MenuPlugin::freeUsersCache();
    // The window goes last because the registry was given a plain pointer to it.
    window_.reset();
}

QString PluginTest::writePlugin(const QString& relative, const QString& code) {
    const QString path = folder() + QLatin1Char('/') + relative;
    // Creates missing parent folders, so a relative name such as "load/a.py" works. The file is
    // closed when f goes out of scope, so its text is complete before the caller loads it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(code.toUtf8());
    return path;
}

QString menuPluginCode(const QStringList& attributes, const QString& extra) {
    QString code = QStringLiteral("class UserUIPlugin(object):\n");
    for (const QString& a : attributes) {
        code += QStringLiteral("    ") + a + QLatin1Char('\n');
    }
    // Each run appends name, response and one list per selection argument: job 1 alone gives
    // ['Spin', True, [1]] for a plug-in named Spin. Testing the id against None keeps an id of 0,
    // and hosts without an id are recorded by name.
    code += QStringLiteral(
        "    def run(self, user_response=True, **selection):\n"
        "        vornui_test_runs.append([self.name, user_response] + "
        "[[x.get('id') if x.get('id') is not None else x.get('name') for x in v] "
        "for v in selection.values()])\n"
        "        return getattr(self, 'result', None)\n");
    // The extra text comes after run() inside the same class body, so a second run() given here
    // replaces the recording one.
    code += extra;
    return code;
}

}  // namespace plugintest
