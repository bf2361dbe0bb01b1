// Python menu plug-ins: loading files, the enabling rule, the contexts'
// prologues, running with a question, errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "EventLoopHelpers.h"
#include "PluginTestSupport.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/MemoryPreferenceStore.h"
#include "exception/VornUIError.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginFrameContext.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginInstanceContext.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "util/BoundedOutput.h"
#include "util/SystemUtil.h"

namespace {

using plugin::PluginManager;
using plugin::pack::MenuPlugin;
using plugintest::menuPluginCode;

// Fixture for the menu plug-in tests. load() writes a plug-in file and builds a MenuPlugin
// straight from it, without entering it in the manager's tables, so a test that goes on to
// runAction() inserts the plug-in itself. The Python side reports back through a list in the main
// context, which runs() reads; failures shown to the user are collected with takePluginBoxes().
class MenuPluginTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        plugintest::useFakeFarm();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        // The key is what a plug-in file writes in its context attribute. It need not equal the
        // context's own name(): the host context is registered as "host" here but calls itself
        // "hosts".
        MenuPlugin::addContext("job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        MenuPlugin::addContext("host", std::make_shared<plugin::pack::MenuPluginHostContext>());
        MenuPlugin::addContext("frame", std::make_shared<plugin::pack::MenuPluginFrameContext>());
        MenuPlugin::addContext("instance",
                               std::make_shared<plugin::pack::MenuPluginInstanceContext>());
    }
    std::shared_ptr<MenuPlugin> load(const QString& file, const QStringList& attributes,
                                     const QString& extra = QString()) {
        // The empty second argument accepts whatever name the file declares. A non-empty one makes
        // the plug-in invalid unless the declared name is the same.
        return std::make_shared<MenuPlugin>(writePlugin(file, menuPluginCode(attributes, extra)),
                                            QString(), nullptr);
    }
    QVariantList runs() {
        // Each entry is itself a list, read by position: 0 is the plug-in's name, 1 the answer
        // passed as user_response, 2 the selected items. A run over jobs 12 and 7 gives ["J",
        // True, [12, 7]].
        return plugintest::mainContext().getVariable("vornui_test_runs").toList();
    }
    /// The texts of the plug-in warnings shown ("text|informative"), closed.
    static QStringList takePluginBoxes() {
        QStringList out;
        // topLevelWidgets() also returns hidden widgets and other windows, hence the cast, the
        // visibility test and the object name. A closed box is no longer visible, so a second call
        // does not report it again. The boxes can be collected after the run because showing them
        // does not block it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() && box->objectName() == "pluginMessage") {
                out << box->text() + "|" + box->informativeText();
                box->close();
            }
        }
        return out;
    }
    std::shared_ptr<PluginManager> m;
};

TEST_F(MenuPluginTest, FileAttributesBecomeThePlugin) {
    // The name holds a space and an exclamation mark on purpose: neither may stand in a Python
    // identifier, and the registered name below has to be one.
    auto p =
        load("kill.py", {"name = 'Re Queue!'", "type = 'menu'", "context = 'job'",
                         "permission = 'kill'", "statuses = ['running', 'pending']",
                         "special = 'x'", "hidden = True", "sort_order = 4", "group = 'Farm'"});
    ASSERT_TRUE(p->valid());
    EXPECT_EQ(p->name(), "Re Queue!");
    EXPECT_EQ(p->text(), "Re Queue!");
    EXPECT_EQ(p->type(), "menu");
    EXPECT_EQ(p->context(), "job");
    EXPECT_EQ(p->permission(), "kill");
    EXPECT_EQ(p->statuses(), (QStringList{"running", "pending"}));
    EXPECT_EQ(p->special(), "x");
    EXPECT_TRUE(p->hidden());
    EXPECT_EQ(p->sortOrder(), 4);
    EXPECT_EQ(p->group(), "Farm");
    // Built from the type and the name: "menu" and "Re Queue!" give _menu_Re_Queue, where the
    // space becomes an underscore and the exclamation mark is dropped. It must be an identifier
    // because Python reads the plug-in as an attribute of vornui.plugins.
    EXPECT_EQ(p->registeredName(), "_menu_Re_Queue");
    // The "don't show this message again" answer is kept in the settings under this key. It
    // derives from the registered name, so it holds no spaces or punctuation from the shown name.
    EXPECT_EQ(p->questionKey(), "showDialog/_menu_Re_Queue");
    // The attribute is first copied to a plain variable of the main context, because getVariable()
    // looks up a variable by its name.
    plugintest::runPython("_n = vornui.plugins._menu_Re_Queue.name\n");
    EXPECT_EQ(plugintest::mainContext().getVariable("_n").toString(), "Re Queue!");

    auto bare = load("bare.py", {"name = 'Bare'"});
    ASSERT_TRUE(bare->valid());
    EXPECT_EQ(bare->type(), "");  // no type: registers under "", no menu lists it
    // A missing group reads as the text "None", unlike a missing type, which reads as an empty
    // string. Code that tests for "no group" has to compare with that text.
    EXPECT_EQ(bare->group(), "None");
    EXPECT_TRUE(bare->statuses().isEmpty());
    EXPECT_EQ(bare->sortOrder(), 0);
}

