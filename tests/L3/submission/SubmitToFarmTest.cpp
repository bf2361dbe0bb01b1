// Forms of the shipped and of test plug-ins submit jobs that the simulated
// farm creates with the form's fields; refusals are errors in the form.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "BuildPaths.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "ScreenshotFolder.h"
#include "SubmissionTestSupport.h"
#include "bridge/Argument.h"
#include "farmsim/handlers/FarmBook.h"
#include "python/PythonQtGil.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"

namespace {

using subtest::BoxWatcher;
using subtest::pythonValue;

// Looks the argument up by page and then by name. An unknown page gives an empty map and so a null
// pointer, the same result as an unknown name. EXPECT_TRUE only records the failure and the null
// is still returned, so a caller that dereferences the result directly relies on the names being
// right.
std::shared_ptr<plugin::Argument> arg(plugin::pack::SubmissionPlugin& p, const QString& page,
                                      const QString& name) {
    auto a = p.combinedPages().value(page).value(name);
    EXPECT_TRUE(a) << page.toStdString() << "/" << name.toStdString();
    return a;
}

/// What a user's edit does: the widget shows the text, the argument hears of it.
void edit(plugin::pack::SubmissionPlugin& p, const QString& page, const QString& name,
          const QString& text) {
    auto a = arg(p, page, name);
    // A fatal assertion in a helper returns from the helper alone. With a wrong page or name the
    // test is marked failed, but it goes on after edit() with the field unchanged, so the first
    // message in the log is the one to read.
    ASSERT_TRUE(a);
    // The text has to be set first: updateValue() takes no text of its own and works from what the
    // argument holds by then.
    a->setStringValue(text, true);
    a->updateValue();
}

// Adds no members; it only gives these tests their own suite name. The simulated farm (farm_), the
// temporary folder (dir_) and the loading helpers are inherited.
class SubmitToFarmTest : public subtest::SubmissionFarmTest {};

// Follows one job all the way: fields are edited, the command line is rebuilt, Submit is clicked,
// and the job is then read back from the farm by the id the plug-in kept. The checks are made on
// the farm's copy, so a field lost between form and farm shows up here.
TEST_F(SubmitToFarmTest, TheShippedCommandLineFormSubmitsAJobWithItsFields) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    ASSERT_NE(p->view(), nullptr);
    EXPECT_TRUE(p->view()->isVisible());
    edit(*p, "Vorn Basics", "Job Name", "echo job");
    edit(*p, "Vorn Basics", "Priority", "42");
    edit(*p, "Job Control", "Retries", "0");
    edit(*p, "Command", "Command", "echo 'hello world'");
    p->view()->updateCommandLine();
    EXPECT_EQ(p->view()->form()->commandLineText->toPlainText(), "echo 'hello world'");
    // The watcher has to exist before the click, because the message boxes come up while click()
    // is still running.
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    // Fatal on purpose: the lines below call first() on this list, which must not be done when it
    // is empty. The watcher's text in the message tells why no job went in.
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_EQ(boxes.titles, QStringList{"Job(s) submitted"});
    EXPECT_EQ(boxes.texts, QStringList{"Submitted job: " + p->submittedIds().first()});
    // A successful submission closes the form; a refused one leaves it open.
    EXPECT_FALSE(p->view()->isVisible());

    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    EXPECT_EQ(job.value("name").toString(), "echo job");
    EXPECT_EQ(job.value("priority").toInt(), 42);
    // Retries at 0, as the form shows them, not the defaults block's 3.
    EXPECT_EQ(job.value("retrywork").toInt(), 0);
    // Retry Delay was not edited, so 5 comes from the plug-in. Together with the edited Retries it
    // shows that changing one field leaves its neighbour's value alone.
    EXPECT_EQ(job.value("retrywork_delay").toInt(), 5);
    EXPECT_EQ(job.value("prototype").toString(), "cmdline");
    const QVariantMap package = job.value("package").toMap();
    // The package holds both the filled command line and the template it came from: "%(Command)s"
    // is stored with its placeholder, while cmdline has the typed text in its place.
    EXPECT_EQ(package.value("cmdline").toString(), "echo 'hello world'");
    EXPECT_EQ(package.value("cmd_template").toString(), "%(Command)s");
    EXPECT_EQ(package.value("submitType").toString(), "cmdline");
    EXPECT_FALSE(package.contains("cwd")) << "an empty text gives no key";
}

