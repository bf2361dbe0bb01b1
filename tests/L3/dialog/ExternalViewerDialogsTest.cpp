// The external viewer dialogs: the one-viewer form with its variable menu,
// browse and slash rules, the table of viewers with add, remove, edit and
// enable boxes, and the round trip through the setting.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "BuildPaths.h"
#include "ModalSteps.h"
#include "PrivateHome.h"
#include "QtPrinters.h"
#include "config/ConfigManager.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "platform/SystemInfo.h"
#include "ui/dialog/AddExternalViewerDialog.h"
#include "ui/dialog/ConfigureExternalViewersDialog.h"
#include "util/ExternalViewerList.h"

namespace {

// Exercises the one-viewer form, the table of viewers and the function that edits the stored
// setting, mostly by emitting widget signals and pressing buttons. Modal dialogs block their
// caller, so the tests queue ModalSteps beforehand; each step acts on the dialog type it names,
// and a step that opens another dialog is followed by the one that answers it. Table contents are
// read back through rowNames() and enableBox(), and stored values through the conversion functions
// in util. The initialiser here runs vntest::privateHome() before any test body. The executable
// chooser and the external viewers setting outlive a single test, so tests reset or overwrite
// them.
const bool viewerHomeReady = (vntest::privateHome(), true);

using type::ExternalViewer;
using ui::dialog::AddExternalViewerDialog;
using ui::dialog::ConfigureExternalViewersDialog;
using Viewers = QMap<QString, ExternalViewer>;
using vntest::ModalSteps;

// Looks a widget up by type and object name, so renaming a widget in a form breaks these tests.
// The failure message carries the name that was not found.
template <typename T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

/// A step that fills the one-viewer dialog and presses OK.
ModalSteps::Step fillViewer(const QString& name, const QString& executable,
                            const QString& arguments) {
    // Captures by value because the step runs later, when the arguments of fillViewer may already
    // be gone.
    return ModalSteps::on<AddExternalViewerDialog>([=](AddExternalViewerDialog* d) {
        d->findChild<QLineEdit*>("nameEdit")->setText(name);
        d->findChild<QLineEdit*>("executableEdit")->setText(executable);
        d->findChild<QPlainTextEdit*>("commandLineText")->setPlainText(arguments);
        d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
}

QStringList rowNames(ConfigureExternalViewersDialog& d) {
    auto* table = d.findChild<QTableWidget*>("externalViewersTable");
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The table holds widgets instead of items: a check box in column 0 and a label with the
        // viewer's name in column 1.
        auto* label = qobject_cast<QLabel*>(table->cellWidget(row, 1));
        // A placeholder keeps the row in the list, so a missing label shows up in the comparison
        // instead of shortening it.
        names << (label ? label->text() : QStringLiteral("<no label>"));
    }
    return names;
}

/// "name executable on|off" per viewer, in name order.
QStringList described(const Viewers& viewers) {
    QStringList out;
    for (const ExternalViewer& v : viewers) {
        // For example "a /bin/a on". The arguments are left out, so comparisons made with this do
        // not cover them.
        out << QStringLiteral("%1 %2 %3")
                   .arg(v.name(), v.executable(), v.enabled() ? QStringLiteral("on") : "off");
    }
    return out;
}

// Gives null when the row does not exist or its first cell holds no check box.
QCheckBox* enableBox(ConfigureExternalViewersDialog& d, int row) {
    return qobject_cast<QCheckBox*>(
        d.findChild<QTableWidget*>("externalViewersTable")->cellWidget(row, 0));
}

TEST(AddExternalViewerDialog, FormFieldsAndTabOrder) {
    AddExternalViewerDialog empty;
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("External Viewer"));
    EXPECT_EQ(empty.size(), QSize(556, 184));
    EXPECT_TRUE(empty.name().isEmpty());
    EXPECT_TRUE(empty.executable().isEmpty());
    EXPECT_TRUE(empty.commandLine().isEmpty());
    EXPECT_EQ(child<QLabel>(empty, "nameLabel")->text(), QStringLiteral("Name"));
    EXPECT_EQ(child<QLabel>(empty, "executableLabel")->text(), QStringLiteral("Executable"));
    EXPECT_EQ(child<QLabel>(empty, "argumentsLabel")->text(), QStringLiteral("Arguments"));
    EXPECT_EQ(child<QPushButton>(empty, "browseButton")->text(), QStringLiteral("Browse"));
    EXPECT_EQ(child<QToolButton>(empty, "addVariableButton")->text(), QStringLiteral("+"));
    auto* box = child<QDialogButtonBox>(empty, "buttonBox");
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Tab order: name, executable, arguments, browse, "+".
    QWidget* w = child<QWidget>(empty, "nameEdit");
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // The focus chain also contains widgets that Tab does not stop at, such as labels, and
        // Qt's internal children, whose names start with "qt_". Both are skipped so that only the
        // form's own stops are compared.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith("qt_")) {
            w = w->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (QStringList{"nameEdit", "executableEdit", "commandLineText", "browseButton",
                                  "addVariableButton"}));

