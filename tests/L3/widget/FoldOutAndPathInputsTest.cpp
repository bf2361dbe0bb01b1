// The path input with its dialog stubbed at its one seam, and the inputs
// with fold-out editors: requirements, reservations and selector strings.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "InputTestSupport.h"
#include "python/PythonQt.h"
#include "ui/WidgetBuilder.h"
#include "ui/widget/inputs/FileSystemBrowseWidget.h"
#include "ui/widget/inputs/RequirementsWidget.h"
#include "ui/widget/inputs/ReservationsWidget.h"
#include "ui/widget/inputs/SelectorStringWidget.h"

namespace {

using ui::widget::FileSystemBrowseWidget;
using ui::widget::RequirementsWidget;
using ui::widget::ReservationsWidget;
using ui::widget::SelectorStringWidget;
using vntest::InputTest;

/// The dialogs the Browse button asked for, answered with a given text.
class DialogStub {
public:
    // The runner belongs to FileSystemBrowseWidget as a whole, not to one widget, so this stub
    // answers for every path input pressed while it lives. The lambda holds `this`, so a stub must
    // stay where it was built. Without an argument the answer is a null string, which stands for a
    // cancelled dialog.
    explicit DialogStub(QString answer = QString()) : answer_(std::move(answer)) {
        FileSystemBrowseWidget::setDialogRunner(
            [this](const FileSystemBrowseWidget::DialogRequest& request) {
                requests.push_back(request);
                return answer_;
            });
    }
    // Takes the runner away again, because the installed lambda would otherwise point at a
    // destroyed stub when a later test presses Browse.
    ~DialogStub() { FileSystemBrowseWidget::setDialogRunner({}); }
    std::vector<FileSystemBrowseWidget::DialogRequest> requests;

private:
    // Fixed for the stub's life: every request gets the same text, however many dialogs a test
    // asks for.
    QString answer_;
};

// Finds the button by object name at any depth, as push button or tool button alike. The ASSERT
// leaves only this helper: when the button is missing the test is marked as failed, but the caller
// runs on with its next line.
void press(QWidget* widget, const char* button) {
    auto* found = widget->findChild<QAbstractButton*>(QLatin1String(button));
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

// One definition and the request it must lead to. The title also becomes the last part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct DialogCase {
    const char* title;
    QVariantMap definition;
    QString kind;
    QString caption;
    QString filter;
};

// googletest finds this by argument lookup and prints the title; without it a failing case would
// be shown as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.title;
}