TEST_F(MenuPluginTest, FilesWithoutAPluginOrANameOrOfAnotherNameAreInvalid) {
    // A class left by an earlier file never stands in for a file without one.
    ASSERT_TRUE(load("first.py", {"name = 'First'", "type = 'menu'"})->valid());
    EXPECT_FALSE(std::make_shared<MenuPlugin>(writePlugin("none.py", "x = 1\n"), QString(), nullptr)
                     ->valid());
    EXPECT_FALSE(load("noname.py", {"type = 'menu'"})->valid());
    // One file is loaded with two different expected names, so the name check alone can make the
    // difference between the two results.
    const QString path = writePlugin("named.py", menuPluginCode({"name = 'Named'"}));
    EXPECT_FALSE(std::make_shared<MenuPlugin>(path, "Other", nullptr)->valid());
    EXPECT_TRUE(std::make_shared<MenuPlugin>(path, "Named", nullptr)->valid());
}

TEST_F(MenuPluginTest, LoadingATreeFilesByDeclaredContextWithFoldersAndDuplicates) {
    writePlugin("jobList/top.py",
                menuPluginCode({"name = 'Top'", "type = 'menu'", "context = 'job'"}));
    writePlugin("jobList/Render/Tools/kill.py",
                menuPluginCode({"name = 'Kill'", "type = 'menu'", "context = 'job'"}));
    // The file lies among the job plug-ins but declares the host context. The declaration decides
    // where it is listed; the folder name plays no part.
    writePlugin("jobList/host.py",
                menuPluginCode({"name = 'Wake'", "type = 'menu'", "context = 'host'"}));
    writePlugin("jobList/upper.PY", menuPluginCode({"name = 'Upper'", "type = 'menu'"}));
    writePlugin("jobList/notes.txt", "not python");
    // Valid Python that runs without an error but defines no plug-in class. It must be reported
    // and must not stop the other files from loading.
    writePlugin("jobList/empty.py", "x = 1\n");
    m->addMenuPluginsFromDirectory(folder() + "/jobList", QString());
    EXPECT_EQ(m->pluginNames("menu", "job"), (QStringList{"Kill", "Top"}));
    EXPECT_EQ(m->pluginNames("menu", "host"), QStringList{"Wake"});
    // The folders between the given root and the file, outermost first:
    // jobList/Render/Tools/kill.py loaded from jobList gives Render, Tools. The root and the file
    // name are left out, so top.py, lying directly in the root, gives an empty list.
    EXPECT_EQ(m->plugin("menu", "job", "Kill")->folderStructure(),
              (QStringList{"Render", "Tools"}));
    EXPECT_TRUE(m->plugin("menu", "job", "Top")->folderStructure().isEmpty());
    EXPECT_TRUE(plugintest::logOf("VERBOSE").messages().contains(
        QStringLiteral("File does not define a plugin: %1/jobList/empty.py\n").arg(folder())));

    // A later root re-defines an enabled plug-in of the same name ...
    auto before = m->plugin("menu", "job", "Top");
    writePlugin("second/top.py",
                menuPluginCode({"name = 'Top'", "type = 'menu'", "context = 'job'"}));
    // Cleared so that the exact comparison below sees only the messages of the second load.
    plugintest::logOf("VERBOSE").clear();
    m->addMenuPluginsFromDirectory(folder() + "/second", QString());
    // The entry is a new object, not the old one updated. "before" still owns the old plug-in, so
    // the new one cannot be given the same address and the comparison of pointers is reliable.
    EXPECT_NE(m->plugin("menu", "job", "Top").get(), before.get());
    EXPECT_EQ(plugintest::logOf("VERBOSE").messages(),
              QStringList{"Duplicate plugin definition Top, re-defining...\n"});
    // ... with a name filter, the other files are skipped without a word.
    plugintest::logOf("VERBOSE").clear();
    // The filter must also silence empty.py, which did log "File does not define a plugin" when
    // the same folder was loaded without a filter.
    m->addMenuPluginsFromDirectory(folder() + "/jobList", "Wake");
    EXPECT_TRUE(plugintest::logOf("VERBOSE").messages().filter("File does not").isEmpty());
}

