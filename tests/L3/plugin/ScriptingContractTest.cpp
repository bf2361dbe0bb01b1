// What Python sees against the scripting contract (ScriptingContract.h),
// both ways: a name Python sees that the contract lacks fails, and so does
// a name of the contract that Python does not see. Python's own names
// (dunders, the classes' common base) and Qt's (QObject's slots and
// properties) are not part of it.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSet>
#include <memory>
#include <vector>

#include "PluginTestSupport.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/RecordPythonClasses.h"
#include "plugin/integration/ScriptingContract.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "plugin/integration/SubmissionViewWrapper.h"
#include "plugin/pack/PanelPlugin.h"
#include "python/VornPython.h"
#include "ui/pluginview/PanelPluginWidget.h"

namespace {

namespace contract = plugin::integration::contract;

QStringList listed(contract::Names names) {
    QStringList out;
    for (const contract::Name& n : names) {
        out << QString::fromLatin1(n.name);
    }
    return out;
}

/// One failure per direction (and for a name listed twice), naming `what`.
void expectSameNames(const QString& what, const QStringList& seen, const QStringList& contract) {
    const QSet<QString> seenSet(seen.begin(), seen.end());
    const QSet<QString> listedSet(contract.begin(), contract.end());
    QStringList unlisted = (seenSet - listedSet).values();
    QStringList unseen = (listedSet - seenSet).values();
    unlisted.sort();
    unseen.sort();
    EXPECT_TRUE(unlisted.isEmpty()) << what.toStdString() << ": Python sees names the contract "
                                    << "lacks: " << unlisted.join(", ").toStdString();
    EXPECT_TRUE(unseen.isEmpty()) << what.toStdString() << ": the contract lists names Python "
                                  << "does not see: " << unseen.join(", ").toStdString();
    EXPECT_EQ(listedSet.size(), contract.size()) << what.toStdString() << ": a name listed twice";
}

/// The public names of a Python expression's value in the main context,
/// less those of `base` (Python's own, or our classes' common base).
QStringList publicNames(const QString& expression, const QString& base = "object") {
    plugintest::runPython(QStringLiteral("_vn_seen = sorted(n for n in set(dir(%1)) - "
                                         "set(dir(%2)) if not n.startswith('_'))\n")
                              .arg(expression, base));
    return plugintest::mainContext().getVariable("_vn_seen").toStringList();
}

/// What Python resolves on a QObject beyond QObject's own: the public
/// slots and invokables its class and bases below QObject declare.
QStringList ownMethodNames(const QMetaObject* mo) {
    QStringList out;
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.access() == QMetaMethod::Public &&
            (m.methodType() == QMetaMethod::Slot || m.methodType() == QMetaMethod::Method) &&
            !out.contains(name)) {
            out << name;
        }
    }
    return out;
}

/// Every class of PythonQt.zav the contract lists.
std::vector<const contract::PythonClass*> zavClasses() {
    std::vector<const contract::PythonClass*> out(std::begin(contract::recordClasses),
                                                  std::end(contract::recordClasses));
    out.push_back(&contract::vornUIClass);
    out.insert(out.end(), std::begin(contract::submissionClasses),
               std::end(contract::submissionClasses));
    return out;
}

QStringList zavClassNames() {
    QStringList out;
    for (const contract::PythonClass* c : zavClasses()) {
        out << c->name;
    }
    return out;
}

class ScriptingContractTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        plugin::integration::registerRecordPythonClasses();
        plugin::integration::registerSubmissionPythonClasses();
    }
};

TEST_F(ScriptingContractTest, ThePackageHoldsTheContractsClassesWithTheirMethods) {
    plugintest::runPython("import PythonQt, types\n");
    expectSameNames("PythonQt.zav", publicNames("PythonQt.zav", "types.ModuleType('m')"),
                    zavClassNames());
    for (const contract::PythonClass* c : zavClasses()) {
        const QString cls = QStringLiteral("PythonQt.zav.") + c->name;
        expectSameNames(cls, publicNames(cls, cls + ".__bases__[0]"), listed(c->methods));
    }
}