    // The arguments may span several lines; quotes and the line break must come back unchanged.
    AddExternalViewerDialog filled("rv", "/usr/bin/rv", "-a \"{FRAME_FILEPATH}\"\n-b");
    EXPECT_EQ(filled.name(), QStringLiteral("rv"));
    EXPECT_EQ(filled.executable(), QStringLiteral("/usr/bin/rv"));
    EXPECT_EQ(filled.commandLine(), QStringLiteral("-a \"{FRAME_FILEPATH}\"\n-b"));
}

TEST(AddExternalViewerDialog, VariableMenuInsertsTheNameInBracesAtTheCursor) {
    AddExternalViewerDialog dialog("v", "/bin/v", "-s  -e");
    auto* button = child<QToolButton>(dialog, "addVariableButton");
    auto* menu = button->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction* a : menu->actions()) {
        names << a->text();
    }
    EXPECT_EQ(names, AddExternalViewerDialog::frameVariables());
    // The order matters to this test as well: entries 7 and 8, triggered below, are FRAME_START
    // and FRAME_END.
    EXPECT_EQ(names, (QStringList{"FRAME_PATH", "FRAME_FILEPATH", "FRAME_HASHED_FILEPATH",
                                  "FRAME_PADDED_HASH_FILEPATH", "FRAME_FILENAME", "FRAME_BASENAME",
                                  "FRAME_EXTENSION", "FRAME_START", "FRAME_END"}));

    auto* text = child<QPlainTextEdit>(dialog, "commandLineText");
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(3);  // between the two blanks
    text->setTextCursor(cursor);
    menu->actions().at(7)->trigger();
    EXPECT_EQ(dialog.commandLine(), QStringLiteral("-s {FRAME_START} -e"));
    // "{FRAME_START}" is 13 characters long, so the cursor moves from 3 to 16, right behind the
    // inserted text. That is why the next variable lands directly after it, before the remaining
    // blank.
    EXPECT_EQ(text->textCursor().position(), 3 + 13);
    menu->actions().at(8)->trigger();
    EXPECT_EQ(dialog.commandLine(), QStringLiteral("-s {FRAME_START}{FRAME_END} -e"));

    // "+" pops the menu up beside the button's top-right corner (the
    // dialog small and at the screen's corner, so the menu fits).
    dialog.resize(200, 184);
    dialog.move(0, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Emitting the signal runs the connected code without a mouse event. The call has to return
    // with the menu still open, or the checks below would never be reached.
    button->released();
    EXPECT_TRUE(menu->isVisible());
    const QPoint expected = button->mapToGlobal(QPoint(button->width() + 2, 0));
    // Allows two pixels in total, horizontal and vertical added together, between the expected and
    // the actual position.
    EXPECT_LE((menu->pos() - expected).manhattanLength(), 2);
    menu->hide();
}