TEST_F(MenuPluginTest, ADisabledDuplicateKeepsTheEarlierEntrySilently) {
    // Both this switch and the preference store are global to the process. They are put back at
    // the end of the test, or later tests would read the enable list set up here.
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
    auto store = std::make_shared<config::pack::MemoryPreferenceStore>();
    config::setPreferenceStore(store);
    writePlugin("a/top.py", menuPluginCode({"name = 'Top'", "type = 'menu'", "context = 'job'"}));
    m->addMenuPluginsFromDirectory(folder() + "/a", QString());
    auto first = m->plugin("menu", "job", "Top");
    // The preference is created only after the first load, so Top enters the table while nothing
    // disables it. Created earlier, there would be no enabled entry for the second file to compete
    // with.
    store->createPreference("UI_ENABLED_JOB_PLUGINS", "", "map", 1, 0);
    auto record =
        store->preferenceForUser("UI_ENABLED_JOB_PLUGINS", util::username(), QVariantMap());
    // The list maps a plug-in's name to whether it is on. The key is the name as declared, not the
    // registered name.
    record->setValue(QVariantMap{{"Top", false}});
    record->setLevel("User Defaults");
    record->setUsername(util::username());
    store->setValueForUserPreference(record);
    writePlugin("b/top.py", menuPluginCode({"name = 'Top'", "type = 'menu'", "context = 'job'"}));
    plugintest::logOf("VERBOSE").clear();
    m->addMenuPluginsFromDirectory(folder() + "/b", QString());
    // Still the very same object. Where an enabled duplicate replaces the entry and logs a
    // re-definition, a disabled one is discarded, so switching a plug-in off does not swap its
    // definition.
    EXPECT_EQ(m->plugin("menu", "job", "Top").get(), first.get());
    EXPECT_TRUE(plugintest::logOf("VERBOSE").messages().isEmpty());
    // Switched off in the enable list: disabled whatever else holds.
    first->updateEnabled({}, {});
    // No statuses and no owners are passed and the file declares no permission, so only the enable
    // list can turn this off.
    EXPECT_FALSE(first->enabled());
    config::setPreferenceStore(nullptr);
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
}

TEST_F(MenuPluginTest, StatusAndPermissionRules) {
    // The table below gives this user two keys in a fixed order: kill stands under groups, the
    // earlier one, and modify under permissions, the last one. The permission cases depend on that
    // order.
    const QString me = util::username();
    plugintest::runPython(
        QStringLiteral("vn.users = {%1: {'groups': ['kill'], 'permissions': ['modify']},\n"
                       "            'admin_user': {'permissions': ['admin']}}\n")
            .arg("'" + me + "'"));
    // Declares statuses but no permission, so that the status rule is tested alone.
    auto status = load("s.py", {"name = 'S'", "type = 'menu'", "context = 'job'",
                                "statuses = ['running', 'pending']"});
    struct StatusCase {
        QStringList statuses;
        bool enabled;
    };
    // Every selected status must be among those the plug-in lists. "running" with "complete" fails
    // because complete is not listed; an empty selection has nothing that could fail, so it
    // passes; "Running" fails because the comparison respects letter case.
    for (const StatusCase& c : std::vector<StatusCase>{{{"running", "complete"}, false},
                                                       {{"running"}, true},
                                                       {{}, true},
                                                       {{"Running"}, false}}) {
        status->updateEnabled(c.statuses, {});
        EXPECT_EQ(status->enabled(), c.enabled) << c.statuses.join(",").toStdString();
    }
    struct PermissionCase {
        QString permission;
        QString context;
        QStringList owners;
        bool enabled;
    };
    // Two ways lead to enabled: the permission is granted by the user's last key, or the context
    // is job and all owners are the user. {me, "x"} fails the second way because one owner is
    // somebody else, and an empty owner list does not count as "all mine".
    const std::vector<PermissionCase> cases = {
        {"modify", "host", {}, true},  // the last key grants
        {"kill", "host", {}, false},   // only an earlier key lists it: the last decides
        {"kill", "job", {me}, true},   // own jobs on the job list all the same
        {"shove", "host", {}, false},  // no key grants
        {"shove", "job", {me}, true},  // own jobs on the job list
        {"shove", "job", {me, "x"}, false},
        {"shove", "job", {}, false},      // no owners: not the user's own
        {"shove", "frame", {me}, false},  // ownership counts on the job list only
    };
    // Every case writes p.py anew and loads a new plug-in object. The statuses are left empty, so
    // the result rests on the permission and the owners.
    for (const PermissionCase& c : cases) {
        auto p = load(
            "p.py", {"name = 'P'", "type = 'menu'", QStringLiteral("context = '%1'").arg(c.context),
                     QStringLiteral("permission = '%1'").arg(c.permission)});
        p->updateEnabled({}, c.owners);
        EXPECT_EQ(p->enabled(), c.enabled)
            << c.permission.toStdString() << " " << c.context.toStdString();
    }
    // The users table is asked once however many entries are checked.
    plugintest::runPython("_n = len([c for c in vn.calls if c[0] == 'getusers'])\n");
    // The fake farm records its calls with the function's name first. Eight separate plug-in
    // objects were checked above and one getusers call was made, so the table is cached across
    // plug-ins, not in each of them.
    EXPECT_EQ(plugintest::mainContext().getVariable("_n").toInt(), 1);
}

