/*
 * Brings up what the submission tests run on: one embedded Python interpreter shared by the whole
 * process, a plug-in registry and main window renewed for each test, and optionally a simulated
 * farm. The fixtures' SetUp() starts the interpreter through ensurePython(), and tests then write
 * plug-in text made by pluginCode(), load it and work with the returned plug-in. Message boxes are
 * answered from a timer, because the code that shows one is blocked until it closes. Much of the
 * state here is process-wide, so SetUp() and TearDown() put it back, and their order matters.
 */
#include "SubmissionTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "api/VnApi.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnTime.h"
#include "farmsim/handlers/FarmBook.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace subtest {

// PythonQt::self() doubles as the "already done" flag, so the first test to arrive pays for the
// start and later calls return at once. The configuration points at a settings file in the private
// home before any Python file is loaded.
void ensurePython() {
    if (PythonQt::self()) {
        return;
    }
    config::InternalConfigManager::resetForTesting();
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"),
         vntest::privateHomePath() + QStringLiteral("/settings.json")});
    util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
    PythonQt::init();
    plugin::integration::registerSubmissionPythonClasses();
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(main, QStringLiteral("python"));
}

PythonQtObjectPtr mainContext() {
    ensurePython();
    return util::getMainVornPythonContext();
}

// Py_file_input accepts a sequence of statements but yields no value; pythonValueIn() uses
// Py_eval_input, which accepts one expression and returns its value.
void runPython(const QString& script) {
    PythonQtObjectPtr main = mainContext();
    // An error left by earlier code would otherwise be charged to this script.
    PythonQt::self()->clearError();
    main.evalScript(script, Py_file_input);
    EXPECT_FALSE(PythonQt::self()->hadError())
        << script.toStdString() << "\n"
        << PythonQt::self()->lastError().traceback.toStdString();
}

// Unlike runPython(), this does not check for a Python error, so a caller has to judge the value
// it gets.
QVariant pythonValueIn(PythonQtObjectPtr context, const QString& expression) {
    return context.evalScript(expression, Py_eval_input);
}

QVariant pythonValue(const QString& expression) {
    return pythonValueIn(mainContext(), expression);
}

// The timer also fires inside the nested event loop of a modal box, which is how a box can be
// answered while the code that opened it waits.
BoxWatcher::BoxWatcher(int intervalMs, bool patient) : patient_(patient) {
    connect(&timer_, &QTimer::timeout, this, &BoxWatcher::look);
    timer_.start(intervalMs);
}

void BoxWatcher::look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) {
            continue;
        }
        if (patient_) {
            // Pointers to destroyed boxes have turned null and are dropped here. With the 400 ms
            // of the safety watcher, a box is noted at one tick and answered at the next, at least
            // 400 ms later, by which time a 10 ms watcher has had its turn.
            seen_.removeAll(QPointer<QMessageBox>());
            if (!seen_.contains(box)) {
                seen_.append(box);
                continue;
            }
        }
        // Everything is recorded before done(), which ends the box's exec() and may let its owner
        // destroy it.
        titles.append(box->windowTitle());
        texts.append(box->text());
        informative.append(box->informativeText());
        parents.append(box->parentWidget());
        box->done(QMessageBox::Ok);
    }
}

void SubmissionTest::SetUp() {
    ensurePython();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    // Defaults a test stored are not the next test's.
    config::InternalConfigManager::settings(false)->clear();
    plugin::PluginManager::reset();
    window_ = std::make_unique<QMainWindow>();
    plugin::PluginManager::me()->setMainWindow(window_.get());
    // The empty handler swallows the exit code, so the test process carries on.
    plugin::pack::setCommandLineExitHandler([](int) {});
    safety_ = std::make_unique<BoxWatcher>(400, true);
}

void SubmissionTest::TearDown() {
    // A box that got as far as the safety watcher was expected by no one. It was closed to keep
    // the test from hanging, and is reported here as a failure.
    if (!safety_->titles.isEmpty()) {
        ADD_FAILURE() << "unexpected message boxes: " << safety_->all().toStdString();
    }
    safety_.reset();
    // The registry was given a bare pointer to the window, so it is reset while the window still
    // exists.
    plugin::PluginManager::reset();
    window_.reset();
}

QString SubmissionTest::writePlugin(const QString& relative, const QString& code) {
    const QString path = folder() + QLatin1Char('/') + relative;
    // The relative path may name sub-folders, as in "submission/sub/b.py"; they are created first.
    // The file is closed when the function returns, so a load that follows reads the full text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(code.toUtf8());
    return path;
}