// Each text goes through two forms, and the command line shown in the form is compared with the
// one the farm holds. Text that was read as Python source on the way would differ: "echo
// \x27hi\x27" would arrive as "echo 'hi'".
TEST_F(SubmitToFarmTest, TheJobRunsTheCommandLineTheFormShows) {
    // The shipped form (its command is also the job's command through the
    // field's destination) and a form whose job takes the command line
    // itself, with a flagged path and a plain field.
    writePlugin("own.py", subtest::pluginCode(
                              "Own", "prototype='cmdline'",
                              {"Main|scene|{'type': 'path', 'arg': '-s', 'destination': 'None'}",
                               "Main|note|{'destination': 'None'}"},
                              "command_template = 'render %(argv)s %(note)s'\n"));
    struct Case {
        const char* what;
        QString text;
    };
    // The C++ literals double their backslashes, so the typed texts hold half as many. Each would
    // be changed or cut short if pasted into Python source: \t and \n in "C:\temp\new" become a
    // tab and a line break, a final backslash swallows the closing quote, and ''' ends a
    // triple-quoted string.
    const Case cases[] = {
        {"a Python escape", QStringLiteral("echo \\x27hi\\x27")},
        {"a Windows path", QStringLiteral("C:\\temp\\new")},
        {"two backslashes", QStringLiteral("a\\\\b")},
        {"quotes of both kinds", QStringLiteral("say \"it's\" '''x'''")},
        {"a trailing backslash", QStringLiteral("end\\")},
        {"a unicode escape", QStringLiteral("\\u00e9 \\N{BULLET}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto p = loadShipped("Command-line (single)");
            ASSERT_TRUE(p);
            p->run(QVariant());
            edit(*p, "Command", "Command", c.text);
            p->view()->updateCommandLine();
            const QString shown = p->view()->form()->commandLineText->toPlainText();
            // This form's template is the Command field alone, so the line shown must equal the
            // typed text character for character.
            EXPECT_EQ(shown, c.text) << "the form shows the command as typed";
            BoxWatcher boxes;
            // The ids are counted from here rather than from zero, so the check holds even if the
            // loaded plug-in still has ids from an earlier case.
            const int before = p->submittedIds().size();
            p->view()->form()->submitButton->click();
            ASSERT_EQ(p->submittedIds().size(), before + 1) << boxes.all().toStdString();
            const QVariantMap job = farmJob(p->submittedIds().last().toInt());
            EXPECT_EQ(job.value("package").toMap().value("cmdline").toString(), shown);
        }
        {
            auto p = load("Own");
            ASSERT_TRUE(p);
            p->run(QVariant());
            // The same text is given to a flagged path and to a plain field, so both ways into the
            // template are tried at once: scene comes in through %(argv)s with its -s, note
            // through its own name.
            edit(*p, "Main", "scene", c.text);
            edit(*p, "Main", "note", c.text);
            p->view()->updateCommandLine();
            const QString shown = p->view()->form()->commandLineText->toPlainText();
            // QString::arg() replaces both %1 markers. For the Windows path the line is "render -s
            // C:\temp\new C:\temp\new", with no quoting or doubling added to either value.
            EXPECT_EQ(shown, QStringLiteral("render -s %1 %1").arg(c.text));
            BoxWatcher boxes;
            const int before = p->submittedIds().size();
            p->view()->form()->submitButton->click();
            ASSERT_EQ(p->submittedIds().size(), before + 1) << boxes.all().toStdString();
            const QVariantMap job = farmJob(p->submittedIds().last().toInt());
            EXPECT_EQ(job.value("package").toMap().value("cmdline").toString(), shown);
        }
    }
}

// The worker runs a job's command line through /bin/sh -c. Each path the
// render's form puts in it (the scene, its camera, the output) reaches the
// renderer as one argument holding exactly the path, whatever it holds.
TEST_F(SubmitToFarmTest, TheWorkersShellGivesTheRendererEveryPathAsItStands) {
    // The renderer: writes each argument it was given, ended by a NUL.
    const QString binDir = QFileInfo(QString::fromStdString(dir_.write(
                                         "bin/maxwell",
                                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; "
                                         "done\n",
                                         0755)))
                               .absolutePath();
    const QString workDir = QString::fromStdString(dir_.mkdirs("work"));
    // Runs a command line as the worker would and returns the arguments the renderer received. A
    // word the shell split, expanded or dropped shows up as a different list.
    const auto runOnWorker = [&](const QString& commandLine) {
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The script's folder comes first in PATH, so the bare program name finds it; /usr/bin and
        // /bin stay so that a command such as touch could really run if the shell were led to it.
        env.insert(QStringLiteral("PATH"), binDir + QStringLiteral(":/usr/bin:/bin"));
        // With HOME set to a known folder, a path holding an unprotected $HOME would be expanded
        // to that folder and no longer match the name expected.
        env.insert(QStringLiteral("HOME"), workDir);
        shell.setProcessEnvironment(env);
        // A "touch made" that escaped its quoting would create its file in this folder, which is
        // why the folder is checked to be empty after each case.
        shell.setWorkingDirectory(workDir);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
        EXPECT_TRUE(shell.waitForFinished(30000));
        QByteArrayList words = shell.readAllStandardOutput().split('\0');
        // Every argument ends with a NUL, so "a\0b\0" splits into "a", "b" and an empty rest,
        // which is dropped. Splitting no output also gives one empty piece, so there is always
        // something to remove.
        words.removeLast();  // after the last NUL
        QStringList args;
        for (const QByteArray& word : words) {
            args.append(QString::fromUtf8(word));
        }
        return args;
    };
    struct Case {
        const char* what;
        QString name;
    };
    const Case cases[] = {
        {"a blank", QStringLiteral("my shot")},
        {"two blanks", QStringLiteral("my  shot")},
        {"a double quote", QStringLiteral("a\"b")},
        {"a single quote", QStringLiteral("it's")},
        {"a dollar", QStringLiteral("$HOME")},
        {"a backtick", QStringLiteral("`touch made`")},
        {"a command substitution", QStringLiteral("$(touch made)")},
        {"a semicolon", QStringLiteral("a;touch made")},
        {"backslashes", QStringLiteral("a\\b\\\\c\\")},
        {"all of them", QStringLiteral("'\" $x `y`; \\'' ''' \"\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.name.toStdString();
        // The name is used three times: for the folder, for the scene file and for the camera
        // written inside it. One case thus puts the awkward characters into two different
        // arguments, and the file really exists for the form to read.
        const QString scene = QString::fromStdString(
            dir_.write("scenes/" + name + "/" + name + ".mxs", "MXS 1\ncamera " + name + " cam\n"));
        const QString output = QStringLiteral("/out/%1.png").arg(c.name);
        auto p = loadShipped("Maxwell Render");
        ASSERT_TRUE(p);
        p->run(QVariant());
        edit(*p, "Render", "Scene", scene);
        // Nobody edits Camera: setting Scene is what fills it, from the camera line in the file.
        // The check is fatal because the expected arguments below are built on this value.
        ASSERT_EQ(arg(*p, "Render", "Camera")->stringValue(), c.name + " cam");
        edit(*p, "Render", "Output", output);
        edit(*p, "Vorn Basics", "Range", "1");
        BoxWatcher boxes;
        const int before = p->submittedIds().size();
        p->view()->form()->submitButton->click();
        ASSERT_EQ(p->submittedIds().size(), before + 1) << boxes.all().toStdString();
        const QVariantMap job = farmJob(p->submittedIds().last().toInt());
        const QString commandLine = job.value("package").toMap().value("cmdline").toString();
        // The farm must get the line the user saw, quoting included; otherwise the form would be
        // showing something that is not run.
        EXPECT_EQ(commandLine, p->view()->form()->commandLineText->toPlainText());
        // For "my shot" the first argument must be "-mxs:" and the whole scene path with its
        // blanks; without quoting the shell would hand over several words. The last argument,
        // -sl:12, comes from a field that is not edited here.
        EXPECT_EQ(runOnWorker(commandLine),
                  (QStringList{"-mxs:" + scene, "-camera:" + c.name + " cam", "-o:" + output,
                               QStringLiteral("-sl:12")}))
            << commandLine.toStdString();
        EXPECT_TRUE(QDir(workDir).isEmpty()) << "the shell ran nothing of the path";
    }
}

// Covers the three range settings together: the range itself, the chunk size and the order.
TEST_F(SubmitToFarmTest, TheBatchFormGivesTheJobItsAgendaInChunksAndReversed) {
    auto p = loadShipped("Command-line (batch)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "render QB_FRAME_NUMBER");
    edit(*p, "Vorn Basics", "Range", "1-6");
    edit(*p, "Vorn Basics", "Range Execution Size", "2");
    edit(*p, "Vorn Basics", "Range Execution Order", "Descending");
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    QStringList names;
    for (const QVariant& w : job.value("agenda").toList()) {
        names.append(w.toMap().value("name").toString());
    }
    // Frames 1-6 in chunks of 2 are 1-2, 3-4 and 5-6. Descending turns round the order of the
    // chunks, while the frames inside each still count upwards.
    EXPECT_EQ(names, (QStringList{"5-6", "3-4", "1-2"}));
    EXPECT_EQ(job.value("prototype").toString(), "cmdrange");
}

// The farm reads a range up to the first item it cannot read, and at most
// 10,000,000 frames: "1-10 20-30" made a job of frames 1 to 10 and
// "1-5,1-20000000" one of five, without a word. Such a range is told in the
// form and nothing is submitted; ranges read whole are submitted as typed.
TEST_F(SubmitToFarmTest, ARangeTheFarmWouldReadOnlyInPartIsToldAndNotSubmitted) {
    // A told text must appear in the message box and quotes the range from the first item that
    // cannot be read: the second comma in "1-10,,20-30" gives ',20-30'. For accepted ranges frames
    // is the agenda's length: " 1 - 3 , 5 " is 1, 2, 3, 5, and "1-10x3,20" is 1, 4, 7, 10, 20.
    const struct {
        const char* range;
        const char* told;  // in the box; empty: submitted
        int frames;
    } cases[] = {
        {"1-10 20-30", "'20-30'", 0}, {"1-10,,20-30", "',20-30'", 0},
        {"1-3,abc,7", "'abc,7'", 0},  {"1-5,1-20000000", "10000000", 0},
        {" 1 - 3 , 5 ", "", 4},       {"1-10x3,20", "", 5},
    };
    auto p = loadShipped("Command-line (batch)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "render QB_FRAME_NUMBER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        edit(*p, "Vorn Basics", "Range", c.range);
        // One plug-in serves all the cases, so the ids are compared with the count before this
        // case, and the watcher is made anew so that boxes of an earlier case are not counted.
        const int before = p->submittedIds().size();
        BoxWatcher boxes;
        // Tests the first character: an empty told string marks a range that must be accepted.
        if (*c.told) {
            EXPECT_FALSE(p->createJob(QStringLiteral("render QB_FRAME_NUMBER")));
            EXPECT_EQ(boxes.titles, QStringList{"Job submission failed"});
            EXPECT_TRUE(boxes.all().contains(c.told)) << boxes.all().toStdString();
            EXPECT_EQ(p->submittedIds().size(), before);
            continue;
        }
        ASSERT_TRUE(p->createJob(QStringLiteral("render QB_FRAME_NUMBER")))
            << boxes.all().toStdString();
        // createJob() leaves the job in the plug-in's Python context under the name job, so its
        // agenda can be counted there without asking the farm.
        EXPECT_EQ(pythonValueIn(p->pythonContext(), "len(job['agenda'])").toInt(), c.frames);
    }
}

// The agenda the farm holds is the one the farm's own module makes for the
// chosen mode, size, range and order; the other choices would give others.
TEST_F(SubmitToFarmTest, PartitionsInBinarySortOrderReachTheFarmAsTheModuleMakesThem) {
    // Reduces an agenda to the names of its items in order, which is all the comparison needs: the
    // names show how the frames were grouped and their order shows the sorting.
    auto names = [](const QVariant& agenda) {
        QStringList out;
        for (const QVariant& w : agenda.toList()) {
            out.append(w.toMap().value("name").toString());
        }
        return out;
    };
    // The expected agenda is asked of the module at run time rather than written out here. The
    // comprehension keeps only each item's name and leaves its other fields behind.
    const QStringList partitions = names(
        pythonValue("[{'name': w['name']} for w in vn.genpartitions(4, '1-8', binarySort=True)]"));
    ASSERT_FALSE(partitions.isEmpty());
    // Guards the meaning of the final check. If another mode or order gave the same names for 1-8
    // and size 4, the test would pass even with that choice ignored; each alternative changes one
    // setting.
    for (const char* other : {"vn.genpartitions(4, '1-8', binarySort=False)",
                              "vn.genchunks(4, '1-8', binarySort=True)"}) {
        EXPECT_NE(
            names(pythonValue(
                QStringLiteral("[{'name': w['name']} for w in %1]").arg(QLatin1String(other)))),
            partitions)
            << other;
    }

    auto p = loadShipped("Command-line (batch)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "render QB_FRAME_NUMBER");
    edit(*p, "Vorn Basics", "Range", "1-8");
    edit(*p, "Vorn Basics", "Range Execution Size", "4");
    edit(*p, "Vorn Basics", "Range Execution Mode", "Partitions");
    edit(*p, "Vorn Basics", "Range Execution Order", "Binary Sort");
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    // Four choices made in the form must arrive together as the call made above: range 1-8, size
    // 4, partitions, binary sort. The order of the names counts too.
    EXPECT_EQ(names(job.value("agenda")), partitions);
}

TEST_F(SubmitToFarmTest, ARefusedSubmissionIsAnErrorInTheFormNeverSubmitted) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    {
        // The simulation is shared with the farm's side, so its mode is changed under its lock.
        // The block ends the hold before the click, since the farm cannot answer while the lock is
        // kept.
        auto lock = farm_->sim().lock();
        farm_->sim().ext<FarmBook>().setMode(FarmBook::kRejectSubmit);
    }
    // Counts the jobs on the farm itself. The plug-in's own list of ids could be empty although a
    // job had gone in, so both are checked.
    const int before = pythonValue("len(vn.jobinfo())").toInt();
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    EXPECT_TRUE(p->submittedIds().isEmpty());
    // Refused submissions do not count as submitted, neither by id nor by this flag.
    EXPECT_FALSE(p->submittedOnce());
    ASSERT_EQ(boxes.titles, QStringList{"Job submission failed"});
    EXPECT_TRUE(boxes.texts.first().startsWith("Submission failed with error '"))
        << boxes.texts.first().toStdString();
    EXPECT_FALSE(boxes.all().contains("Submitted"));
    EXPECT_EQ(pythonValue("len(vn.jobinfo())").toInt(), before);
}

// A whole number the form shows as 0 is the job's: its text is empty, and
// the job kept the value the defaults block had given it.
TEST_F(SubmitToFarmTest, ANumberTheFormShowsAsZeroIsSubmittedAsZero) {
    const struct {
        const char* page;
        const char* field;
        const char* key;
    } cases[] = {
        {"Vorn Basics", "Priority", "priority"},
        {"Job Control", "Retries", "retrywork"},
        {"Job Control", "Retry Delay", "retrywork_delay"},
    };
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    for (const auto& c : cases) {
        edit(*p, c.page, c.field, "0");
        // Checks the argument's value before the submission, so that a failure here can be told
        // from one on the way to the farm.
        EXPECT_EQ(arg(*p, c.page, c.field)->value().toInt(), 0) << c.field;
    }
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    for (const auto& c : cases) {
        // toInt() gives 0 for a missing key as well, so the key's presence has to be checked
        // separately from its value.
        EXPECT_TRUE(job.contains(c.key)) << c.key;
        EXPECT_EQ(job.value(c.key).toInt(), 0) << c.key;
    }
    // A field at 0 whose key the job does not carry is left to the farm.
    EXPECT_EQ(job.value("timeout").toInt(), -1);
}

// While the farm has the job and has not answered, the window goes on
// turning its events (here its timer releases the farm), and the form takes
// no second Submit meanwhile.
TEST_F(SubmitToFarmTest, TheWindowAnswersWhileTheFarmTakesTheJob) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    // Taken on the GUI thread before the click, this lock keeps the farm from answering. It can be
    // released only by the timer below, which fires only if the submission turns events while it
    // waits.
    auto held = farm_->sim().lock();
    int ticks = 0;
    // Starts as true so that the test also fails if the timer never fires during the submission.
    bool formTookInput = true;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The first tick falls inside click(), while the farm is still held, and samples whether
        // the form could take input. Later ticks leave the sample alone.
        if (++ticks == 1) {
            formTookInput = p->view()->form()->submitButton->isEnabled() && p->view()->isEnabled();
        }
        // Twenty ticks of 10 ms hold the farm for about 200 ms. The ownership check matters
        // because the timer goes on after the release, and unlocking a lock that is no longer held
        // throws.
        if (ticks >= 20 && held.owns_lock()) {
            held.unlock();
        }
    });
    ticker.start();
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ticker.stop();
    // If click() came back before the twentieth tick, the farm would still be held here and the
    // calls that follow would wait on it.
    if (held.owns_lock()) {
        held.unlock();
    }
    EXPECT_GE(ticks, 20) << "the window turned no events while the farm had the job";
    EXPECT_FALSE(formTookInput);
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_EQ(boxes.titles, QStringList{"Job(s) submitted"});
    // The form was disabled for the wait and must be usable again afterwards, even though this
    // submission closed it.
    EXPECT_TRUE(p->view()->isEnabled());
}

// Submit pressed from Python (the interpreter held by the thread that
// waits) still submits: the wait lets the interpreter go meanwhile.
TEST_F(SubmitToFarmTest, ASubmitPressedWhilePythonRunsSubmitsTheJob) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    BoxWatcher boxes;
    {
        // Takes the interpreter on this thread for the length of the click only; the block gives
        // it back before the results are checked.
        const PythonQtGil interpreter;
        p->view()->form()->submitButton->click();
    }
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_EQ(boxes.titles, QStringList{"Job(s) submitted"});
}