class PathDialogs : public InputTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(PathDialogs, AskForTheDialogTheDefinitionNames) {
    const DialogCase& c = GetParam();
    // Must stand before the press, so that the click reaches the stub and opens no real dialog,
    // which would block the run.
    DialogStub stub;
    auto arg = argument(c.definition);
    arg->widget()->show();
    press(arg->widget(), "browseButton");
    ASSERT_EQ(stub.requests.size(), 1u);
    EXPECT_EQ(stub.requests[0].kind, c.kind);
    EXPECT_EQ(stub.requests[0].caption, c.caption);
    // The filter is the definition's glob taken as it is, or the catch-all when there is none or
    // the kind is file_save.
    EXPECT_EQ(stub.requests[0].filter, c.filter);
    // No definition here gives a value or a start folder, so the dialog falls back to the home
    // folder.
    EXPECT_EQ(stub.requests[0].start,
              QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    EXPECT_EQ(arg->stringValue(), "") << "a cancelled dialog changes nothing";
}

// An explicit opttype decides the kind. Without one, a path asks for a directory unless it has a
// file_glob, which turns it into a file to open. The kind is compared by exact case: "FILE_OPEN"
// is handed on unchanged, but takes the directory caption because it is not recognised as
// "file_open".
INSTANTIATE_TEST_SUITE_P(
    Kinds, PathDialogs,
    ::testing::Values(
        DialogCase{
            "filename", {{"type", "filename"}}, "file_open", "Select File", "All Files (*.*)"},
        DialogCase{"path", {{"type", "path"}}, "directory", "Select Directory", "All Files (*.*)"},
        DialogCase{"saveIgnoresGlob",
                   {{"type", "path"}, {"opttype", "file_save"}, {"file_glob", "*.txt"}},
                   "file_save",
                   "Save File",
                   "All Files (*.*)"},
        DialogCase{"glob",
                   {{"type", "path"}, {"file_glob", "*.txt"}},
                   "file_open",
                   "Select File",
                   "*.txt"},
        DialogCase{"titled",
                   {{"type", "filename"}, {"window_title", "Pick"}},
                   "file_open",
                   "Pick",
                   "All Files (*.*)"},
        DialogCase{"otherKind",
                   {{"type", "filename"}, {"opttype", "FILE_OPEN"}},
                   "FILE_OPEN",
                   "Select Directory",
                   "All Files (*.*)"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.title); });

TEST_F(InputTest, PathChosenInTheDialogIsStoredAsChosen) {
    // The frame pattern is the point of this path: %04d has to arrive in the value unexpanded,
    // though no file of that name exists.
    const QString chosen = QStringLiteral("/projects/show/sh010/plate.%04d.exr");
    DialogStub stub(chosen);
    auto arg = argument(QVariantMap{{"type", "filename"}, {"label", "Pick..."}});
    auto* widget = qobject_cast<FileSystemBrowseWidget*>(arg->widget());
    EXPECT_EQ(widget->buttonText(), "Pick...");
    // Set up after the argument is configured, so updates from building the widget are not
    // counted.
    QSignalSpy updates(arg.get(), &plugin::Argument::updated);
    press(widget, "browseButton");
    EXPECT_EQ(arg->stringValue(), chosen);
    // Only a lower bound: the test asks that the choice is announced, not how often.
    EXPECT_GE(updates.count(), 1);

    // The next dialog starts at the folder the path names, or at the file.
    const QString home = vntest::privateHomePath();
    // The private home exists as a folder, so it is the start itself; the missing file below is
    // handed over whole and not cut back to its folder.
    arg->setStringValue(home, true);
    press(widget, "browseButton");
    EXPECT_EQ(stub.requests.back().start, home);
    arg->setStringValue(home + "/missing.exr", true);
    press(widget, "browseButton");
    EXPECT_EQ(stub.requests.back().start, home + "/missing.exr");
    // With no value yet, start_dir takes the place of the home folder.
    auto started = argument(QVariantMap{{"type", "path"}, {"start_dir", "/srv"}});
    press(started->widget(), "browseButton");
    EXPECT_EQ(stub.requests.back().start, "/srv");
}

TEST_F(InputTest, PathCandidatesAndSetting) {
    auto arg = argument(
        QVariantMap{{"type", "combo_path"}, {"default", "/d"}, {"items", QStringList{"/a", "/b"}}});
    auto* widget = qobject_cast<FileSystemBrowseWidget*>(arg->widget());
    EXPECT_TRUE(widget->multiPath());
    // The first item wins over the default: "/d" is neither the value nor, as the list below
    // shows, a candidate.
    EXPECT_EQ(arg->stringValue(), "/a");
    // The result tells whether something changed. "/a" is already the current path, so false; "/c"
    // is new, so it is appended to the candidates and the call returns true.
    EXPECT_FALSE(ui::WidgetBuilder::setValue("combo_path", widget, "/a", true));
    EXPECT_TRUE(ui::WidgetBuilder::setValue("combo_path", widget, "/c", true));
    EXPECT_EQ(widget->candidates(), (QStringList{"/a", "/b", "/c"}));
    // Configuring items replaces the whole list, the added "/c" included, and makes the first new
    // item the value.
    arg->configure("items", QStringList{"/x", "/y"});
    EXPECT_EQ(widget->candidates(), (QStringList{"/x", "/y"}));
    EXPECT_EQ(arg->stringValue(), "/x");
    // With the flag off the text is ignored and the value is cleared, so "/q" appears nowhere.
    EXPECT_TRUE(ui::WidgetBuilder::setValue("combo_path", widget, "/q", false));
    EXPECT_EQ(arg->stringValue(), "");

    // Items alone switch on the candidate list, even for the plain path type.
    auto itemsOnly = argument(QVariantMap{{"type", "path"}, {"items", QStringList{"/m"}}});
    EXPECT_TRUE(qobject_cast<FileSystemBrowseWidget*>(itemsOnly->widget())->multiPath());
    FileSystemBrowseWidget loose(nullptr);
    // Called directly, setPath adds a candidate each time and does not look for duplicates.
    loose.setPath(QString("/same"));
    loose.setPath(QString("/same"));
    EXPECT_EQ(loose.candidates(), (QStringList{"/same", "/same"}));
    // The answer would be easy to notice, but the widget has no argument to take the dialog's
    // settings from and must not ask at all.
    DialogStub stub("/never");
    press(&loose, "browseButton");
    EXPECT_TRUE(stub.requests.empty()) << "no argument, no dialog";
}

TEST_F(InputTest, RequirementsEditorWritesItsClausesAndKeepsTheOthers) {
    auto arg = argument(QVariantMap{{"type", "requirements"}});
    auto* widget = qobject_cast<RequirementsWidget*>(arg->widget());
    widget->show();
    auto* os = widget->findChild<QComboBox*>("hostOsCombo");
    auto* kind = widget->findChild<QCheckBox*>("oneOfAKindCheck");
    auto* empty = widget->findChild<QCheckBox*>("onlyStartOnEmptyWorkerCheck");
    press(widget, "selectButton");
    EXPECT_TRUE(widget->editorShown());
    EXPECT_TRUE(widget->findChild<QLineEdit*>("lineEdit")->isHidden());
    // Begins after the editor is open, so the three updates counted below come from the three
    // controls alone, one each.
    QSignalSpy updates(arg.get(), &plugin::Argument::updated);
    os->setCurrentText("linux");
    kind->setChecked(true);
    empty->setChecked(true);
    // The clauses stand in a fixed order, system, kind, empty worker, joined by " && ".
    EXPECT_EQ(arg->stringValue(),
              "host.os=linux && not(job.kind in host.duty.kind) && host.processors.used=0");
    EXPECT_EQ(updates.count(), 3);
    kind->setChecked(false);
    empty->setChecked(false);
    // Index 0 is the entry for no system. With every control back at rest the text is empty, with
    // no joining signs left over.
    os->setCurrentIndex(0);
    EXPECT_EQ(arg->stringValue(), "");
    press(widget, "selectButton");
    EXPECT_FALSE(widget->editorShown());

    // Opening and closing without a change gives back the text as it was,
    // clauses without a control included; the controls show what it says.
    const QString typed = "host.name=a  &&  host.os=Linux && not ( job.kind in host.duty.kind )";
    arg->setStringValue(typed, true);
    press(widget, "selectButton");
    // Reading is looser than writing: "Linux" selects linux, and the spaces inside "not ( ... )"
    // do not hide the clause from its check box.
    EXPECT_EQ(os->currentText(), "linux");
    EXPECT_TRUE(kind->isChecked());
    EXPECT_FALSE(empty->isChecked());
    press(widget, "selectButton");
    EXPECT_EQ(arg->stringValue(), typed);

    // A control changed rewrites its own clauses and keeps the others.
    press(widget, "selectButton");
    // The first real change writes the editor's clauses in their standard spelling and order, then
    // those it has no control for. So "host.os=Linux" becomes "host.os=linux", and host.name=a
    // moves from the front to the end.
    empty->setChecked(true);
    EXPECT_EQ(arg->stringValue(),
              "host.os=linux && not(job.kind in host.duty.kind) && host.processors.used=0 && "
              "host.name=a");
    arg->setStringValue("host.os=solaris && host.processors.used = 0", true);
    // The text was set with the editor closed, and opening it loads the controls. They keep their
    // state after the second press closes it, so they can still be read and changed below.
    press(widget, "selectButton");
    press(widget, "selectButton");
    EXPECT_EQ(os->currentIndex(), 0) << "an unknown system shows as none";
    EXPECT_TRUE(empty->isChecked());
    // Since no control stands for solaris, its clause is treated like any other foreign one: it is
    // kept and moved to the end, not dropped because the combo box shows none.
    kind->setChecked(true);
    EXPECT_EQ(arg->stringValue(),
              "not(job.kind in host.duty.kind) && host.processors.used=0 && host.os=solaris");
}

TEST_F(InputTest, ReservationsEditorReadsAndWritesTheReservationText) {
    auto arg = argument(QVariantMap{{"type", "reservations"},
                                    {"default", "host.processors=4+, host.memory=2048, gpu=1"}});
    auto* widget = qobject_cast<ReservationsWidget*>(arg->widget());
    widget->show();
    auto* cpus = widget->findChild<QSpinBox*>("hostProcessorsSpin");
    auto* memory = widget->findChild<QSpinBox*>("hostMemorySpin");
    auto* all = widget->findChild<QCheckBox*>("allProcessorsCheck");
    press(widget, "selectButton");
    EXPECT_EQ(cpus->value(), 4);
    // The "+" after the count is what ticks the All box: "4+" gives 4 and ticked.
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(memory->value(), 2048);
    EXPECT_EQ(arg->stringValue(), "host.processors=4+, host.memory=2048, gpu=1")
        << "loading the editor writes nothing";
    cpus->setValue(8);
    EXPECT_EQ(arg->stringValue(), "host.processors=4+, host.memory=2048, gpu=1")
        << "a spin box writes when its editing finishes";
    // Setting the value from code does not emit editingFinished, so the signal is sent by hand in
    // place of Enter or a lost focus. Only the count changes; the "+" and the unknown gpu clause
    // stay.
    emit cpus->editingFinished();
    EXPECT_EQ(arg->stringValue(), "host.processors=8+, host.memory=2048, gpu=1");
    // The check box writes at once, unlike the spin boxes.
    all->setChecked(false);
    EXPECT_EQ(arg->stringValue(), "host.processors=8, host.memory=2048, gpu=1");
    press(widget, "selectButton");

    // A clause has to match exactly to be read: with spaces around "=" the count stays 0.
    // 99999999999 does not fit an int (at most 2147483647) and reads as 0, while 1000000 fits but
    // is held at 999999 by the spin box.
    for (const auto& [text, processors, allChecked, megabytes] :
         std::vector<std::tuple<QString, int, bool, int>>{
             {"host.processors=8", 8, false, 0},
             {"host.processors=1+", 1, true, 0},
             {"host.processors = 8", 0, false, 0},
             {"host.memory=4096", 0, false, 4096},
             {"host.memory=99999999999", 0, false, 0},
             {"host.memory=1000000", 0, false, 999999}}) {
        arg->setStringValue(text, true);
        press(widget, "selectButton");
        EXPECT_EQ(cpus->value(), processors) << text.toStdString();
        EXPECT_EQ(all->isChecked(), allChecked) << text.toStdString();
        EXPECT_EQ(memory->value(), megabytes) << text.toStdString();
        // The text survives even where the controls cannot show it, as with 1000000, because
        // opening only reads.
        EXPECT_EQ(arg->stringValue(), text);
        // Closes the editor again, so that the next round's press opens it and loads the new text.
        press(widget, "selectButton");
    }
    arg->setStringValue("", true);
    press(widget, "selectButton");
    all->setChecked(true);
    EXPECT_EQ(arg->stringValue(), "") << "All without a count writes no clause";
}

// Gives each test its own Python module with selector functions for good, failing, wrongly typed,
// single and empty results.
class SelectorTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // PythonQt is one instance for the whole process, so only the first test that needs it
        // starts it.
        if (!PythonQt::self()) {
            PythonQt::init();
        }
        // A fresh module for each test lets the call counter start at 0, whatever ran before.
        module = PythonQt::self()->createUniqueModule();
        module.evalScript(
            "calls = 0\n"
            "def cameras():\n"
            "    global calls\n"
            "    calls += 1\n"
            "    return ['Cam1', 'Cam2', 'Cam3', 'Camera 1']\n"
            "def broken():\n"
            "    raise RuntimeError('no scene loaded')\n"
            "def wrong():\n"
            "    return 42\n"
            "def one():\n"
            "    return 'Only'\n"
            "def none():\n"
            "    return []\n");
        // Catches a mistake in the script here, before it could pass for a selector that fails on
        // purpose.
        ASSERT_FALSE(PythonQt::self()->hadError());
    }
    // The map is taken by value, so the selector is added to a copy. No type is given: the tests
    // rely on the selector entry making the argument a selectorString.
    std::shared_ptr<plugin::Argument> selectorArgument(const char* function,
                                                       QVariantMap more = QVariantMap()) {
        more.insert("selector", QVariant::fromValue(module.getObject(function)));
        return argument(more);
    }
    // Reads the table in row order, with the button in column 0 and its label in column 1. With
    // `ticked` false it returns all names, otherwise those whose button is checked.
    static QStringList rows(QWidget* widget, bool ticked) {
        QStringList names;
        auto* table = widget->findChild<QTableWidget*>("valueTable");
        for (int row = 0; row < table->rowCount(); ++row) {
            auto* button = qobject_cast<QAbstractButton*>(table->cellWidget(row, 0));
            if (!ticked || button->isChecked()) {
                names.append(qobject_cast<QLabel*>(table->cellWidget(row, 1))->text());
            }
        }
        return names;
    }
    static QAbstractButton* rowButton(QWidget* widget, int row) {
        return qobject_cast<QAbstractButton*>(
            widget->findChild<QTableWidget*>("valueTable")->cellWidget(row, 0));
    }
    PythonQtObjectPtr module;
};