TEST(AddExternalViewerDialog, ExecutableBackslashesBecomeSlashesAndBrowseTakesOnlyExistingFiles) {
    AddExternalViewerDialog dialog("rv", "", "");
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus, and with it the focus loss tested below, is only delivered in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* exe = child<QLineEdit>(dialog, "executableEdit");
    exe->setFocus();
    QTest::keyClicks(exe, "C:\\Program Files\\rv");
    ASSERT_TRUE(exe->hasFocus());
    // Created after the typing, so it counts only signals caused by rewriting the backslashes.
    QSignalSpy edited(exe, &QLineEdit::textChanged);
    // When the field loses the focus...
    child<QLineEdit>(dialog, "nameEdit")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.executable(), QStringLiteral("C:/Program Files/rv"));
    EXPECT_EQ(edited.count(), 0);  // written back with the field's signals blocked
    // ... or Return is pressed (which also accepts the dialog).
    exe->setFocus();
    // The typed text is added to the path already converted: "C:/Program Files/rv" plus "\rv.exe"
    // must end as "C:/Program Files/rv/rv.exe".
    QTest::keyClicks(exe, "\\rv.exe");
    QTest::keyClick(exe, Qt::Key_Return);
    EXPECT_EQ(dialog.executable(), QStringLiteral("C:/Program Files/rv/rv.exe"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    QTemporaryDir dir;
    const QString real = dir.filePath("my viewer");
    // Creates an empty file; existing is enough for the path to be taken, and its name has a blank
    // to show that it is kept as it is.
    QFile(real).open(QIODevice::WriteOnly);
    // One answer per press of Browse: a file that exists, a path that does not, and an empty
    // string for a cancelled choice.
    QStringList answers{real, dir.filePath("missing"), QString()};
    QStringList asked;
    // The chooser is shared by all dialogs of the class and stands in for the file dialog, which
    // would otherwise wait for a user.
    AddExternalViewerDialog::setExecutableChooser(
        [&](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
            asked << caption << folder << filter;
            EXPECT_EQ(parent, &dialog);
            return answers.takeFirst();
        });
    auto* browse = child<QPushButton>(dialog, "browseButton");
    browse->released();
    EXPECT_EQ(dialog.executable(), real);
    // Compared after the first press only, since each later press appends three more strings.
    EXPECT_EQ(asked, (QStringList{"Choose executable", platform::SystemInfo::applicationsPath(),
                                  platform::SystemInfo::executablesFilter()}));
    browse->released();  // a path that does not exist
    browse->released();  // cancelled
    EXPECT_EQ(dialog.executable(), real);
    // The installed function refers to locals of this test, so it must be taken out before they go
    // out of scope.
    AddExternalViewerDialog::setExecutableChooser({});
}

// Nothing is validated on OK: empty names, executables and templates are
// accepted as typed.
TEST(AddExternalViewerDialog, OkAcceptsEmptyFields) {
    struct Case {
        const char* name;
        const char* executable;
        const char* arguments;
    };
    const Case cases[] = {
        {"", "/bin/v", "{frame}"},
        {"   ", "/bin/v", ""},
        {"v", "", "{frame}"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.executable + "|" + c.arguments);
        AddExternalViewerDialog dialog(c.name, c.executable, c.arguments);
        // Must exist before exec(), which does not return until the step has pressed OK.
        ModalSteps steps({ModalSteps::on<AddExternalViewerDialog>([](AddExternalViewerDialog* d) {
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        })});
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        // The name comes back exactly as given, so three blanks stay three blanks.
        EXPECT_EQ(dialog.name(), QString::fromLatin1(c.name));
        EXPECT_EQ(dialog.executable(), QString::fromLatin1(c.executable));
        EXPECT_EQ(dialog.commandLine(), QString::fromLatin1(c.arguments));
    }
}

// The stored form of a viewer joins its fields with %SEPARATOR%, so arguments containing that text
// could not be split again. The first OK therefore opens a warning instead of closing the dialog;
// only after the text is changed does the second OK end exec().
TEST(AddExternalViewerDialog, OkRefusesTheSeparatorText) {
    AddExternalViewerDialog dialog("v", "/bin/v", "a %SEPARATOR% b");
    QString warned;
    ModalSteps steps({ModalSteps::on<AddExternalViewerDialog>([](AddExternalViewerDialog* d) {
                          d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                      }),
                      ModalSteps::on<QMessageBox>([&](QMessageBox* box) {
                          warned = box->text();
                          box->button(QMessageBox::Ok)->click();
                      }),
                      ModalSteps::on<AddExternalViewerDialog>([](AddExternalViewerDialog* d) {
                          // Still open: the user mends the template.
                          d->findChild<QPlainTextEdit*>()->setPlainText("a b");
                          d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                      })});
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(warned.contains("%SEPARATOR%")) << warned.toStdString();
    EXPECT_EQ(dialog.commandLine(), QStringLiteral("a b"));
}

TEST(ConfigureExternalViewersDialog, FormAndRowsInNameOrder) {
    ConfigureExternalViewersDialog empty({});
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("External Viewers"));
    EXPECT_EQ(empty.size(), QSize(400, 300));
    auto* table = child<QTableWidget>(empty, "externalViewersTable");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(table->showGrid());
    EXPECT_FALSE(table->horizontalHeader()->isVisible() && table->isVisible());
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(child<QToolButton>(empty, "addExternalViewButton")->text(), QStringLiteral("+"));
    EXPECT_EQ(child<QToolButton>(empty, "removeExternalViewerButton")->text(), QStringLiteral("-"));
    EXPECT_EQ(child<QDialogButtonBox>(empty, "buttonBox")->standardButtons(),
              QDialogButtonBox::Close);
    EXPECT_TRUE(empty.externalViewers().isEmpty());

    // Inserted out of order on purpose of the check: the rows must follow the map's key order, not
    // the order of insertion.
    Viewers viewers;
    viewers.insert("zed", ExternalViewer("zed", "/z", "", false));
    viewers.insert("Alpha", ExternalViewer("Alpha", "/a", "{FRAME_PATH}", true));
    viewers.insert("beta", ExternalViewer("beta", "/b", "", true));
    ConfigureExternalViewersDialog dialog(viewers);
    EXPECT_EQ(rowNames(dialog), (QStringList{"Alpha", "beta", "zed"}));
    EXPECT_TRUE(enableBox(dialog, 0)->isChecked());
    EXPECT_FALSE(enableBox(dialog, 2)->isChecked());
    EXPECT_TRUE(enableBox(dialog, 0)->text().isEmpty());
    EXPECT_EQ(child<QTableWidget>(dialog, "externalViewersTable")->item(0, 0),
              nullptr);  // widgets only
    // The list is read back from a dialog nobody touched, so it must equal the input, including
    // the disabled viewer and the arguments.
    EXPECT_EQ(dialog.externalViewers(), viewers);
}