// A job the farm turned away leaves the form open with every value the user
// gave, so that it can be sent again as it stands once the farm takes it.
TEST_F(SubmitToFarmTest, ARefusedSubmissionKeepsTheFormAndItsValuesForAnotherTry) {
    auto p = loadShipped("Command-line (batch)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    // Both kinds of quotes and a non-ASCII letter have to survive the refused try as well as the
    // second one.
    edit(*p, "Vorn Basics", "Job Name", "shot 'ä' \"b\"");
    edit(*p, "Vorn Basics", "Range", "-3--1,10-20x5");
    edit(*p, "Command", "Command", "render QB_FRAME_NUMBER");
    {
        auto lock = farm_->sim().lock();
        farm_->sim().ext<FarmBook>().setMode(FarmBook::kRejectSubmit);
    }
    {
        // This watcher ends with the block, so the box of the refusal is not mixed with the boxes
        // of the second try.
        BoxWatcher boxes;
        p->view()->form()->submitButton->click();
        ASSERT_EQ(boxes.titles, QStringList{"Job submission failed"});
    }
    EXPECT_FALSE(p->submittedOnce());
    ASSERT_TRUE(p->view()->isVisible()) << "the refused form was closed";
    EXPECT_EQ(arg(*p, "Vorn Basics", "Job Name")->stringValue(), "shot 'ä' \"b\"");
    EXPECT_EQ(arg(*p, "Command", "Command")->stringValue(), "render QB_FRAME_NUMBER");

    {
        auto lock = farm_->sim().lock();
        // Mode 0 clears the refusal, so the next submission is taken.
        farm_->sim().ext<FarmBook>().setMode(0);
    }
    BoxWatcher boxes;
    // No field is edited between the two clicks: what the farm receives now is what the form kept.
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_FALSE(p->view()->isVisible());
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    EXPECT_EQ(job.value("name").toString(), "shot 'ä' \"b\"");
    EXPECT_EQ(job.value("range").toString(), "-3--1,10-20x5");
    // The range gives -3, -2, -1 and then 10, 15, 20, which makes six frames. A minus sign before
    // a number and one between two numbers have to be told apart.
    EXPECT_EQ(job.value("agenda").toList().size(), 6);
}

// A command template that names a key no field gives, or is no format at
// all, cannot be filled: the form says so beside a disabled Submit, Submit
// sends nothing, the error is logged once however often the fields change,
// and a template put right submits the job with its command.
TEST_F(SubmitToFarmTest, ATemplateThatCannotBeFilledIsToldAndSubmitsNothing) {
    // The template asks for camera, but the plug-in has only scene and frames, so Python's %
    // formatting raises KeyError: 'camera' whatever the fields hold.
    writePlugin("broken.py",
                subtest::pluginCode(
                    "Broken", "prototype='cmdline'",
                    {"Main|scene|{'destination': 'None'}", "Main|frames|{'destination': 'None'}"},
                    "command_template = 'render %(scene)s %(camera)s'\n"));
    auto p = load("Broken");
    ASSERT_TRUE(p);
    const std::shared_ptr<vntest::RecordingLogger> errors = vntest::recorderFor("ERROR");
    // Drops what was logged up to here, so that the count further down covers only the running
    // form.
    errors->clear();
    p->run(QVariant());
    ui::SubmissionView* view = p->view();
    ASSERT_NE(view, nullptr);
    view->resize(900, 600);
    QApplication::processEvents();
    const struct {
        const char* what;
        const char* field;
        const char* value;
    } edits[] = {{"the scene", "scene", "a.ma"},
                 {"the scene again", "scene", "b.ma"},
                 {"another field", "frames", "1-5"}};
    // Three edits, each of which fills the template again and fails the same way. They lead to the
    // check that the error was logged once, and they leave scene at b.ma and frames at 1-5 for the
    // job at the end.
    for (const auto& e : edits) {
        edit(*p, "Main", e.field, e.value);
        QApplication::processEvents();
        EXPECT_EQ(view->commandTemplateError(), "KeyError: 'camera'") << e.what;
        EXPECT_FALSE(view->form()->submitButton->isEnabled()) << e.what;
        EXPECT_TRUE(view->form()->missingText->isVisible()) << e.what;
        EXPECT_TRUE(view->form()->missingText->text().contains("KeyError: 'camera'"))
            << e.what << ": " << view->form()->missingText->text().toStdString();
    }
    const QString dir = vntest::screenshotFolder();
    // Saving a picture does not create missing folders, so the folder is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(view->grab().save(dir + "/submission-template-fails.png"));
    // Repeating the same error adds nothing to the log: three failed fillings, one message.
    EXPECT_EQ(errors->messages().size(), 1) << errors->messages().join("\n").toStdString();
    EXPECT_TRUE(errors->messages().value(0).contains("KeyError: 'camera'"));

    // Submit asked all the same (a script, a stale button) sends nothing.
    const int before = pythonValue("len(vn.jobinfo())").toInt();
    BoxWatcher boxes;
    // Called directly because click() on a disabled button does nothing; submit() has to refuse by
    // itself.
    view->submit();
    EXPECT_TRUE(p->submittedIds().isEmpty());
    EXPECT_FALSE(boxes.all().contains("Submitted")) << boxes.all().toStdString();
    EXPECT_EQ(pythonValue("len(vn.jobinfo())").toInt(), before);
    EXPECT_TRUE(view->isVisible()) << "the form stays open with its fields";

    // No format at all.
    view->form()->commandTemplateText->setPlainText("render %(scene");
    view->updateCommandLine();
    EXPECT_TRUE(view->commandTemplateError().startsWith("ValueError"))
        << view->commandTemplateError().toStdString();
    EXPECT_FALSE(view->form()->submitButton->isEnabled());

    // Both names are now fields of the form, so the error and its text go away and Submit is
    // enabled without a field being touched.
    view->form()->commandTemplateText->setPlainText("render %(scene)s -f %(frames)s");
    view->updateCommandLine();
    EXPECT_TRUE(view->commandTemplateError().isEmpty());
    EXPECT_FALSE(view->form()->missingText->isVisible());
    ASSERT_TRUE(view->form()->submitButton->isEnabled());
    view->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    // The job has the corrected template filled with the values of the last edits, so the failed
    // attempts did not cost the form its fields.
    EXPECT_EQ(job.value("package").toMap().value("cmdline").toString(), "render b.ma -f 1-5");
}

TEST_F(SubmitToFarmTest, AGoneSupervisorIsAnErrorInTheForm) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    // The farm goes away only after the form is loaded and filled, so the error has to come from
    // the submission and not from opening the form.
    farm_.reset();
    subtest::runPython("vn.settimeout(300)\n");
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    EXPECT_FALSE(p->submittedOnce());
    EXPECT_EQ(boxes.titles, QStringList{"Job submission failed"}) << boxes.all().toStdString();
}