TEST_F(MenuPluginTest, UserMissingFromTheUsersTableOnlyOwnsJobs) {
    // The table knows only another user, so nothing in it can grant a permission to the one
    // running the test.
    plugintest::runPython("vn.users = {'someone': {'permissions': ['all']}}\n");
    auto job =
        load("j.py", {"name = 'J'", "type = 'menu'", "context = 'job'", "permission = 'kill'"});
    job->updateEnabled({}, {util::username()});
    EXPECT_TRUE(job->enabled());
    // The permissions of the job's owner do not help: someone may do all, but it is the running
    // user who needs the permission.
    job->updateEnabled({}, {"someone"});
    EXPECT_FALSE(job->enabled());
    plugintest::runPython("vn.users = 'not a table'\n");
    // The users table is kept after its first use. Without this call the next check would still
    // use the dictionary above and never meet the string.
    MenuPlugin::freeUsersCache();
    job->updateEnabled({}, {"someone"});
    // A table of the wrong type counts as granting nothing; it neither enables the entry nor
    // raises an error.
    EXPECT_FALSE(job->enabled());
}

TEST_F(MenuPluginTest, ProloguesOfTheFourContexts) {
    struct Case {
        std::shared_ptr<plugin::pack::IMenuPluginContext> context;
        QVariant userData;
        QStringList lines;
    };
    // Every prologue starts by binding "plugin". The registered name comes in through a variable,
    // which is why "_menu_X" appears in none of the expected lines.
    const QString bind = "plugin = getattr(vornui.plugins, _vn_registered_name)";
    // Job ids keep the order of the selection. Frame numbers count from 1 while agenda() is
    // indexed from 0, so "5:2" becomes agenda()[1], and the job is asked for once, from the first
    // entry. Instances are grouped by job with the lowest id first: "9:2", "4:0", "9:1" fetches
    // job 4, then job 9 once, and within job 9 keeps the selected order 2, 1. Their numbers
    // already count from 0 and are used unchanged.
    const std::vector<Case> cases = {
        {std::make_shared<plugin::pack::MenuPluginJobContext>(),
         QVariantList{12, 7, 30},
         {bind, "uiJobs = []", "jobs = vn.jobinfo(id = [12,7,30])",
          "uiJobs = [VnUIJob(job) for job in jobs]"}},
        {std::make_shared<plugin::pack::MenuPluginJobContext>(),
         QVariantList{},
         {bind, "uiJobs = []", "jobs = vn.jobinfo(id = [])",
          "uiJobs = [VnUIJob(job) for job in jobs]"}},
        {std::make_shared<plugin::pack::MenuPluginFrameContext>(),
         QVariantList{"5:2", "9:4"},
         {bind, "uiFrames = []", "job = vn.jobinfo(id = 5, agenda=True)[0]",
          "uiFrames.append(VnUIFrame(frame=job.agenda()[1]))",
          "uiFrames.append(VnUIFrame(frame=job.agenda()[3]))"}},
        {std::make_shared<plugin::pack::MenuPluginInstanceContext>(),
         QVariantList{"9:2", "4:0", "9:1"},
         {bind, "uiInstances = []", "job = vn.jobinfo(id = 4, subjobs=True)[0]",
          "uiInstances.append(VnUISubjob(subjob=job.subjobs()[0]))",
          "job = vn.jobinfo(id = 9, subjobs=True)[0]",
          "uiInstances.append(VnUISubjob(subjob=job.subjobs()[2]))",
          "uiInstances.append(VnUISubjob(subjob=job.subjobs()[1]))"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.context->prologue(c.userData, "_menu_X").lines, c.lines);
    }
    plugin::pack::MenuPluginHostContext hosts;
    const auto h = hosts.prologue(QStringList{"a", "b"}, "_menu_X");
    // Host names travel as a variable beside the lines and not inside them, since they are free
    // text, unlike the numeric ids of the other contexts.
    EXPECT_EQ(h.variables.value("_vn_host_names").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(h.variables.value("_vn_registered_name").toString(), "_menu_X");
    // With nothing selected the variable holds one empty name instead of an empty list, so a loop
    // over it still runs once.
    EXPECT_EQ(hosts.prologue(QStringList{}, "_menu_X").variables.value("_vn_host_names"),
              QStringList{QString()});
    EXPECT_EQ(hosts.name(), "hosts");
    EXPECT_EQ(hosts.contextUIString(), "uiHosts");
    // An instance without a colon fails before anything is evaluated.
    plugin::pack::MenuPluginInstanceContext instances;
    EXPECT_THROW(instances.generatePythonForContext(QVariantList{"9"}, "_menu_X"),
                 exception::VornUIError);
}

TEST_F(MenuPluginTest, AWorkerNameWithQuotesIsDataNeverCode) {
    auto p = load("h.py", {"name = 'Ping'", "type = 'menu'", "context = 'host'"});
    // runAction() finds a plug-in by type, context and name in the manager's table, so the key has
    // to be the name used in the call below.
    m->plugins("menu", "host").insert("Ping", p);
    // Set between [' and '] in Python source, this text would read ['x'] +
    // [__import__('os').getpid()] + [''], a list of three with a computed number in the middle.
    const QString evil = "x'] + [__import__('os').getpid()] + ['";
    window_->selectWorker(evil, "idle");
    m->runAction("menu", "host", "Ping");
    const QVariantList r = runs();
    ASSERT_EQ(r.size(), 1);
    // One entry, equal to the whole text, shows that the name reached the plug-in as a value. Had
    // it become part of the source, three entries would have come back.
    EXPECT_EQ(r[0].toList().value(2).toList(), QVariantList{evil});
}

TEST_F(MenuPluginTest, RunsWithTheSelectionAndRefreshesWhenAsked) {
    // "result" is what the plug-in's run returns. The refresh is asked for by the presence of the
    // key, so False must have the same effect as True.
    auto frames = load("f.py", {"name = 'F'", "type = 'menu'", "context = 'frame'",
                                "result = {'refresh.jobs': False}"});
    m->plugins("menu", "frame").insert("F", frames);
    window_->frameIds = QStringList{"5:1", "5:3"};
    m->runAction("menu", "frame", "F");
    EXPECT_EQ(window_->frameRefreshes, 1);  // the key's value does not matter
    auto jobs = load("j.py", {"name = 'J'", "type = 'menu'", "context = 'job'",
                              "result = {'refresh.jobs': True}"});
    m->plugins("menu", "job").insert("J", jobs);
    window_->selectJob(12, "done", "ann");
    window_->selectJob(7, "done", "ann");
    m->runAction("menu", "job", "J");
    const QVariantList r = runs();
    ASSERT_EQ(r.size(), 2);
    // "5:1" and "5:3" are the first and third entries of job 5's agenda, indexes 0 and 2, which
    // the fake farm names frame1 and frame3.
    EXPECT_EQ(r[0].toList().value(2).toList(), (QVariantList{"frame1", "frame3"}));
    // Job 12 was selected before job 7, and the plug-in gets them in that order. The answer is
    // True because no question was asked.
    EXPECT_EQ(r[1].toList(), (QVariantList{"J", true, QVariantList{12, 7}}));
    // The count is still the 1 from the frame plug-in: a job plug-in returning the same key
    // refreshes neither the frame list nor the instance list.
    EXPECT_EQ(window_->frameRefreshes, 1);
    EXPECT_EQ(window_->instanceRefreshes, 0);
}

/// Answers the next question box with a button (and ticks its check box).
void answerNextQuestion(QMessageBox::StandardButton button, bool tick, QString* seen = nullptr) {
    // A modal box runs its own event loop inside runAction(), which does not return until the box
    // is answered. The timer therefore has to be set before the call and fires within that loop.
    // The lambda copies the pointer "seen", so the string must outlive the box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (seen) {
            *seen = box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
            // The buttons are appended after title, text and informative text, each as a
            // hexadecimal number. The caller splits at "|" and skips the first three parts to get
            // at them.
            for (QAbstractButton* b : box->buttons()) {
                *seen += "|" + QString::number(box->standardButton(b), 16);
            }
        }
        // Ticked before the click, because the click closes the box and ends the question. Only a
        // box that has a check box may be ticked: checkBox() returns null otherwise.
        if (tick) {
            box->checkBox()->setChecked(true);
        }
        box->button(button)->click();
    });
}