TEST(ConfigureExternalViewersDialog, AddReplaceRemoveEditAndEnableBoxes) {
    Viewers viewers;
    viewers.insert("djv", ExternalViewer("djv", "/usr/bin/djv", "{FRAME_FILEPATH}", true));
    viewers.insert("rv", ExternalViewer("rv", "/usr/bin/rv", "", true));
    ConfigureExternalViewersDialog dialog(viewers);
    auto* table = child<QTableWidget>(dialog, "externalViewersTable");
    auto* add = child<QToolButton>(dialog, "addExternalViewButton");

    // A toggle not yet read back survives the rebuild after "+".
    enableBox(dialog, 1)->setChecked(false);
    {
        ModalSteps steps({fillViewer("mplay", "/opt/h/bin/mplay", "-f {FRAME_START} {FRAME_END}")});
        // Opens the modal form and returns once it is closed. The steps therefore have to be set
        // up first, and the rows can be checked directly afterwards.
        add->released();
        EXPECT_TRUE(steps.finished());
    }
    EXPECT_EQ(rowNames(dialog), (QStringList{"djv", "mplay", "rv"}));
    EXPECT_TRUE(enableBox(dialog, 1)->isChecked());  // new viewers start enabled
    EXPECT_FALSE(enableBox(dialog, 2)->isChecked());

    // Adding under an existing name replaces that viewer.
    {
        ModalSteps steps({fillViewer("djv", "/opt/djv", "")});
        add->released();
    }
    // Still three rows: the name is the key, so the second "djv" takes the place of the first.
    EXPECT_EQ(rowNames(dialog), (QStringList{"djv", "mplay", "rv"}));
    EXPECT_EQ(dialog.externalViewers().value("djv").executable(), QStringLiteral("/opt/djv"));

    // Cancel changes nothing.
    {
        ModalSteps steps({ModalSteps::on<AddExternalViewerDialog>([](AddExternalViewerDialog* d) {
            d->findChild<QLineEdit*>("nameEdit")->setText("never");
            d->reject();
        })});
        add->released();
    }
    EXPECT_EQ(rowNames(dialog), (QStringList{"djv", "mplay", "rv"}));

    // Double click edits: the fields are the viewer's; a new name renames it
    // and the enable flag stays.
    QString seenTemplate;
    {
        ModalSteps steps({ModalSteps::on<AddExternalViewerDialog>([&](AddExternalViewerDialog* d) {
            seenTemplate = d->commandLine();
            EXPECT_EQ(d->name(), QStringLiteral("rv"));
            d->findChild<QLineEdit*>("nameEdit")->setText("rv7");
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        })});
        // Row 2 is "rv", which was switched off earlier in this test; that is what makes the check
        // of the kept flag below meaningful.
        table->cellDoubleClicked(2, 1);
    }
    EXPECT_EQ(rowNames(dialog), (QStringList{"djv", "mplay", "rv7"}));
    // A rename must also drop the old key, otherwise the viewer would be listed under both names.
    EXPECT_FALSE(dialog.externalViewers().contains("rv"));
    EXPECT_FALSE(dialog.externalViewers().value("rv7").enabled());
    {
        ModalSteps steps({fillViewer("x", "/x", "")}, 300);
        table->cellDoubleClicked(7, 0);  // no such row: nothing opens
        EXPECT_FALSE(steps.finished());
    }

    // "-" removes every selected row.
    table->selectRow(0);
    // Select without Clear keeps row 0 selected and adds row 2. With "mplay" between them,
    // removing by row number from the top would shift "rv7" from row 2 to row 1 and miss it.
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    child<QToolButton>(dialog, "removeExternalViewerButton")->released();
    EXPECT_EQ(rowNames(dialog), QStringList{"mplay"});
    // Changes only the check box; the list returned next must already reflect it, without any
    // further action in the dialog.
    enableBox(dialog, 0)->setChecked(false);
    const Viewers left = dialog.externalViewers();
    ASSERT_EQ(left.size(), 1);
    EXPECT_FALSE(left.value("mplay").enabled());
    EXPECT_EQ(left.value("mplay").commandLineArguments(),
              QStringLiteral("-f {FRAME_START} {FRAME_END}"));
}

