#pragma once
// Shared pieces of the submission tests: the interpreter with the farm's
// Python files and the submission classes, a main window, plug-in files
// written into a private folder, message boxes answered and recorded, and
// a simulated farm that the farm's Python module talks to.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "FarmSimFixture.h"
#include "TempFolder.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQtObjectPtr.h"

namespace subtest {

void ensurePython();
PythonQtObjectPtr mainContext();
/// Runs statements in the main context; a Python error fails the test.
void runPython(const QString& script);
/// The value of a Python expression in the main context.
QVariant pythonValue(const QString& expression);
QVariant pythonValueIn(PythonQtObjectPtr context, const QString& expression);

/// Answers every message box that opens (OK, or the button given) and
/// keeps its title and text, while it lives.
class BoxWatcher : public QObject {
    Q_OBJECT
public:
    /// A patient watcher leaves a box for one more round, so that a test's
    /// own watcher answers it first.
    explicit BoxWatcher(int intervalMs = 10, bool patient = false);
    QStringList titles;
    QStringList texts;
    QStringList informative;
    /// The parent of each box seen (null for a box without one).
    QList<QWidget*> parents;
    QString all() const { return (titles + texts + informative).join(QStringLiteral(" | ")); }

private:
    void look();
    QTimer timer_;
    bool patient_ = false;
    // Boxes seen once, by guarded pointer: a box of a later call often
    // lies at the address of one that is gone (they live on the stack of
    // the code that shows them), and must not count as seen.
    QList<QPointer<QMessageBox>> seen_;
};

/// A fresh registry with a main window, an empty plug-in folder, central
/// preferences off, the farm's vn pointed at nothing in particular.
class SubmissionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString writePlugin(const QString& relative, const QString& code);
    QString folder() const { return QString::fromStdString(dir_.path()); }
    /// Loads the folder's plug-ins and returns the named one.
    std::shared_ptr<plugin::pack::SubmissionPlugin> load(const QString& name);
    std::shared_ptr<plugin::pack::SubmissionPlugin> loadShipped(const QString& name);

    vntest::TempFolder dir_{"submission"};
    std::unique_ptr<QMainWindow> window_;
    /// Answers, slowly, every box no test watches, so none can hang a test.
    std::unique_ptr<BoxWatcher> safety_;
};

/// SubmissionTest with a simulated farm that vn talks to.
class SubmissionFarmTest : public SubmissionTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// The farm's job as the farm's Python module reads it back.
    QVariantMap farmJob(int id);
    std::unique_ptr<FarmSimRunner> farm_;
};

/// A plug-in file text: one own type with the given pages of fields, each
/// field "Page|Name|{definition}".
QString pluginCode(const QString& typeName, const QString& attributes, const QStringList& fields,
                   const QString& extra = QString());

}  // namespace subtest
