// Reading plug-in files, building their pages, the job text and the Python
// face of the form, without a farm.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "SubmissionTestSupport.h"
#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/PythonLiteral.h"
#include "plugin/integration/SubmissionViewError.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"

namespace {

using plugin::pack::SubmissionPlugin;
using subtest::BoxWatcher;
using subtest::pluginCode;
using subtest::pythonValueIn;

// Writes plug-in files in Python, loads them through the plug-in manager and checks the pages, job
// dictionaries and message boxes that follow. Loading makes a plug-in known, processPlugin()
// builds its pages, and createJob() or the submit button turns field values into the job, so the
// tests keep to that order. Tests that need the form on screen call run(), which leaves the pages
// built too. What the Python side did is read back through the plug-in's own context.
QStringList argumentNames(const PagedArgumentMap& pages, const QString& page) {
    return pages.value(page).keys();
}

class SubmissionPluginTest : public subtest::SubmissionTest {};

// The file registers 'beta' before 'Alpha', yet the plug-in is called Alpha, so "first" here does
// not mean first registered. The attributes come from that same type: prototype p1 and type t1,
// not p2 and t2. A file that registers no type, as none.py, gives no plug-in.
TEST_F(SubmissionPluginTest, AFileBecomesOnePluginNamedAfterItsFirstTypeWithItsAttributes) {
    writePlugin("two.py",
                "command_template = 'run %(argv)s'\n"
                "_a = SubmissionType('beta', prototype='p2', type='t2')\n"
                "_b = SubmissionType('Alpha', prototype='p1', type='t1', has_range=True,\n"
                "                    can_chunk=True, can_pad_frames=True, thread_control='all',\n"
                "                    group='Renders')\n"
                "submission_types['beta'] = _a\n"
                "submission_types['Alpha'] = _b\n");
    writePlugin("none.py", "x = 1\n");
    writePlugin("sub/dict.py", "submission_types['AsDict'] = {'prototype': 'x'}\n");
    auto m = plugin::PluginManager::me();
    m->addSubmissionPluginsFromDirectory(folder(), QString());
    EXPECT_EQ(m->pluginNames("menu", "submission"), (QStringList{"Alpha", "AsDict"}));
    auto p = std::dynamic_pointer_cast<SubmissionPlugin>(m->plugin("menu", "submission", "Alpha"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text(), "Alpha");
    EXPECT_EQ(p->group(), "Renders");
    EXPECT_EQ(p->prototype(), "p1");
    EXPECT_EQ(p->submitType(), "t1");
    EXPECT_TRUE(p->hasRange());
    EXPECT_TRUE(p->canBatch()) << "can_chunk batches";
    EXPECT_EQ(p->commandTemplate(), "run %(argv)s");
    EXPECT_EQ(SubmissionPlugin::submitTypeToSmpleCmdType().value("t1"), "Alpha");
    // No file of this test declares the prototype 'cmdline', so this entry does not come from the
    // plug-ins written above.
    EXPECT_EQ(SubmissionPlugin::prototypeToSmpleCmdType().value("cmdline"),
              "Command-line (single)");
    auto d = std::dynamic_pointer_cast<SubmissionPlugin>(m->plugin("menu", "submission", "AsDict"));
    ASSERT_TRUE(d);
    d->processPlugin();
    EXPECT_TRUE(d->ownPages().isEmpty()) << "a type written as a dictionary has no pages";
    // The folder part of sub/dict.py, relative to the folder that was scanned, is kept with the
    // plug-in.
    EXPECT_EQ(d->folderStructure(), QStringList{"sub"});
}

// One set of type attributes, written as Python keyword arguments, with the argument names that
// must be left on the page. The lists are compared whole, so order counts as well as content.
struct PruneCase {
    const char* attributes;
    QStringList kept;
};

// Range fields depend on has_range, and the size, mode and padding fields come with chunking and
// padding on top of it: can_batch without a range adds nothing. The value of thread_control is
// case-sensitive, since 'all' also brings "Instances use all cores" while 'All' brings the thread
// count alone.
TEST_F(SubmissionPluginTest, TheBasicPageIsPrunedByTheTypesAttributes) {
    const QStringList always = {"Job Name", "Priority", "Farm Concurrency CPUs",
                                "Farm Concurrency Max"};
    const PruneCase cases[] = {
        {"has_range=False, can_batch=True", always},
        {"has_range=True", always + QStringList{"Range", "Range Execution Order"}},
        {"has_range=True, can_chunk=True, can_pad_frames=True",
         always + QStringList{"Range", "Range Execution Order", "Range Execution Size",
                              "Range Execution Mode", "Frame Padding"}},
        {"thread_control='all'",
         always + QStringList{"Threads per instance", "Instances use all cores"}},
        {"thread_control='All'", always + QStringList{"Threads per instance"}},
        {"thread_control='false'", always},
    };
    int n = 0;
    for (const PruneCase& c : cases) {
        const QString name = QStringLiteral("Prune%1").arg(n++);
        // Every case starts from an empty manager, so plug-ins of earlier cases are not in the
        // way. The manager fetched after the reset has to be given the main window again.
        plugin::PluginManager::reset();
        plugin::PluginManager::me()->setMainWindow(window_.get());
        writePlugin(name + ".py", pluginCode(name, QString::fromLatin1(c.attributes), {}));
        auto p = load(name);
        ASSERT_TRUE(p);
        p->processPlugin();
        EXPECT_EQ(argumentNames(p->basicPages(), "Vorn Basics"), c.kept) << c.attributes;
    }
}

// Overrides reach the basic page alone: Priority becomes 77, the unknown name 'Nope' is passed
// over without an error, and B on the plug-in's own page keeps its default 'b'. Own pages follow
// the order in which they are first mentioned, so Second stays before First. N has no 'type' entry
// and still comes out as an int from its whole-number attributes.
TEST_F(SubmissionPluginTest, OverridesSetBasicValuesAndOwnPagesFollowTheirOrder) {
    writePlugin("o.py", pluginCode("Own", "prototype='cmdline'",
                                   {"Second|B|{'default': 'b'}", "First|A|{'default': 'a'}",
                                    "First|N|{'min': 1, 'default': 3}"},
                                   "overrides = {'Vorn Basics': {'Priority': 77, 'Nope': 1},\n"
                                   "             'Second': {'B': 'ignored'}}\n"));
    auto p = load("Own");
    ASSERT_TRUE(p);
    p->processPlugin();
    EXPECT_EQ(p->ownPages().keys(), (QStringList{"Second", "First"}));
    EXPECT_EQ(p->combinedPages().keys().first(), "Vorn Basics");
    EXPECT_EQ(p->basicPages().value("Vorn Basics").value("Priority")->stringValue(), "77");
    EXPECT_EQ(p->ownPages().value("Second").value("B")->stringValue(), "b");
    EXPECT_EQ(p->ownPages().value("First").value("N")->type(), "int");
}

TEST_F(SubmissionPluginTest, ValuesEnterTheJobAsLiteralsNeverAsCode) {
    writePlugin(
        "lit.py",
        pluginCode("Lit", "prototype='cmdline', type='lit'",
                   {"P|Text|{'destination': 'package.text'}",
                    "P|Flag|{'type': 'bool', 'destination': 'package.flag'}",
                    "P|Mapped|{'type': 'bool', 'default': True, 'bool_map_true': 'on',"
                    " 'destination': 'package.mapped'}",
                    "P|Count|{'type': 'int', 'min': 0, 'default': 0, 'destination': 'retrywork'}",
                    "P|Ratio|{'type': 'float', 'default': 0, 'destination': 'package.ratio'}",
                    "P|Five|{'type': 'int', 'default': 5, 'destination': 'package.five'}",
                    "P|Choice|{'items': ['', 'x'], 'destination': 'package.choice'}",
                    "P|F1|{'destination': 'flagsstring', 'default': 'a'}",
                    "P|F2|{'destination': 'flagsstring', 'default': 'b'}",
                    "P|Cam|{'destination': 'render.camera', 'default': 'c1'}",
                    "P|Deep|{'destination': 'a.b.c', 'default': 'd'}",
                    "P|Nowhere|{'destination': 'None', 'default': 'n'}"}));
    auto p = load("Lit");
    ASSERT_TRUE(p);
    p->processPlugin();
    // Pasted unescaped between single quotes, this text would close the string and the subscript,
    // and its second line would end the test process through os._exit(3). It also holds a newline,
    // a double quote and a final backslash, so reading it back unchanged covers those escapes too.
    const QString hostile = "x'] = 1\nimport os; os._exit(3) #\"\\";
    p->combinedPages().value("P").value("Text")->setStringValue(hostile, true);
    ASSERT_TRUE(p->createJob(QString()));
    auto ctx = p->pythonContext();
    EXPECT_EQ(pythonValueIn(ctx, "job['package']['text']").toString(), hostile);
    EXPECT_EQ(pythonValueIn(ctx, "job['package']['flag']").userType(), QMetaType::Bool);
    // With bool_map_true the job receives the mapped text in place of True, while the unmapped
    // Flag above stays a real Python bool.
    EXPECT_EQ(pythonValueIn(ctx, "job['package']['mapped']").toString(), "on");
    // A whole number at 0 is the job's 0, not the defaults block's 3; a
    // real number at 0 is an empty field, which leaves the key out.
    EXPECT_EQ(pythonValueIn(ctx, "repr(job['retrywork'])").toString(), "0");
    EXPECT_EQ(pythonValueIn(ctx, "'ratio' in job['package']").toBool(), false);
    EXPECT_EQ(pythonValueIn(ctx, "repr(job['package']['five'])").toString(), "5");
    // So is a choice left on its empty entry.
    EXPECT_EQ(pythonValueIn(ctx, "'choice' in job['package']").toBool(), false);
    // Fields that share this destination are joined by a comma in page order, so F1 'a' and F2 'b'
    // give 'a,b' and the second does not replace the first.
    EXPECT_EQ(pythonValueIn(ctx, "job['flagsstring']").toString(), "a,b");
    EXPECT_EQ(pythonValueIn(ctx, "job['render']['camera']").toString(), "c1");
    // Each dot in a destination goes one dictionary deeper, and the levels in between are created
    // when absent: 'a.b.c' makes job['a'], then ['b'], then the key 'c'.
    EXPECT_EQ(pythonValueIn(ctx, "job['a']['b']['c']").toString(), "d");
    EXPECT_EQ(pythonValueIn(ctx, "job['package']['submitType']").toString(), "lit");
    // A field whose destination is the text 'None' leaves no trace of its name anywhere in the
    // printed job.
    EXPECT_EQ(pythonValueIn(ctx, "'Nowhere' in str(job)").toBool(), false);
    EXPECT_EQ(pythonValueIn(ctx, "job['cpus']").toString(), "1") << "the defaults block";
}

TEST_F(SubmissionPluginTest, TheCommandLineIsDataWhateverItHolds) {
    writePlugin("cl.py", pluginCode("Cl", "prototype='cmdline'", {}, "command_template = 'x'\n"));
    auto p = load("Cl");
    ASSERT_TRUE(p);
    p->processPlugin();
    // The command line is read as the body of a Python string, so a backslash before a double
    // quote is resolved and the quote remains. The single quote further on must not end that
    // string, or the os._exit(4) call would run as code.
    ASSERT_TRUE(p->createJob(QStringLiteral("say \\\"hi\\\" ') + __import__('os')._exit(4) + ('")));
    EXPECT_EQ(pythonValueIn(p->pythonContext(), "job['package']['cmdline']").toString(),
              "say \"hi\" ') + __import__('os')._exit(4) + ('");
    BoxWatcher boxes;
    // A lone final backslash would escape the closing quote. createJob() then returns false and
    // tells the user in a box instead of handing on a half-built job.
    EXPECT_FALSE(p->createJob(QStringLiteral("ends in a backslash \\")))
        << "a text Python cannot read is no job";
    EXPECT_EQ(boxes.titles, QStringList{"Job submission failed"});
}

// The post_preferences hook runs inside processPlugin(), after the fields exist, which is why its
// effects can be checked right after that call. It takes no arguments and finds view as a global
// name. A field that does not exist comes back as None, not as an exception, and the number 12 is
// stored as the text "12".
TEST_F(SubmissionPluginTest, PythonCodeOfThePluginReachesTheFormThroughView) {
    writePlugin("view.py", pluginCode("Viewed", "prototype='cmdline'",
                                      {"P|Name|{'default': 'start'}", "P|Other|{}"},
                                      "def _post():\n"
                                      "    global seen, missing\n"
                                      "    seen = view.field('P', 'Name').value()\n"
                                      "    missing = view.field('P', 'Nope')\n"
                                      "    view.setField('P', 'Other', 'set by python')\n"
                                      "    view.field('Vorn Basics', 'Priority').setValue(12)\n"
                                      "    view.setCommandLineTemplate('echo %(Name)s')\n"
                                      "_t.callbacks['post_preferences'] = _post\n"));
    auto p = load("Viewed");
    ASSERT_TRUE(p);
    p->processPlugin();
    auto ctx = p->pythonContext();
    EXPECT_EQ(pythonValueIn(ctx, "seen").toString(), "start");
    EXPECT_TRUE(pythonValueIn(ctx, "missing is None").toBool());
    EXPECT_EQ(p->combinedPages().value("P").value("Other")->stringValue(), "set by python");
    EXPECT_EQ(p->basicPages().value("Vorn Basics").value("Priority")->stringValue(), "12");
    EXPECT_EQ(p->commandTemplate(), "echo %(Name)s");
    EXPECT_EQ(pythonValueIn(ctx, "view.getJob()['name']").toString(), "THIS IS THE JOB NAME2");
}

// The same setField() call is allowed in one hook and refused in the other. pre_dialog runs while
// run() opens the form, so its value appears in the field. post_dialog runs after the submit
// button, when the field values no longer decide the job, so the call raises an error that stops
// the submission and leaves the field as it was.
TEST_F(SubmissionPluginTest, HookErrorsAreShownInTheFormAndNeverRaisedAgain) {
    writePlugin("hooks.py", pluginCode("Hooks", "prototype='cmdline'", {"P|Name|{'default': 'n'}"},
                                       "calls = []\n"
                                       "def _pre_dialog(view, job):\n"
                                       "    calls.append('pre_dialog')\n"
                                       "    view.setField('P', 'Name', 'from pre_dialog')\n"
                                       "def _post_dialog(view, job):\n"
                                       "    calls.append('post_dialog')\n"
                                       "    view.setField('P', 'Name', 'too late')\n"
                                       "_t.callbacks['pre_dialog'] = _pre_dialog\n"
                                       "_t.callbacks['post_dialog'] = _post_dialog\n"));
    auto p = load("Hooks");
    ASSERT_TRUE(p);
    p->run(QVariant());
    auto name = p->combinedPages().value("P").value("Name");
    EXPECT_EQ(name->stringValue(), "from pre_dialog");
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(boxes.titles, QStringList{"Submission Plugin Error"});
    EXPECT_EQ(boxes.texts.first(),
              "Submission failed, error in plugin:\n\nSetting a parameter on or after "
              "on_post_dialog() is invalid, set the value in the job instead.");
    // Over the form's own parent, the main window, as the pre-show box.
    EXPECT_EQ(boxes.parents, QList<QWidget*>{window_.get()});
    EXPECT_EQ(p->view()->parentWidget(), window_.get());
    EXPECT_EQ(name->stringValue(), "from pre_dialog");
    EXPECT_TRUE(p->view()->isVisible()) << "the form stays open";
    EXPECT_FALSE(p->submittedOnce());
    // The error is kept in shared state until it has been shown. It has to be cleared then, or the
    // next hook would be blamed for it.
    EXPECT_TRUE(plugin::integration::SubmissionViewError::lastError().isEmpty());
    // A later hook that goes well meets no stale error.
    p->view()->hide();
    boxes.titles.clear();
    p->view()->show();
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
}

// A plain Python error makes a hook yield no value: a failed
// pre_show_validate warns, pre_dialog and post_dialog carry on.
TEST_F(SubmissionPluginTest, APlainPythonErrorInAHookFollowsThatHooksRule) {
    // An empty boxTitle means that no box may appear, because joining an empty list of titles
    // gives an empty string.
    struct Case {
        const char* hook;
        const char* boxTitle;  // when the form opens
    };
    const Case cases[] = {{"pre_show_validate", "Pre show validation failed"},
                          {"pre_dialog", ""},
                          {"post_dialog", ""}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        const QString name = QStringLiteral("Bad%1").arg(++n);
        writePlugin(name.toLower() + ".py",
                    pluginCode(name, "prototype='cmdline'", {"P|Name|{'default': 'x'}"},
                               QStringLiteral("calls = []\n"
                                              "def _hook(view, job):\n"
                                              "    calls.append('%1')\n"
                                              "    raise ValueError('broken hook')\n"
                                              "_t.callbacks['%1'] = _hook\n")
                                   .arg(c.hook)));
        auto p = load(name);
        ASSERT_TRUE(p);
        BoxWatcher boxes;
        p->run(QVariant());
        EXPECT_TRUE(p->view()->isVisible());
        EXPECT_EQ(boxes.titles.join('|'), QString(c.boxTitle)) << boxes.all().toStdString();
        EXPECT_FALSE(boxes.all().contains("Submission failed")) << boxes.all().toStdString();
        if (QString(c.hook) == "post_dialog") {
            // Submitting goes on past it.
            boxes.titles.clear();
            boxes.texts.clear();
            p->view()->form()->submitButton->click();
            // Only the plug-in error box is ruled out here. Other boxes that submitting may bring
            // up do not fail the test.
            EXPECT_FALSE(boxes.all().contains("Submission Plugin Error"))
                << boxes.all().toStdString();
            // The hook adds its name before it raises, so exactly one entry shows that it was
            // called, and called once, although it yielded no value.
            EXPECT_EQ(pythonValueIn(p->pythonContext(), "calls").toStringList(),
                      QStringList{"post_dialog"});
        }
        p->view()->hide();
    }
}

// pre_submit has to hand the job back, because its return value is what gets submitted. None ends
// the attempt with one box and closes the form, unlike an error set off by setField() in
// post_dialog, which keeps the form open.
TEST_F(SubmissionPluginTest, APreSubmitThatReturnsNothingClosesTheFormAndSubmitsNothing) {
    writePlugin("ps.py", pluginCode("Ps", "prototype='cmdline'", {"P|Name|{}"},
                                    "def _pre_submit(view, job):\n"
                                    "    return None\n"
                                    "_t.callbacks['pre_submit'] = _pre_submit\n"));
    auto p = load("Ps");
    ASSERT_TRUE(p);
    p->run(QVariant());
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    EXPECT_FALSE(p->view()->isVisible());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(),
              "Submission failed, error in plugin:\n\nPlugin error: "
              "on_pre_submit function must return a valid job dict");
    EXPECT_FALSE(p->submittedOnce());
}

TEST_F(SubmissionPluginTest, OnlyAdministratorsStoreDefaultsForAllUsersOrMandateThem) {
    writePlugin("d.py", pluginCode("Defaults", "prototype='cmdline'", {"P|Name|{'default': 'a'}"}));
    auto p = load("Defaults");
    ASSERT_TRUE(p);
    p->processPlugin();
    auto name = p->combinedPages().value("P").value("Name");
    // The rest of the test rests on this: no check that grants shared defaults may be installed.
    // The test that installs one removes it again, so the two can run in either order.
    ASSERT_FALSE(plugin::Argument::maySaveSharedDefaults());
    name->setStringValue("mine", true);
    // The field is made read-only before saving, so the test can see that a refusal undoes it.
    name->setReadOnly(true);
    name->saveDefault("Studio Defaults", true);
    EXPECT_FALSE(name->readOnly()) << "a refused mandate leaves the field editable";
    // The refusal is told in the window, not only in the log.
    const auto refusal = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->objectName() == "refusalMessage" && box->isVisible()) {
                return box;
            }
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    QMessageBox* told = refusal();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->text().contains("Only farm administrators may store defaults for all users"))
        << told->text().toStdString();
    EXPECT_TRUE(told->text().contains("'Name' at 'Studio Defaults'")) << told->text().toStdString();
    told->close();
    // Deferred deletions normally wait for the event loop, which this test does not return to
    // here, so they are carried out by hand. The pointer told must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    name->saveDefault("User Defaults", false);
    EXPECT_EQ(refusal(), nullptr) << "the user's own default needs nobody's leave";
    // The field is changed before loading, so "mine" can come only from the stored default and not
    // from a value left in the field.
    name->setStringValue("other", true);
    name->loadDefault();
    EXPECT_EQ(name->stringValue(), "mine") << "the user's own default is stored";
}

}  // namespace