// exec() reports Rejected although a viewer was added, so a caller has to read externalViewers()
// whatever the result is.
TEST(ConfigureExternalViewersDialog, EscapeStillKeepsTheChanges) {
    ConfigureExternalViewersDialog dialog({});
    ModalSteps steps(
        {ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
             // This call does not return until the form it opens is closed, so the next step runs
             // nested inside this one. The Escape step then finds the table as the active dialog
             // again.
             d->findChild<QToolButton*>("addExternalViewButton")->released();
         }),
         fillViewer("kept", "/k", ""),
         ModalSteps::on<ConfigureExternalViewersDialog>(
             [](ConfigureExternalViewersDialog* d) { QTest::keyClick(d, Qt::Key_Escape); })});
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(dialog.externalViewers().keys(), QStringList{"kept"});
}

TEST(ExternalViewersSetting, PreferencesButtonRoundTripKeepsQuotesAndUnreadableEntries) {
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    auto setting = config::ConfigManager::config(config::constants::configUIExternalViewers);
    // Quotes are replaced in the stored text: a double quote by ||INVERTED_COMMAS|| and a single
    // one by ||INVERTED_COMMA||.
    QVariantMap stored = ::util::externalViewersToStored(
        {{"djv", ExternalViewer("djv", "/opt/my apps/djv", "--s \"{FRAME_FILEPATH}\" 'x'", true)}});
    EXPECT_TRUE(stored.value("djv").toString().contains("||INVERTED_COMMAS||"));
    // Not satisfied by the token for double quotes, because that one has an S before its closing
    // bars.
    EXPECT_TRUE(stored.value("djv").toString().contains("||INVERTED_COMMA||"));
    // A readable entry has three parts: enabled flag, executable and arguments. This one has two,
    // so it gets no row in the table but must still survive the save.
    stored.insert("old", "two%SEPARATOR%parts");
    setting->setValue(stored, false);

    QStringList seenRows;
    QString seenTemplate;
    ModalSteps steps(
        {ModalSteps::on<ConfigureExternalViewersDialog>([&](ConfigureExternalViewersDialog* d) {
             seenRows = rowNames(*d);
             // Opens the form for "djv" on top of the table. The following step reads the decoded
             // arguments and rejects, so this visit must not alter the entry.
             d->findChild<QTableWidget*>()->cellDoubleClicked(0, 0);
         }),
         ModalSteps::on<AddExternalViewerDialog>([&](AddExternalViewerDialog* d) {
             seenTemplate = d->commandLine();
             d->reject();
         }),
         ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
             d->findChild<QToolButton*>("addExternalViewButton")->released();
         }),
         fillViewer("new", "/bin/new", "\"{FRAME_PATH}\""),
         ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
             d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
         })});
    int changes = 0;
    QObject context;
    // The context object ends the connection when the test ends, as the lambda refers to the local
    // counter and the setting is shared.
    QObject::connect(setting.get(), &config::IConfig::valueChanged, &context, [&] { ++changes; });
    // Blocks until the last step closes the table, so everything below sees the finished result.
    ui::dialog::editExternalViewersSetting(nullptr);
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(seenRows, QStringList{"djv"});
    EXPECT_EQ(seenTemplate, QStringLiteral("--s \"{FRAME_FILEPATH}\" 'x'"));
    // The whole session is saved in a single change, even though two forms were opened during it.
    EXPECT_EQ(changes, 1);
    const QVariantMap now = setting->value().toMap();
    EXPECT_EQ(now.keys(), (QStringList{"djv", "new", "old"}));
    EXPECT_EQ(now.value("djv"), stored.value("djv"));
    EXPECT_EQ(now.value("old"), QVariant("two%SEPARATOR%parts"));
    // The name is not part of the stored text; it is only the key in the map.
    EXPECT_EQ(now.value("new"),
              QVariant("true%SEPARATOR%/bin/new%SEPARATOR%||INVERTED_COMMAS||{FRAME_PATH}"
                       "||INVERTED_COMMAS||"));

    // An empty setting opens an empty table and stays empty.
    setting->setValue(QVariantMap(), false);
    ModalSteps close(
        {ModalSteps::on<ConfigureExternalViewersDialog>([&](ConfigureExternalViewersDialog* d) {
            seenRows = rowNames(*d);
            d->reject();
        })});
    ui::dialog::editExternalViewersSetting(nullptr);
    // seenRows still held "djv" from the first run, so an empty list also shows that the step ran.
    EXPECT_TRUE(seenRows.isEmpty());
    EXPECT_TRUE(setting->value().toMap().isEmpty());
}

