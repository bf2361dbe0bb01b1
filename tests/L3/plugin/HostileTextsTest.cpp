// The boxes that show the farm's and the plug-ins' texts: the farm's
// failure, a menu plug-in's question, a worker order's question and the
// plug-ins' failures. Each hostile text shows as written and no picture it
// names is opened while the box is laid out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "HostileTexts.h"
#include "PluginTestSupport.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginErrors.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "ui/dialog/AskPermission.h"

namespace {

using plugin::PluginManager;
using plugin::pack::MenuPlugin;

/// What a user saw of a box, and what the box should have shown.
struct Shown {
    // Everything read from the box, which may be more than what is expected of it.
    QStringList texts;
    // Each of these must occur in texts as a whole entry; a mere part of a longer text does not
    // count.
    QStringList expected;
};

/// The texts of the modal question `ask` opens, answered No.
QStringList shownByQuestion(const std::function<void()>& ask) {
    // The reader is queued before ask is called, because ask blocks in the modal question's event
    // loop and the timer fires inside it. The captured locals are still alive then, since this
    // function has not returned.
    QStringList texts;
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        // Read before the click, which ends the question.
        texts = vntest::shownTexts(*box);
        box->button(QMessageBox::No)->click();
    });
    ask();
    // Fails when ask returned without opening any question, for instance because a stored answer
    // was used.
    EXPECT_TRUE(asked);
    return texts;
}

/// The texts of the message box `open` shows without waiting, then closed.
QStringList shownByNewBox(const std::function<void()>& open) {
    auto boxes = [] {
        QList<QMessageBox*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                found << box;
            }
        }
        return found;
    };
    const QList<QMessageBox*> before = boxes();
    open();
    // Gives the new box its pending events, so that it is laid out before its texts are read.
    QApplication::processEvents();
    QStringList texts;
    for (QMessageBox* box : boxes()) {
        if (!before.contains(box)) {
            texts << vntest::shownTexts(*box);
            box->close();
            // Closing only hides a box by default. Deleting it keeps the boxes from piling up over
            // the many texts tried.
            delete box;
        }
    }
    return texts;
}

// Registers the "host" context, which the question plug-in below names as its own.
class HostileTextsTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        plugintest::useFakeFarm();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        MenuPlugin::addContext("host", std::make_shared<plugin::pack::MenuPluginHostContext>());
    }
    std::shared_ptr<PluginManager> m;
};

TEST_F(HostileTextsTest, EveryBoxShowsTheFarmsAndThePluginsTextsAsWritten) {
    vntest::WatchedPicture picture;
    // Without a working watched picture, a count of zero at the end would prove nothing.
    ASSERT_TRUE(picture.ok());
    // A question whose every text is the selected worker's name.
    auto question = std::make_shared<MenuPlugin>(
        writePlugin("ask.py",
                    plugintest::menuPluginCode(
                        {"name = 'Ask'", "type = 'menu'", "context = 'host'"},
                        "    def askUser(self, hosts):\n"
                        "        n = hosts[0].name\n"
                        "        return {'title': n, 'text': n, 'info_text': n + ' again',\n"
                        "                'detailed_text': n, 'buttons': ['yes', 'no']}\n")),
        QString(), nullptr);
    ASSERT_TRUE(question->valid());
    m->plugins("menu", "host").insert("Ask", question);

    // Each entry takes one hostile text, opens its kind of box with it, and returns what was seen
    // together with what should have been seen. A new kind of box needs only another entry here.
    const std::vector<std::pair<const char*, std::function<Shown(const QString&)>>> paths = {
        {"the farm's failure",
         [](const QString& t) {
             // One arg call fills both places: for the text "x" the details become "Worker x: not
             // allowed", a line break and "x".
             const QString details = QStringLiteral("Worker %1: not allowed\n%1").arg(t);
             return Shown{shownByNewBox([&] {
                              plugin::internal::showFarmFailure(QStringLiteral("Reboot"), t,
                                                                details);
                          }),
                          {t, details}};
         }},
        {"a menu plug-in's question",
         [this](const QString& t) {
             // Cleared for each text, so that a stored answer cannot keep the question from being
             // asked.
             config::InternalConfigManager::settings()->remove(
                 std::dynamic_pointer_cast<MenuPlugin>(m->plugin("menu", "host", "Ask"))
                     ->questionKey());
             window_->selectWorker(t, "idle");
             const QStringList texts =
                 shownByQuestion([this] { m->runAction("menu", "host", "Ask"); });
             // The plug-in reads hosts[0], so the worker of this text must be gone before the next
             // one is selected.
             window_->workers.clear();
             return Shown{texts, {t, t + " again"}};
         }},
        {"a worker order's question",
         [](const QString& t) {
             // A key used just for this test, cleared before each question so that the question
             // does appear.
             const QString key = QStringLiteral("showDialog/VORNUI_TEST_HOSTILE_ORDER");
             config::InternalConfigManager::settings(false)->remove(key);
             const QString text = QStringLiteral("Rebooting host(s) %1").arg(t);
             return Shown{shownByQuestion([&] {
                              ui::dialog::askPermissionAndRun(QStringLiteral("Reboot host(s)?"),
                                                              text, t, key, [] {});
                          }),
                          {text, t}};
         }},
        {"a plug-in's failure",
         [](const QString& t) {
             // The same text stands in for the error's message and for the plug-in's name, so both
             // the sentence about the failure and the "ValueError: ..." line have to show it
             // unchanged.
             const PythonQtError error{QStringLiteral("ValueError"), t, t, QString()};
             return Shown{shownByNewBox([&] { plugin::showPluginError(t, error); }),
                          {QStringLiteral("The plug-in \"%1\" failed.").arg(t),
                           QStringLiteral("ValueError: %1").arg(t)}};
         }},
        {"plug-in files not loaded",
         [](const QString& t) {
             return Shown{shownByNewBox([&] { plugin::showPluginLoadErrors({t}); }), {t}};
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.first);
        for (const QString& text : vntest::hostileTexts(picture.path())) {
            SCOPED_TRACE(text.toStdString());
            const Shown shown = path.second(text);
            for (const QString& expected : shown.expected) {
                // The comparison is on whole strings, so a box that swallowed or altered any
                // character of the text fails.
                EXPECT_TRUE(shown.texts.contains(expected))
                    << "shown: " << shown.texts.join(" | ").toStdString();
            }
        }
        // Checked once per kind of box, after all its texts; the trace therefore names the kind of
        // box but not the single text.
        EXPECT_EQ(picture.opened(), 0) << "a picture named by a text was read";
    }
}

}  // namespace