TEST_F(MenuPluginTest, TheQuestionDecidesTheResponseAndRunIsCalledForEveryAnswer) {
    // The text is computed from the jobs passed in: one selected job gives "Kill 1 jobs?". This
    // shows that the selection is already resolved when the question is built.
    const QString ask =
        "    def askUser(self, jobs):\n"
        "        return {'title': 'Kill', 'text': 'Kill %d jobs?' % len(jobs),\n"
        "                'info_text': 'sure', 'buttons': ['YES', 'no', 'Cancel', 'bogus']}\n";
    auto p = load("ask.py", {"name = 'Ask'", "type = 'menu'", "context = 'job'"}, ask);
    m->plugins("menu", "job").insert("Ask", p);
    // An answer stored by an earlier run of the tests would suppress the question, and the armed
    // timer would then find no box to click.
    config::InternalConfigManager::settings()->remove(p->questionKey());
    window_->selectJob(3, "running", "ann");

    QString seen;
    answerNextQuestion(QMessageBox::No, false, &seen);
    m->runAction("menu", "job", "Ask");
    EXPECT_TRUE(seen.startsWith("Kill|Kill 1 jobs?|sure|")) << seen.toStdString();
    // Yes, No and Cancel whatever their letter case; the unknown name is dropped.
    QStringList buttons = seen.split('|').mid(3);
    // QMessageBox arranges its buttons by the platform's habits, so both lists are sorted and only
    // the set of buttons is compared.
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes, 16),
                         QString::number(QMessageBox::No, 16),
                         QString::number(QMessageBox::Cancel, 16)};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    answerNextQuestion(QMessageBox::Yes, false);
    m->runAction("menu", "job", "Ask");
    // Cancel runs the plug-in too, with True: only No says False.
    answerNextQuestion(QMessageBox::Cancel, false);
    m->runAction("menu", "job", "Ask");
    QVariantList r = runs();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].toList().value(1), false);
    EXPECT_EQ(r[1].toList().value(1), true);
    EXPECT_EQ(r[2].toList().value(1), true);

    // "Don't show this message again", then No: this run says False, later
    // runs ask nothing and say True.
    answerNextQuestion(QMessageBox::No, true);
    m->runAction("menu", "job", "Ask");
    // False under this key means "do not show the question". It records only that, not the No that
    // was given with it, which is why the next run says True.
    EXPECT_EQ(config::InternalConfigManager::settings()->value(p->questionKey()).toBool(), false);
    // No answer is armed for this call. Should a question appear after all, nobody would click it
    // and the test would hang here.
    m->runAction("menu", "job", "Ask");
    r = runs();
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[3].toList().value(1), false);
    EXPECT_EQ(r[4].toList().value(1), true);
    config::InternalConfigManager::settings()->remove(p->questionKey());
}