TEST_F(SelectorTest, TicksTheNamedChoicesAndWritesTheTicked) {
    auto arg = selectorArgument("cameras", {{"value", "cam2, Cam3"}});
    EXPECT_EQ(arg->type(), "selectorString");
    QWidget* widget = arg->widget();
    widget->show();
    press(widget, "selectButton");
    EXPECT_EQ(rows(widget, false), (QStringList{"Cam1", "Cam2", "Cam3", "Camera 1"}));
    // "cam2" ticks Cam2, so names are compared without case and without the spaces around them.
    EXPECT_EQ(rows(widget, true), (QStringList{"Cam2", "Cam3"}));
    EXPECT_NE(qobject_cast<QCheckBox*>(rowButton(widget, 0)), nullptr);
    EXPECT_EQ(arg->stringValue(), "cam2, Cam3") << "ticking on opening writes nothing";
    rowButton(widget, 0)->setChecked(true);
    // The text is built anew from the ticked rows, in row order and in the selector's spelling, so
    // the typed "cam2" becomes "Cam2".
    EXPECT_EQ(arg->stringValue(), "Cam1, Cam2, Cam3");
    rowButton(widget, 3)->setChecked(true);
    EXPECT_EQ(arg->stringValue(), "Cam1, Cam2, Cam3, Camera 1");
    press(widget, "selectButton");
    EXPECT_FALSE(qobject_cast<SelectorStringWidget*>(widget)->tableShown());

    // Uneven spaces and empty parts between commas are skipped and tick nothing.
    for (const char* text : {"Cam1 ,  Cam3", ", Cam1,, Cam3,"}) {
        arg->setStringValue(text, true);
        press(widget, "selectButton");
        EXPECT_EQ(rows(widget, true), (QStringList{"Cam1", "Cam3"})) << text;
        press(widget, "selectButton");
    }
    // One opening above and two in the loop; the presses that close the table do not call the
    // function.
    EXPECT_EQ(module.getVariable("calls").toInt(), 3) << "the selector runs at every opening";
}