// Returns null, after recording a failure, when the name is not registered, and also null when the
// plug-in is of another class. Callers therefore assert on the result before using it.
std::shared_ptr<plugin::pack::SubmissionPlugin> SubmissionTest::load(const QString& name) {
    auto m = plugin::PluginManager::me();
    m->addSubmissionPluginsFromDirectory(folder(), QString());
    if (!m->pluginNames("menu", "submission").contains(name)) {
        ADD_FAILURE() << "no plug-in " << name.toStdString() << " among "
                      << m->pluginNames("menu", "submission").join(", ").toStdString();
        return nullptr;
    }
    return std::dynamic_pointer_cast<plugin::pack::SubmissionPlugin>(
        m->plugin("menu", "submission", name));
}

std::shared_ptr<plugin::pack::SubmissionPlugin> SubmissionTest::loadShipped(const QString& name) {
    auto m = plugin::PluginManager::me();
    m->addSubmissionPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/submission"),
                                         QString());
    if (!m->pluginNames("menu", "submission").contains(name)) {
        ADD_FAILURE() << "no shipped plug-in " << name.toStdString();
        return nullptr;
    }
    return std::dynamic_pointer_cast<plugin::pack::SubmissionPlugin>(
        m->plugin("menu", "submission", name));
}

void SubmissionFarmTest::SetUp() {
    SubmissionTest::SetUp();
    farm_ = std::make_unique<FarmSimRunner>();
    ASSERT_TRUE(farm_->started());
    // The ports are asked of the running simulation, so it has to be started before this file can
    // be written.
    const std::string conf =
        dir_.write("vn.conf", "supervisor_port = " + std::to_string(farm_->sim().supervisorPort()) +
                                  "\nworker_port = " + std::to_string(farm_->sim().workerPort()) +
                                  "\nclient_logpath = " + dir_.path() + "/nologs\n");
    config::InternalConfigManager::setSupervisorAddress("127.0.0.1");
    PythonQtObjectPtr main = mainContext();
    // The paths travel as Python variables, so no character in them needs quoting in the script.
    main.addVariable("_vn_conf", QString::fromStdString(conf));
    main.addVariable("_vn_tmp", folder());
    runPython(
        "vn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
        "vn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n");
    // The program's own client (job modification) talks to the same farm.
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(dir_.path().c_str()));
    VnTime::tempdir(VnString(dir_.path().c_str()));
    vnsetsupervisor(VnString("127.0.0.1"));
    vnsettimeout(2000);
}

void SubmissionFarmTest::TearDown() {
    // Both clients, the Python module and the program's own, keep their settings beyond one test
    // and are reset here. The farm goes last, after the registry and the window.
    runPython("vn.setsupervisor('127.0.0.1')\nvn.settimeout(0)\n");
    vnsetsupervisor(VnString());
    vnsettimeout(0);
    VnClient::resetSettings();
    SubmissionTest::TearDown();
    farm_.reset();
}

QVariantMap SubmissionFarmTest::farmJob(int id) {
    const QVariant jobs = pythonValue(QStringLiteral("vn.jobinfo(id=%1, agenda=True)").arg(id));
    const QVariantList list = jobs.toList();
    // A job the farm does not list gives an empty map rather than an error.
    return list.isEmpty() ? QVariantMap() : list.first().toMap();
}

// For type "Menu", attributes "prototype='cmdline'" and field "Main|A|{'default': 'a'}" the text
// creates SubmissionType('Menu', prototype='cmdline'), adds the page 'Main', adds
// SubmissionField('A', {'default': 'a'}) to it and registers the type.
QString pluginCode(const QString& typeName, const QString& attributes, const QStringList& fields,
                   const QString& extra) {
    QString code = QStringLiteral("_t = SubmissionType(%1%2)\n")
                       .arg(QStringLiteral("'%1'").arg(typeName),
                            attributes.isEmpty() ? QString() : QStringLiteral(", ") + attributes);
    QStringList pages;
    for (const QString& f : fields) {
        // The split takes every bar, so a definition must not contain one. Page and name are
        // required; a missing definition becomes {}.
        const QStringList parts = f.split(QLatin1Char('|'));
        const QString page = parts.at(0);
        if (!pages.contains(page)) {
            pages.append(page);
            code += QStringLiteral("_t.add_page(SubmissionPage('%1'))\n").arg(page);
        }
        code += QStringLiteral("_t.pages['%1'].add(SubmissionField('%2', %3))\n")
                    .arg(page, parts.at(1), parts.value(2, QStringLiteral("{}")));
    }
    // The extra text runs after the fields exist and before the type is registered, and must end
    // with its own newline.
    code += extra;
    code += QStringLiteral("submission_types[_t.name] = _t\n");
    return code;
}

}  // namespace subtest