TEST_F(MenuPluginTest, AQuestionWithoutTextRunsAtOnce) {
    // The dictionary has a title but no text. The text decides whether a box is shown, so the run
    // must go ahead without anyone there to answer.
    auto p = load("ask.py", {"name = 'Quiet'", "type = 'menu'", "context = 'job'"},
                  "    def askUser(self, jobs):\n        return {'title': 'x'}\n");
    m->plugins("menu", "job").insert("Quiet", p);
    m->runAction("menu", "job", "Quiet");
    ASSERT_EQ(runs().size(), 1);
    EXPECT_EQ(runs()[0].toList().value(1), true);
}

TEST_F(MenuPluginTest, AQuestionThatRaisesRunsNothingAndIsShownAsAFailedRun) {
    // A question built from the selection's data can raise on odd data; its
    // destructive run must not go ahead unconfirmed, on the GUI thread or
    // on the pool.
    const QString ask =
        "    def askUser(self, jobs):\n"
        "        raise KeyError('no such field')\n";
    // The same failure is tried with the run on the GUI thread and with run_in_background set; the
    // user must be told the same in both.
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "on the GUI thread");
        // The list and any open boxes are emptied on each pass, so that the second pass cannot be
        // judged by what the first left behind.
        plugintest::runPython("vornui_test_runs = []\n");
        takePluginBoxes();
        QStringList attributes{"name = 'Remove all'", "type = 'menu'", "context = 'job'"};
        if (background) {
            attributes << "run_in_background = True";
        }
        auto p = load("raising_question.py", attributes, ask);
        ASSERT_TRUE(p->valid());
        m->plugins("menu", "job").insert("Remove all", p);
        config::InternalConfigManager::settings()->remove(p->questionKey());
        window_->selectJob(4, "running", "ann");
        m->runAction("menu", "job", "Remove all");
        // A background run may still be going when runAction() returns. The event loop is turned
        // while waiting, so that its result can reach the GUI thread and the box can be shown. On
        // the GUI thread the condition already holds.
        ASSERT_TRUE(vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000));
        EXPECT_TRUE(runs().isEmpty()) << "run was called without an answer";
        // The quotes belong to the expected text: Python prints a KeyError as the representation
        // of its key.
        EXPECT_EQ(takePluginBoxes(),
                  QStringList{"The plug-in \"Remove all\" failed.|KeyError: 'no such field'"});
        m->plugins("menu", "job").remove("Remove all");
    }
}