TEST_F(SelectorTest, RadioButtonsForOneChoice) {
    auto arg = selectorArgument("cameras", {{"opttype", "radio"}, {"separator", ";"}});
    QWidget* widget = arg->widget();
    press(widget, "selectButton");
    EXPECT_NE(qobject_cast<QRadioButton*>(rowButton(widget, 0)), nullptr);
    // Radio buttons exclude one another, so ticking row 2 clears row 1 and the value holds one
    // name, with no separator.
    rowButton(widget, 1)->setChecked(true);
    rowButton(widget, 2)->setChecked(true);
    EXPECT_EQ(arg->stringValue(), "Cam3");
}

TEST_F(SelectorTest, SelectorFailuresAreReportedNextToTheField) {
    // One function raises and the other returns a number, which is no list of names. Both end the
    // same way: a problem text, no rows, and the old value untouched.
    for (const char* function : {"broken", "wrong"}) {
        auto arg = selectorArgument(function, {{"value", "kept"}});
        press(arg->widget(), "selectButton");
        EXPECT_NE(arg->widget()->problem(), QString()) << function;
        EXPECT_EQ(rows(arg->widget(), false), QStringList()) << function;
        EXPECT_EQ(arg->stringValue(), "kept");
    }
    // A bare string counts as one choice and is not taken apart into its letters.
    auto single = selectorArgument("one");
    press(single->widget(), "selectButton");
    EXPECT_EQ(rows(single->widget(), false), (QStringList{"Only"}));
    EXPECT_EQ(single->widget()->problem(), QString());
    // An empty list leaves the table without rows and does not clear the value already there.
    auto none = selectorArgument("none", {{"value", "x"}});
    press(none->widget(), "selectButton");
    EXPECT_EQ(rows(none->widget(), false), QStringList());
    EXPECT_EQ(none->stringValue(), "x");

    auto missing = argument(QVariantMap{{"type", "selectorString"}});
    press(missing->widget(), "selectButton");
    EXPECT_NE(missing->widget()->problem(), QString()) << "no selector: said, not a crash";
}

}  // namespace