TEST_F(SubmitToFarmTest, ARequiredChoiceOnItsEmptyEntryIsNotSet) {
    // The choice has no default and its first entry is the empty one, so the form opens with a
    // required field that shows an entry but holds no value.
    writePlugin("kind.py", subtest::pluginCode("Kind", "prototype='cmdline'",
                                               {"Main|Kind|{'required': True, 'items': ['', "
                                                "'fast'], 'destination': 'package.kind'}"}));
    auto p = load("Kind");
    ASSERT_TRUE(p);
    p->run(QVariant());
    // The form and the submission agree: the choice is missing.
    EXPECT_FALSE(p->view()->form()->submitButton->isEnabled());
    {
        BoxWatcher boxes;
        // createJob() is called past the disabled button and must find the missing choice on its
        // own, naming it in the box's title.
        EXPECT_FALSE(p->createJob(QString()));
        EXPECT_EQ(boxes.titles, QStringList{"Argument 'Kind' is required for submission but is "
                                            "not currently set."});
    }
    edit(*p, "Main", "Kind", "fast");
    EXPECT_TRUE(p->view()->form()->submitButton->isEnabled());
    ASSERT_TRUE(p->createJob(QString()));
    // The destination package.kind is a path into the job: the value lands under kind in the job's
    // package.
    EXPECT_EQ(pythonValueIn(p->pythonContext(), "job['package']['kind']").toString(), "fast");
}