// A question or a run's answer that is no dictionary is told as a failed
// run, with what came back; a question of that kind runs nothing.
TEST_F(MenuPluginTest, AnAnswerThatIsNoDictionaryIsToldWithWhatCameBack) {
    struct Case {
        QString askReturns;  // empty: no askUser
        QString runReturns;
        // Calls of run expected: 0 when the question's answer is already wrong, 1 when only run's
        // own return value is, since that is known only after the run has happened.
        int runs;
        QString told;  // empty: nothing told
    };
    const QString noDict = " returned %1 where a dictionary is expected: %2";
    // The first two fields are Python expressions pasted into the plug-in's source. The type
    // decides, not the truth value: 0 is reported although it is false, and only None passes
    // without being a dictionary. Values are told in their Python form, so text keeps its quotes,
    // and a list of 10000 numbers is cut after six items to keep the message short.
    const std::vector<Case> cases = {
        {"['Remove?']", "None", 0, "askUser()" + noDict.arg("list", "['Remove?']")},
        {"'Remove <b>all</b>?'", "None", 0,
         "askUser()" + noDict.arg("str", "'Remove <b>all</b>?'")},
        {"0", "None", 0, "askUser()" + noDict.arg("int", "0")},
        {"", "[1, 2]", 1, "run()" + noDict.arg("list", "[1, 2]")},
        {"", "'done'", 1, "run()" + noDict.arg("str", "'done'")},
        {"", "3", 1, "run()" + noDict.arg("int", "3")},
        {"", "list(range(10000))", 1, "run()" + noDict.arg("list", "[0, 1, 2, 3, 4, 5, ...]")},
        // None, dictionaries and their subclasses are answers as before.
        {"None", "{'refresh.jobs': True}", 1, ""},
        {"{'title': 'x'}", "None", 1, ""},
        {"__import__('collections').OrderedDict(title='x')",
         "__import__('collections').defaultdict(list)", 1, ""},
    };
    for (const bool background : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((background ? "in the background: " : "on the GUI thread: ") +
                         (c.askReturns + " / " + c.runReturns).toStdString());
            plugintest::runPython("vornui_test_runs = []\n");
            takePluginBoxes();
            plugintest::logOf("PLUGIN").clear();
            QStringList attributes{"name = 'Odd'", "type = 'menu'", "context = 'job'",
                                   "result = " + c.runReturns};
            if (background) {
                attributes << "run_in_background = True";
            }
            const QString ask =
                c.askReturns.isEmpty()
                    ? QString()
                    : "    def askUser(self, jobs):\n        return " + c.askReturns + "\n";
            auto p = load("odd.py", attributes, ask);
            ASSERT_TRUE(p->valid());
            m->plugins("menu", "job").insert("Odd", p);
            config::InternalConfigManager::settings()->remove(p->questionKey());
            window_->selectJob(4, "running", "ann");
            m->runAction("menu", "job", "Odd");
            ASSERT_TRUE(
                vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000));
            EXPECT_EQ(runs().size(), c.runs);
            if (c.told.isEmpty()) {
                EXPECT_EQ(takePluginBoxes(), QStringList());
            } else {
                // Exactly one box is expected, and the log must carry the same TypeError line, so
                // the reason is still found after the box was closed.
                EXPECT_EQ(takePluginBoxes(),
                          QStringList{"The plug-in \"Odd\" failed.|TypeError: " + c.told});
                const QString log = plugintest::logOf("PLUGIN").messages().join("\n");
                EXPECT_TRUE(log.contains("failed:\n") && log.contains("TypeError: " + c.told))
                    << log.toStdString();
            }
            m->plugins("menu", "job").remove("Odd");
        }
    }
}

TEST_F(MenuPluginTest, PythonErrorsAreLoggedWithTracebacksAndLoadingGoesOn) {
    // Two kinds of failure while loading: this class body raises as it is executed, whereas the
    // next file cannot even be parsed. By name both come before the good file, which has to be
    // loaded all the same.
    writePlugin("t/a_broken.py",
                "class UserUIPlugin(object):\n    name = 'Broken'\n    x = 1 / 0\n");
    writePlugin("t/b_syntax.py", "def (:\n");
    writePlugin("t/c_good.py", menuPluginCode({"name = 'Good'", "type = 'menu'", "context = 'job'"},
                                              "    def run(self, jobs, user_response):\n"
                                              "        raise ValueError('run went wrong')\n"));
    m->addMenuPluginsFromDirectory(folder() + "/t", QString());
    EXPECT_EQ(m->pluginNames("menu", "job"), QStringList{"Good"});
    const QString log = plugintest::logOf("PLUGIN").messages().join("\n");
    EXPECT_TRUE(log.contains("ZeroDivisionError")) << log.toStdString();
    EXPECT_TRUE(log.contains("SyntaxError")) << log.toStdString();
    EXPECT_TRUE(log.contains("Traceback")) << log.toStdString();
    // The load errors are removed first, so that what is found afterwards can only come from the
    // run.
    plugintest::logOf("PLUGIN").clear();
    window_->selectJob(1, "done", "ann");
    m->runAction("menu", "job", "Good");
    const QString runLog = plugintest::logOf("PLUGIN").messages().join("\n");
    EXPECT_TRUE(runLog.contains("Running plugin Good failed")) << runLog.toStdString();
    EXPECT_TRUE(runLog.contains("ValueError: run went wrong")) << runLog.toStdString();
}