TEST_F(ScriptingContractTest, APreparedContextHoldsTheContractsNamesAndVornuiItsAttributes) {
    plugintest::ensurePython();
    PythonQtObjectPtr context = util::createNewVornPythonContext();
    context.evalScript(
        "_vn_seen = sorted(n for n in globals() if not n.startswith('_'))\n"
        "_vn_vornui = sorted(n for n in set(dir(vornui)) - set(dir(object)) "
        "if not n.startswith('_'))\n",
        Py_file_input);
    const QStringList zav = zavClassNames();
    QStringList globals;
    for (const QString& name : context.getVariable("_vn_seen").toStringList()) {
        // The classes of PythonQt.zav come in by `import *`; the context's
        // own VornUI (vornui's class) hides the program's.
        if (!zav.contains(name) || name == contract::vornUIClass.name) {
            globals << name;
        }
    }
    expectSameNames("a prepared context", globals,
                    listed(contract::namesOf(contract::contextNames)));
    expectSameNames("vornui", context.getVariable("_vn_vornui").toStringList(),
                    listed(contract::namesOf(contract::vornuiAttributes)));
}

TEST_F(ScriptingContractTest, QObjectsPythonIsHandedAnswerTheContractsMethods) {
    // A real panel: its context's vornui gains the reader as `panel`.
    plugin::PluginManager::me()->setMainWindow(window_.get());
    const QString path = writePlugin(
        "contract.py",
        "import sys\n"
        "from PythonQt import QtGui\n"
        "class UserUIPlugin(object):\n"
        "    name = 'Contract'\n"
        "    type = 'panel'\n"
        "    context = 'panel'\n"
        "    def build_layout(self):\n"
        "        sys._vn_contract_panel = vornui.panel\n"
        "        sys._vn_contract_vornui = sorted(n for n in set(dir(vornui)) - set(dir(object))\n"
        "                                         if not n.startswith('_'))\n"
        "        return QtGui.QVBoxLayout()\n");
    ui::widget::PanelPluginWidget::forgetCanEditPlugins();
    auto panel = std::make_shared<plugin::pack::PanelPlugin>(path, QString(), nullptr);
    ASSERT_NE(panel->widget(), nullptr);
    PythonQtObjectPtr main = plugintest::mainContext();
    QStringList panelVornui = main.getVariable("sys._vn_contract_vornui").toStringList();
    QStringList expectedVornui = listed(contract::namesOf(contract::vornuiAttributes));
    expectedVornui << "panel";
    expectSameNames("a panel's vornui", panelVornui, expectedVornui);

    auto* reader = main.getVariable("sys._vn_contract_panel").value<QObject*>();
    ASSERT_NE(reader, nullptr);
    // A submission form's `view` (and every SubmissionView) is this wrapper.
    plugin::integration::SubmissionViewWrapper view;
    const struct {
        const char* what;
        QObject* object;
        contract::Names names;
    } cases[] = {
        {"vornui.panel", reader, contract::namesOf(contract::panelReaderMethods)},
        {"view", &view, contract::namesOf(contract::submissionViewMethods)},
    };
    for (const auto& c : cases) {
        expectSameNames(c.what, ownMethodNames(c.object->metaObject()), listed(c.names));
        // ... and Python reaches each listed name on the object.
        main.addObject("_vn_object", c.object);
        main.addVariable("_vn_names", listed(c.names));
        plugintest::runPython(
            "_vn_seen = [n for n in _vn_names if not callable(getattr(_vn_object, n, None))]\n");
        EXPECT_EQ(main.getVariable("_vn_seen").toStringList(), QStringList()) << c.what;
    }
    plugintest::runPython("import sys\ndel _vn_object, sys._vn_contract_panel\n");
}

}  // namespace