TEST_F(SubmitToFarmTest, RequiredFieldsKeepTheFormOpenAndNameTheFields) {
    // A and B are texts that start empty. C is a number whose default and minimum are both 0,
    // which is a permitted value and yet counts as not set for a required field.
    writePlugin("req.py", subtest::pluginCode(
                              "Req", "prototype='cmdline'",
                              {"Main|A|{'required': True, 'destination': 'package.a'}",
                               "Main|B|{'required': True, 'destination': 'package.b'}",
                               "Main|C|{'required': True, 'type': 'int', 'min': 0, 'default': 0, "
                               "'destination': 'package.c'}"}));
    auto p = load("Req");
    ASSERT_TRUE(p);
    p->run(QVariant());
    EXPECT_FALSE(p->view()->form()->submitButton->isEnabled());
    // The tooltip names only the first missing field, while the box shown by createJob() lists
    // them all.
    EXPECT_EQ(p->view()->form()->submitButton->toolTip(),
              "Argument 'A' in page 'Main' is required to be set before submission");
    {
        BoxWatcher boxes;
        EXPECT_FALSE(p->createJob(QString()));
        ASSERT_EQ(boxes.titles.size(), 1);
        EXPECT_EQ(boxes.titles.first(),
                  "Arguments 'A', 'B' & 'C' are required for submission but are not currently "
                  "set.\n")
            << "a number at 0 is an empty field";
    }
    // The red marks name what is missing (A, B and C at 0) and their
    // page; each clears as soon as its field is set.
    auto redLabels = [&] {
        QStringList red;
        for (QLabel* label : p->view()->findChildren<QLabel*>()) {
            if (label->text().startsWith("<font color='Red'>")) {
                red << label->text().section('>', 1).section('<', 0, 0);
            }
        }
        red.sort();
        return red;
    };
    // Finds the page's row by its exact title and gives null when there is none, hence the fatal
    // check before it is used.
    auto pageRow = [&] {
        const auto rows = p->view()->form()->sectionList->findItems("Main", Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.first();
    };
    ASSERT_NE(pageRow(), nullptr);
    EXPECT_EQ(redLabels(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(pageRow()->foreground().color(), QColor(Qt::red));
    edit(*p, "Main", "A", "x");
    EXPECT_EQ(redLabels(), (QStringList{"B", "C"}));
    // The page stays red as long as one of its fields is missing; here B and C still are.
    EXPECT_EQ(pageRow()->foreground().color(), QColor(Qt::red));
    // B passes through an empty text before it is set, and only the end state counts: it must be
    // unmarked, with C the one field left.
    edit(*p, "Main", "B", "");
    edit(*p, "Main", "B", "y");
    EXPECT_EQ(redLabels(), QStringList{"C"});
    EXPECT_FALSE(p->view()->form()->submitButton->isEnabled());
    EXPECT_EQ(p->view()->form()->submitButton->toolTip(),
              "Argument 'C' in page 'Main' is required to be set before submission");
    edit(*p, "Main", "C", "3");
    EXPECT_TRUE(redLabels().isEmpty());
    // The colour must be removed, not replaced by another one: without data for this role the row
    // takes the list's normal text colour.
    EXPECT_FALSE(pageRow()->data(Qt::ForegroundRole).isValid());
    // Emptying a field that was set brings its mark back, so the marks follow the current values
    // and not whether a field was once filled.
    edit(*p, "Main", "B", "");
    EXPECT_EQ(redLabels(), QStringList{"B"});
    edit(*p, "Main", "B", "y");
    EXPECT_TRUE(p->view()->form()->submitButton->isEnabled());
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const QVariantMap package = farmJob(p->submittedIds().first().toInt()).value("package").toMap();
    EXPECT_EQ(package.value("a").toString(), "x");
    EXPECT_EQ(package.value("c").toInt(), 3);
}

// After a successful submission a plain Python error in post_submit is the
// plug-in's: the job is in, the user is told so and not that it failed.
TEST_F(SubmitToFarmTest, APlainErrorInPostSubmitAfterASubmissionSaysSubmitted) {
    // The plug-in's code puts a function that raises into the post_submit callback, which runs
    // when the farm already has the job.
    writePlugin("post.py",
                subtest::pluginCode("Post", "prototype='cmdline'",
                                    {"Main|A|{'default': 'x', 'destination': 'package.a'}"},
                                    "def _post_submit(view, job):\n"
                                    "    raise ValueError('after the job went in')\n"
                                    "_t.callbacks['post_submit'] = _post_submit\n"));
    auto p = load("Post");
    ASSERT_TRUE(p);
    p->run(QVariant());
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    // The comparison is with the whole list of titles, so an extra error box beside the success
    // message would fail it too.
    EXPECT_EQ(boxes.titles, QStringList{"Job(s) submitted"}) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.all().contains("Submission failed")) << boxes.all().toStdString();
    // The form closes as after any successful submission; left open, it would invite the user to
    // send the same job again.
    EXPECT_FALSE(p->view()->isVisible());
}

TEST_F(SubmitToFarmTest, DelayedStartSubmitsTheJobBlockedWithItsCallback) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    edit(*p, "Command", "Command", "true");
    edit(*p, "Delayed Start", "Delay", "True");
    edit(*p, "Delayed Start", "Start Time", "2030/01/02 03:04");
    // The job is built first without being sent, so that its status and trigger can be read in the
    // plug-in's Python context.
    ASSERT_TRUE(p->createJob(QString()));
    // 2030-01-02 03:04 in the tests' zone (UTC) is 1,893,553,440 s after
    // 1970; the farm counts from 2000-01-01 05:00 UTC (946,702,800).
    EXPECT_EQ(subtest::pythonValueIn(p->pythonContext(), "job['status']").toString(), "blocked");
    // The number is the difference of the two times above: 1,893,553,440 - 946,702,800 =
    // 946,850,640.
    EXPECT_EQ(
        subtest::pythonValueIn(p->pythonContext(), "job['callbacks'][0]['triggers']").toString(),
        QStringLiteral("dummy-time-self-946850640"));
    BoxWatcher boxes;
    // Sends the job that createJob() built, without going through the button.
    ASSERT_TRUE(p->submit()) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    EXPECT_EQ(job.value("status").toString(), "blocked");
    ASSERT_EQ(job.value("callbacks").toList().size(), 1);
    // Status and callback belong together: the job arrives blocked, and this callback is what
    // unblocks it at the start time.
    EXPECT_EQ(job.value("callbacks").toList().first().toMap().value("code").toString(),
              "unblock-self");
}

}  // namespace