TEST_F(MenuPluginTest, ARunThatWritesMuchErrorTextLogsItsEndWithTheTraceback) {
    // The loop writes 3000 lines of 1000 characters each, three million in all, between the
    // opening words and the traceback. Only a limit that drops the oldest text can keep the
    // traceback and lose "first words".
    writePlugin("n/noisy.py", menuPluginCode({"name = 'Noisy'", "type = 'menu'", "context = 'job'"},
                                             "    def run(self, jobs, user_response):\n"
                                             "        import sys\n"
                                             "        sys.stderr.write('first words\\n')\n"
                                             "        for _ in range(3000):\n"
                                             "            sys.stderr.write('e' * 999 + '\\n')\n"
                                             "        raise ValueError('after the noise')\n"));
    m->addMenuPluginsFromDirectory(folder() + "/n", QString());
    plugintest::logOf("PLUGIN").clear();
    window_->selectJob(1, "done", "ann");
    m->runAction("menu", "job", "Noisy");
    const QStringList records = plugintest::logOf("PLUGIN").messages().filter("Noisy failed");
    // The whole failure has to arrive as a single record, not as one for each write.
    ASSERT_EQ(records.size(), 1)
        << plugintest::logOf("PLUGIN").messages().join("\n").left(500).toStdString();
    const QString record = records.first();
    // The record is bounded by the output limit and not by what the plug-in wrote; the extra 1000
    // characters leave room for the text added around the output.
    EXPECT_LE(record.size(), 2 * util::kOutputBoxChars + 1000);
    EXPECT_TRUE(record.contains(util::droppedOutputNote())) << record.left(300).toStdString();
    EXPECT_FALSE(record.contains("first words"));
    EXPECT_TRUE(record.contains("Traceback")) << record.right(300).toStdString();
    EXPECT_TRUE(record.trimmed().endsWith("ValueError: after the noise"))
        << record.right(300).toStdString();
}

TEST_F(MenuPluginTest, APrologueErrorIsShownAndThePluginRunsWithWhatWasRead) {
    takePluginBoxes();
    auto p = load("j.py", {"name = 'Refused'", "type = 'menu'", "context = 'job'"});
    m->plugins("menu", "job").insert("Refused", p);
    // The farm refuses to tell the selected jobs.
    plugintest::runPython(
        "def _refusing_jobinfo(id=None, **kw):\n"
        "    raise RuntimeError('the farm refused jobs %s' % id)\n"
        "vn.jobinfo = _refusing_jobinfo\n");
    window_->selectJob(8, "running", "ann");
    m->runAction("menu", "job", "Refused");

    const QVariantList r = runs();
    ASSERT_EQ(r.size(), 1);
    // The job prologue sets uiJobs to an empty list before it asks the farm. When that request
    // raises, the list is still empty, and run is called with it and with True.
    EXPECT_EQ(r[0].toList(), (QVariantList{"Refused", true, QVariantList{}}));
    EXPECT_EQ(takePluginBoxes(),
              QStringList{"The plug-in \"Refused\" failed.|RuntimeError: the farm "
                          "refused jobs [8]"});
}

TEST_F(MenuPluginTest, AliasCopiesShareTheInstanceAndAreTakenOnce) {
    writePlugin("i/one.py", menuPluginCode({"name = 'One'", "type = 'menu'", "context = 'instance'",
                                            "permission = 'kill'", "statuses = ['running']"}));
    m->addMenuPluginsFromDirectory(folder() + "/i", QString());
    // Everything now listed under "instance" is copied to "runningInstance". The copies are made
    // at this moment, which the second load below relies on.
    m->addPluginContextAlias("menu", "instance", "runningInstance");
    auto copy = std::dynamic_pointer_cast<MenuPlugin>(m->plugin("menu", "runningInstance", "One"));
    ASSERT_TRUE(copy);
    auto source = std::dynamic_pointer_cast<MenuPlugin>(m->plugin("menu", "instance", "One"));
    // Two C++ objects with their own context, but the same registered name, hence one Python
    // instance behind both. Python state changed through one is seen through the other.
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->context(), "runningInstance");
    EXPECT_EQ(copy->registeredName(), source->registeredName());
    EXPECT_EQ(copy->permission(), "kill");
    EXPECT_EQ(copy->statuses(), QStringList{"running"});
    EXPECT_EQ(m->contextAliases("instance"), QStringList{"runningInstance"});
    writePlugin("j/two.py",
                menuPluginCode({"name = 'Two'", "type = 'menu'", "context = 'instance'"}));
    m->addMenuPluginsFromDirectory(folder() + "/j", QString());
    // Two was loaded after the alias was made and is missing from it: the alias does not follow
    // its source. An alias has to be added after the plug-ins it should contain.
    EXPECT_EQ(m->pluginNames("menu", "runningInstance"), QStringList{"One"});
    try {
        // The source context must exist. FAIL() is reached only if no exception comes; the message
        // names the type and the context joined by "::".
        m->addPluginContextAlias("menu", "nowhere", "x");
        FAIL();
    } catch (const exception::VornUIError& e) {
        EXPECT_EQ(e.furtherInformation(), "No valid plugin context 'menu::nowhere'");
    }
}

}  // namespace