// The list is stored whole under one key that the user's other programs
// write too: what the user changed while the dialog was open goes into
// the list as it stands when it closes, and what the others wrote
// meanwhile stays (written back whole, the list read at the opening
// dropped their viewers and brought back those they removed).
TEST(ExternalViewersSetting, AnotherProgramsEditsWhileTheDialogIsOpenAreKept) {
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    auto setting = config::ConfigManager::config(config::constants::configUIExternalViewers);
    const ExternalViewer a("a", "/bin/a", "{FRAME_PATH}", true);
    const ExternalViewer b("b", "/bin/b", "{FRAME_PATH}", true);
    const ExternalViewer c("c", "/bin/c", "{FRAME_PATH}", true);
    // The same viewer with only the flag changed, as the expected result of switching it off in
    // the table.
    ExternalViewer aOff = a;
    aOff.setEnabled(false);
    // Builds a step that emits released() on the named tool button. When this opens the form, the
    // next step in the list has to answer it.
    auto press = [](const char* button) {
        return ModalSteps::on<ConfigureExternalViewersDialog>(
            [button](ConfigureExternalViewersDialog* d) {
                d->findChild<QToolButton*>(button)->released();
            });
    };
    auto closeTable =
        ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
        });
    struct Case {
        const char* what;
        // What the user does once the other program has written.
        QList<ModalSteps::Step> user;
        Viewers expected;
        // Whether closing the table should change the setting, and so emit valueChanged once.
        bool written;
    };
    // Each expected list starts from what the other program left, "a" and "c", and applies the
    // user's single edit to it. Removing "a" thus leaves only "c". "b" must not return in any
    // case, although the table showed it when it opened.
    const std::vector<Case> cases = {
        {"closed without a change", {closeTable}, {{"a", a}, {"c", c}}, false},
        {"a viewer added",
         {press("addExternalViewButton"), fillViewer("d", "/bin/d", "{FRAME_PATH}"), closeTable},
         {{"a", a}, {"c", c}, {"d", ExternalViewer("d", "/bin/d", "{FRAME_PATH}", true)}},
         true},
        {"a viewer removed",
         {ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
              d->findChild<QTableWidget*>()->selectRow(0);  // "a"
              d->findChild<QToolButton*>("removeExternalViewerButton")->released();
          }),
          closeTable},
         {{"c", c}},
         true},
        {"a viewer switched off",
         {ModalSteps::on<ConfigureExternalViewersDialog>([](ConfigureExternalViewersDialog* d) {
             // The only edit is a check box, so there is no add or remove to signal it; the change
             // has to be noticed when the table closes.
             enableBox(*d, 0)->setChecked(false);  // "a"
             d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
         })},
         {{"a", aOff}, {"c", c}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Puts back the same starting list for each case, since the previous case left its own
        // result in the setting.
        setting->setValue(::util::externalViewersToStored({{"a", a}, {"b", b}}), false);
        // The other program adds "c" and removes "b" while the table is open.
        QList<ModalSteps::Step> all = {
            ModalSteps::on<ConfigureExternalViewersDialog>([&](ConfigureExternalViewersDialog* d) {
                // Confirms that the table was filled before the other program's write, which is
                // the situation under test.
                EXPECT_EQ(rowNames(*d), (QStringList{"a", "b"}));
                // Writes through a QSettings object instead of the setting, the way a separate
                // program would, and sync() flushes it to storage before the user's steps begin.
                const std::shared_ptr<QSettings> file =
                    config::InternalConfigManager::settings(false);
                file->setValue(config::constants::configUIExternalViewers.key,
                               ::util::externalViewersToStored({{"a", a}, {"c", c}}));
                file->sync();
            })};
        // The user's steps come after the outside write, so the dialog closes on a stored list
        // that differs from the one it opened with.
        all += k.user;
        ModalSteps steps(all);
        int changes = 0;
        QObject context;
        QObject::connect(setting.get(), &config::IConfig::valueChanged, &context,
                         [&] { ++changes; });
        ui::dialog::editExternalViewersSetting(nullptr);
        EXPECT_TRUE(steps.finished());
        // Compared as text so that a failure prints readable lines such as "a /bin/a off".
        EXPECT_EQ(described(::util::externalViewersFromStored(setting->value().toMap())),
                  described(k.expected));
        // Closing without an edit must not emit a change, even though the stored list is no longer
        // the one the dialog was opened with.
        EXPECT_EQ(changes, k.written ? 1 : 0);
    }
}

}  // namespace
