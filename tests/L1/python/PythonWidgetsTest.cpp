// Qt widgets across the language border, the console, and a clean exit of a
// program whose Python made widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include "BuildPaths.h"
#include "PythonTestSupport.h"
#include "python/PythonQtScriptingConsole.h"
#include "util/BoundedOutput.h"

namespace {

// Something for Python to reach through Qt's meta-object: a property to read and set, and slots
// taking a number and a list.
class Calculator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int base READ base WRITE setBase)
public:
    int base() const { return base_; }
    void setBase(int b) { base_ = b; }
public slots:
    int add(int x) { return base_ + x; }
    QString join(const QStringList& parts) { return parts.join(QLatin1Char('+')); }

private:
    int base_ = 10;
};

class PythonWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pytest::ensurePython();
        context = PythonQt::self()->createUniqueModule();
    }
    PythonQtObjectPtr context;
};

TEST_F(PythonWidgetsTest, QObjectSlotsAndPropertiesAreReachable) {
    Calculator calc;
    context.addObject("calc", &calc);
    // The property starts at 10; setting it to 5 from Python goes through setBase, so add(3) gives
    // 8 rather than 13.
    context.evalScript(QStringLiteral(
        "calc.base = 5\nr = calc.add(3)\nj = calc.join(['a', 'b'])\nb = calc.base\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    EXPECT_EQ(context.getVariable("r").toInt(), 8);
    EXPECT_EQ(context.getVariable("j").toString(), "a+b");
    EXPECT_EQ(context.getVariable("b").toInt(), 5);
    EXPECT_EQ(context.getVariable("calc").value<QObject*>(), &calc);
}

TEST_F(PythonWidgetsTest, DeletedQObjectRaisesInsteadOfCrashing) {
    auto* calc = new Calculator;
    context.addObject("calc", calc);
    // The name calc still exists in Python after this; the next call must notice that the object
    // behind it is gone.
    delete calc;
    context.evalScript(QStringLiteral(
        "try:\n    calc.add(1)\n    r = 'called'\nexcept RuntimeError:\n    r = 'raised'\n"));
    EXPECT_EQ(context.getVariable("r").toString(), "raised");
}

TEST_F(PythonWidgetsTest, LayoutBuiltInPythonShowsInsideACppWidget) {
    QWidget host;
    // The widget crosses as a plain number, which shiboken2.wrapInstance turns into a Python
    // object around the existing host.
    context.addVariable("host_address", QVariant::fromValue(reinterpret_cast<quintptr>(&host)));
    context.evalScript(
        QStringLiteral("import shiboken2\n"
                       "from PythonQt import QtGui\n"
                       "host = shiboken2.wrapInstance(host_address, QtGui.QWidget)\n"
                       "layout = QtGui.QVBoxLayout(host)\n"
                       "label = QtGui.QLabel('made in Python')\n"
                       "layout.addWidget(label)\n"
                       "button = QtGui.QPushButton('press')\n"
                       "layout.addWidget(button)\n"
                       "button_address = shiboken2.getCppPointer(button)[0]\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    // isVisible is true only once the window holding the label is shown.
    host.show();
    QApplication::processEvents();
    ASSERT_NE(host.layout(), nullptr);
    EXPECT_EQ(host.layout()->count(), 2);
    auto* label = host.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "made in Python");
    EXPECT_TRUE(label->isVisible());
    // The address Python reported is turned back into a pointer and compared with the button Qt
    // finds under host, which shows that both sides mean one object.
    auto* button =
        reinterpret_cast<QPushButton*>(context.getVariable("button_address").value<quintptr>());
    EXPECT_EQ(button, host.findChild<QPushButton*>());
    EXPECT_EQ(button->text(), "press");
}

TEST_F(PythonWidgetsTest, ConsoleRunsLinesKeepsHistoryAndShowsBothOutputs) {
    PythonQtScriptingConsole console(nullptr, context);
    console.executeLine(QStringLiteral("x = 6 * 7"));
    console.executeLine(QStringLiteral("x"));
    console.executeLine(QStringLiteral("def f():"));
    console.executeLine(QStringLiteral("    return 'from f'"));
    // An empty line ends the open def block, as in Python's own prompt; the transcript shows it as
    // a bare "... ".
    console.executeLine(QString());
    console.executeLine(QStringLiteral("print(f())"));
    console.executeLine(QStringLiteral("1/0"));
    const QString text = console.outputText();
    EXPECT_TRUE(text.contains(">>> x = 6 * 7\n>>> x\n42\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(">>> def f():\n...     return 'from f'\n... \n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(">>> print(f())\nfrom f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ZeroDivisionError")) << text.toStdString();
    EXPECT_EQ(context.getVariable("x").toInt(), 42);

    // Seven lines were run, but the empty one isn't kept, which leaves 6.
    EXPECT_EQ(console.history().size(), 6);
    QLineEdit* input = console.inputLine();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(input, &up);
    EXPECT_EQ(input->text(), "1/0");
    QApplication::sendEvent(input, &up);
    EXPECT_EQ(input->text(), "print(f())");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down leads back to the newest line, and one step past it to an empty input.
    QApplication::sendEvent(input, &down);
    EXPECT_EQ(input->text(), "1/0");
    QApplication::sendEvent(input, &down);
    EXPECT_EQ(input->text(), "");

    // Typing and Return runs the line too.
    input->setText(QStringLiteral("y = 1"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    EXPECT_EQ(context.getVariable("y").toInt(), 1);
}

TEST_F(PythonWidgetsTest, TheConsoleKeepsTheLastPartOfEndlessOutput) {
    PythonQtScriptingConsole console(nullptr, context);
    // Zeros first, then ones, so it can be told which part was dropped.
    console.executeLine(QStringLiteral("print('0' * 300000); print('1' * 300000)"));
    console.executeLine(QStringLiteral("print('the end')"));
    const QString text = console.outputText();
    EXPECT_TRUE(text.startsWith(util::droppedOutputNote() + "\n")) << text.left(200).toStdString();
    // The bound is the box's size and a quarter more, plus the note and two characters.
    EXPECT_LE(text.size(), util::kOutputBoxChars * 5 / 4 + util::droppedOutputNote().size() + 2);
    EXPECT_TRUE(text.endsWith(">>> print('the end')\nthe end\n")) << text.right(200).toStdString();
    // Six zeros in a row can only come from the printed text: the 300000 in the echoed command has
    // five.
    EXPECT_FALSE(text.contains(QStringLiteral("000000")));
}

// Each insertion into the box lays its text out again: a run printing line
// by line must not pay that for every line, in order and colours kept, and
// what waits for the box must not grow without end either.
TEST_F(PythonWidgetsTest, TheConsoleTakesARunsManyPrintsInFewInsertions) {
    PythonQtScriptingConsole console(nullptr, context);
    auto* box = console.findChild<QPlainTextEdit*>(QStringLiteral("consoleOutput"));
    ASSERT_NE(box, nullptr);
    int insertions = 0;
    // Counting only changes that add text leaves out those that merely remove some, as when old
    // output is dropped.
    QObject::connect(box->document(), &QTextDocument::contentsChange,
                     [&insertions](int, int, int added) { insertions += added > 0 ? 1 : 0; });
    // Imported beforehand, so that the 3000 prints below are one line, and so one run.
    console.executeLine(QStringLiteral("import sys"));
    // What waits goes in at each turn of the event loop, which a running
    // line turns every tenth of a second: a slow machine (the address
    // checker, a loaded machine) takes more turns. Printed one by one, the
    // lines were an insertion each.
    QElapsedTimer clock;
    clock.start();
    // 2999 prints and one to stderr make 3000. Assigning the list to _ keeps the console from
    // echoing it.
    console.executeLine(QStringLiteral(
        "_ = [print('line', i) for i in range(2999)] + [print('oops', file=sys.stderr)]"));
    const QString text = console.outputText();
    // Twelve insertions are granted in any case and two more for each full tenth of a second: 450
    // ms allow 12 + 2 * 4 = 20.
    EXPECT_LE(insertions, 12 + 2 * (clock.elapsed() / 100))
        << "insertions for 3000 prints in " << clock.elapsed() << " ms";
    EXPECT_TRUE(text.contains("\nline 0\nline 1\nline 2\n")) << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("line 2998\noops\n")) << text.right(200).toStdString();
    // The error text is red, the output before it is not.
    const QTextBlock oops = box->document()->findBlockByNumber(box->document()->blockCount() - 2);
    ASSERT_EQ(oops.text(), "oops");
    EXPECT_EQ(oops.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_NE(oops.previous().begin().fragment().charFormat().foreground().color(),
              QColor(Qt::red));

    // Far more than the box keeps, in small pieces in one run: the note, then
    // only the end, nothing of the earlier output before it.
    const int before = insertions;
    clock.restart();
    // 70,000 lines of seven digits and a line break make 560,000 characters.
    console.executeLine(QStringLiteral("_ = [print('%07d' % i) for i in range(70000)]"));
    // Taken right after the run, so time spent on the checks below grants no further insertions.
    const qint64 turns = clock.elapsed() / 100;
    const QString kept = console.outputText();
    EXPECT_TRUE(kept.startsWith(util::droppedOutputNote() + "\n")) << kept.left(200).toStdString();
    EXPECT_FALSE(kept.contains(QStringLiteral("oops\n")));
    // Zero is the first number printed, so its line must be among those dropped.
    EXPECT_FALSE(kept.contains(QStringLiteral("\n0000000\n")));
    EXPECT_TRUE(kept.endsWith("0069998\n0069999\n")) << kept.right(200).toStdString();
    EXPECT_LE(kept.size(), util::kOutputBoxChars * 5 / 4 + util::droppedOutputNote().size() + 2);
    EXPECT_LE(insertions - before, 28 + 2 * turns)
        << "insertions for 70,000 prints in " << clock.elapsed() << " ms";
}

// Runs a separate program, since the thing to check is how a process ends after Python made
// widgets in it.
TEST(PythonExit, ProgramWithPythonWidgetsExitsCleanly) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program open its window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(vntest::qBuiltPath(VN_PYTHON_EXIT_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // A crash while the program shuts down shows here as CrashExit, even when its output was
    // already complete.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    // Proves that the widgets existed; a program that quit early could also end with code 0.
    EXPECT_TRUE(out.contains("window shown with 3 children"))
        << out.toStdString() << err.toStdString();
}

}  // namespace

#include "PythonWidgetsTest.moc"