namespace {

// The two lists run in parallel: body number i is read as if it stood between quotes number i.
// "it's " and the text with a real newline are valid because their quotes are triple. Doubled
// backslashes and \t are resolved as Python resolves them.
TEST_F(SubmissionPluginTest, LiteralBodiesReadAsPythonReadsThem) {
    PythonQtObjectPtr ctx = subtest::mainContext();
    QStringList out;
    ASSERT_TRUE(plugin::decodeStringLiteralBodies(
        ctx, {"plain text", "C:\\\\temp", "tab\\there", "it's ", "two\nlines "},
        {"'", "'", "'", "'''", "'''"}, out));
    EXPECT_EQ(out, (QStringList{"plain text", "C:\\temp", "tab\there", "it's ", "two\nlines "}));
    out = QStringList{"kept"};
    // One bad body fails the whole call, even after a good one. The single quote in the second
    // body would end its string early, as the triple quotes do in the next call.
    EXPECT_FALSE(plugin::decodeStringLiteralBodies(ctx, {"fine", "an ' quote"}, {"'", "'"}, out));
    EXPECT_FALSE(plugin::decodeStringLiteralBodies(ctx, {"a'''b "}, {"'''"}, out));
    EXPECT_FALSE(plugin::decodeStringLiteralBodies(ctx, {"ends in \\"}, {"'"}, out));
    EXPECT_EQ(out, QStringList{"kept"}) << "a failure leaves the result alone";
    // The opposite direction, from text to source: the quote, the backslash and the newline are
    // all escaped, so the literal fits on one line.
    EXPECT_EQ(plugin::pythonStringLiteral("a'b\\c\nd"), "'a\\'b\\\\c\\nd'");
}

}  // namespace

namespace {

// Returning False counts as a failed validation, but it only warns. The form still opens, and
// pre_dialog is skipped, so the list of calls holds the validation alone. The job passed to it is
// an empty dictionary.
TEST_F(SubmissionPluginTest, AFailedPreShowValidationWarnsAndTheFormOpensWithoutPreDialog) {
    writePlugin("psv.py", pluginCode("Psv", "prototype='cmdline'", {"P|Name|{}"},
                                     "calls = []\n"
                                     "def _psv(view, job):\n"
                                     "    calls.append(('psv', job))\n"
                                     "    return False\n"
                                     "def _pre_dialog(view, job):\n"
                                     "    calls.append('pre_dialog')\n"
                                     "_t.callbacks['pre_show_validate'] = _psv\n"
                                     "_t.callbacks['pre_dialog'] = _pre_dialog\n"));
    auto p = load("Psv");
    ASSERT_TRUE(p);
    BoxWatcher boxes;
    p->run(QVariant());
    EXPECT_TRUE(p->view()->isVisible());
    EXPECT_EQ(boxes.titles, QStringList{"Pre show validation failed"});
    EXPECT_EQ(boxes.texts, QStringList{"The pre_show_validate() defined in plugin 'Psv' failed."});
    EXPECT_EQ(pythonValueIn(p->pythonContext(), "repr(calls)").toString(), "[('psv', {})]");
}

TEST_F(SubmissionPluginTest, AnAdministratorMandatesADefaultForAllUsers) {
    writePlugin("adm.py", pluginCode("Adm", "prototype='cmdline'", {"P|Name|{'default': 'a'}"}));
    auto p = load("Adm");
    ASSERT_TRUE(p);
    // run() is used instead of processPlugin() because the test also looks at the field's widget
    // in the form.
    p->run(QVariant());
    auto name = p->combinedPages().value("P").value("Name");
    // The check is static and so shared by all arguments and later tests. Setting it back to an
    // empty function below takes the right away again, while the mandate already stored stays in
    // force.
    plugin::Argument::setSharedDefaultsCheck([] { return true; });
    name->setStringValue("studio", true);
    ui::util::saveArgumentMapDefaults("Studio Defaults", p->combinedPages().value("P"), true);
    plugin::Argument::setSharedDefaultsCheck({});
    EXPECT_TRUE(name->readOnly());
    EXPECT_FALSE(name->widget()->isEnabled()) << "a mandated field is read-only in the form";
    name->setStringValue("other", true);
    // After the mandate, reset() leads to "studio", neither to the 'a' of the plug-in file nor to
    // the "other" set just before.
    name->reset();
    EXPECT_EQ(name->stringValue(), "studio");
}

}  // namespace
