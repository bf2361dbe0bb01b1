// The builder's table of type names, its checks, and the defaults menu
// that input widgets offer administrators.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <set>

#include "InputTestSupport.h"
#include "config/InternalConfigManager.h"
#include "plugin/PrintArguments.h"
#include "ui/WidgetBuilder.h"
#include "ui/widget/inputs/StringWidget.h"

namespace {

using vntest::InputTest;

// The smallest description an argument can be built from here: a type and no default, so what a
// test sees comes from the type alone.
QVariantMap typed(const QString& type) {
    return QVariantMap{{QStringLiteral("type"), type}};
}

// Texts are gathered in the order of the menu's actions, so comparing the result with a list
// checks the order and the number of entries as well as their wording.
QStringList entries(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts.append(action->text());
    }
    return texts;
}

// Each refusal is caught as the text of the failed check, so the messages themselves are under
// test. The wrong names show that neither case nor a trailing space is forgiven: "Int" gives "No
// such widget type 'Int' for argument 'odd'".
TEST_F(InputTest, NamesMatchExactlyAndUnknownNamesAreRefused) {
    for (const char* wrong : {"Int", "FLOAT", "string ", "group"}) {
        const QString message = vntest::failedCheck([&] { argument(typed(wrong), "odd"); });
        EXPECT_EQ(message,
                  QStringLiteral("No such widget type '%1' for argument 'odd'").arg(wrong));
    }
    auto text = argument(typed("string"));
    // Reading a value under an unknown name does not fail a check but answers with the text
    // "Invalid". Only the empty name, tried next, is refused outright.
    EXPECT_EQ(ui::WidgetBuilder::widgetValue(text->widget(), "Int"), QVariant("Invalid"));
    EXPECT_EQ(vntest::failedCheck([&] { ui::WidgetBuilder::widgetValue(text->widget(), ""); }),
              "Invalid widget type");
    EXPECT_EQ(vntest::failedCheck([&] { ui::WidgetBuilder::labelAlignment("Int"); }),
              "Non existent widget type 'Int'");
    // Here the name is a known one and the widget is at fault: a string input is offered as an
    // "int".
    EXPECT_EQ(
        vntest::failedCheck([&] { ui::WidgetBuilder::setValue("int", text->widget(), "1", true); }),
        "Trying to set an invalid widget");
    // A known name gets as far as its factory, and it is the factory that turns away a widget of
    // another kind.
    EXPECT_EQ(vntest::failedCheck([&] { ui::WidgetBuilder::widgetValue(text->widget(), "bool"); }),
              "Invalid widget passed to BoolWidgetFactory");
}

// Factories are compared as pointers: names that share one must yield the very same object, not
// merely an equal one.
TEST_F(InputTest, SharedNamesShareOneFactory) {
    using ui::WidgetBuilder;
    EXPECT_EQ(WidgetBuilder::factory("float"), WidgetBuilder::factory("ChoiceValue"));
    EXPECT_EQ(WidgetBuilder::factory("string"), WidgetBuilder::factory("name"));
    EXPECT_EQ(WidgetBuilder::factory("bool"), WidgetBuilder::factory("boolean"));
    EXPECT_EQ(WidgetBuilder::factory("bool"), WidgetBuilder::factory("flag"));
    EXPECT_EQ(WidgetBuilder::factory("path"), WidgetBuilder::factory("combo_path"));
    EXPECT_EQ(WidgetBuilder::factory("filename"), WidgetBuilder::factory("combo_file"));
    EXPECT_NE(WidgetBuilder::factory("path"), WidgetBuilder::factory("filename"));
    const QStringList names = WidgetBuilder::typeNames();
    EXPECT_EQ(names.size(), 20);
    // Raw pointers in a set collapse shared factories. The equalities above account for six
    // surplus names (one each for float, string, path and filename, two for bool), and 20 - 6 =
    // 14, so a further name that shared a factory would lower the count.
    std::set<ui::IWidgetFactory*> distinct;
    for (const QString& name : names) {
        distinct.insert(WidgetBuilder::factory(name).get());
    }
    EXPECT_EQ(distinct.size(), 14u);  // two path factories: directories and files
    for (const QString& name : WidgetBuilder::typeNames()) {
        const bool tall =
            QStringList{"text", "list", "table", "selectorString", "reservations", "requirements"}
                .contains(name);
        // The name is streamed into the failure text because the loop would otherwise not tell
        // which type was misaligned.
        EXPECT_EQ(WidgetBuilder::labelAlignment(name), tall ? Qt::AlignTop : Qt::AlignVCenter)
            << name.toStdString();
    }
}

TEST_F(InputTest, OnlyAdministratorsGetTheDefaultsMenu) {
    // Built before the administrator flag is set, since the flag has to be in place when an input
    // is constructed for it to get the custom menu policy.
    auto plain = argument(typed("string"));
    EXPECT_NE(plain->widget()->contextMenuPolicy(), Qt::CustomContextMenu);

    setAdministrator(true);
    auto admin = argument(typed("string"));
    EXPECT_EQ(admin->widget()->contextMenuPolicy(), Qt::CustomContextMenu);
    // The caller owns the menu it gets. Declared after the input, it is also destroyed before it.
    std::unique_ptr<QMenu> menu(admin->widget()->buildContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu.get()), (QStringList{"Save as default", "Reset"}));

    // A widget bound to nothing has no menu at all.
    ui::widget::StringWidget loose(nullptr);
    EXPECT_EQ(loose.buildContextMenu(), nullptr);
}

TEST_F(InputTest, AnInputDestroyedWhileItsMenuOpensOrIsOpenLeavesNothingBehind) {
    // The form's search makes its result inputs again on each change of
    // its text, destroying the earlier ones: a key handled while the menu
    // of such an input is about to open or is open takes the input, and
    // its menu with it, away under the menu's code.
    // Settled as the program's start settles it: asked for the first time
    // while the menu is built, the supervisor contact turns the loop too.
    config::InternalConfigManager::supportsCentralizedPreferences();
    setAdministrator(true);
    auto arg = argument(typed("string"));
    enum class When { BeforeTheMenuShows, WhileItIsOpen };
    for (const When when : {When::BeforeTheMenuShows, When::WhileItIsOpen}) {
        SCOPED_TRACE(when == When::BeforeTheMenuShows ? "before it shows" : "while it is open");
        // Nobody here owns the input; the timers below delete it. The guarded pointer turns null
        // at that moment, which is how the rest of the round learns that it is gone.
        QPointer<ui::widget::Widget> input(arg->constructWidget());
        ASSERT_FALSE(input.isNull());
        input->show();
        if (when == When::BeforeTheMenuShows) {
            // A zero timer fires only once an event loop turns, so the input is still alive when
            // the signal is emitted and goes in the first turn after that. The guarded pointer is
            // copied, and deleting null would be harmless.
            QTimer::singleShot(0, [input] { delete input.data(); });
        }
        // Closes the menu should it open (after destroying the input, for
        // the second case); bounded by its count of turns.
        int turns = 0;
        bool menuShown = false;
        QTimer closer;
        closer.setInterval(10);
        // The handler holds the round's locals by reference. The timer is declared after them and
        // so dies first, and no tick can reach a local that is gone.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup != nullptr) {
                menuShown = true;
                if (!input.isNull()) {
                    delete input.data();  // the menu goes with it
                }
                // Asked afresh, because deleting the input may have destroyed the popup and left
                // the earlier pointer dangling.
                if (QWidget* left = QApplication::activePopupWidget()) {
                    left->close();
                }
            }
            // At 10 ms a tick, 500 turns give up after about five seconds. The tick that finds the
            // popup does not stop the timer; the next one does, once it sees neither popup nor
            // input.
            if (++turns > 500 || (popup == nullptr && input.isNull())) {
                closer.stop();
            }
        });
        closer.start();
        ASSERT_FALSE(input.isNull());
        // Emitting runs the connected code before returning. Nothing else in the round turns the
        // event loop, so both timers have to fire within this call for the checks below to hold.
        emit input->customContextMenuRequested(QPoint(2, 2));
        closer.stop();
        EXPECT_TRUE(input.isNull());
        // An input destroyed beforehand must not open a menu at all; in the other round the menu
        // must really have been seen, or the test would prove nothing.
        EXPECT_EQ(menuShown, when == When::WhileItIsOpen);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(InputTest, LevelsGiveOverridableAndMandatedEntries) {
    setAdministrator(true);
    // A static switch that outlives the test, which is why the last line turns it off again.
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
    ui::widget::Widget::setLevelNamesSource([] {
        return QStringList{"User Defaults", "Factory Defaults", "Studio Defaults",
                           "Project Defaults"};
    });
    auto arg = argument(typed("string"));
    std::unique_ptr<QMenu> menu(arg->widget()->buildContextMenu());
    ASSERT_EQ(entries(menu.get()), (QStringList{"Save default", "Reset"}));
    const QMenu* save = menu->actions().first()->menu();
    // The source lists User, Factory, Studio, Project; the menu shows them backwards and leaves
    // out the factory level.
    EXPECT_EQ(entries(save), (QStringList{"Project Defaults", "Studio Defaults", "User Defaults"}));
    EXPECT_EQ(entries(save->actions().first()->menu()), (QStringList{"Overridable", "Mandated"}));

    // Mandating disables the widget; its menu then offers only the clearing.
    arg->widget()->saveDefaults("Studio Defaults", true);
    EXPECT_FALSE(arg->widget()->isEnabled());
    EXPECT_TRUE(arg->widget()->readOnlyMark());
    std::unique_ptr<QMenu> locked(arg->widget()->buildContextMenu());
    EXPECT_EQ(entries(locked.get()), (QStringList{"Clear mandated default"}));
    arg->widget()->clearDefault();
    EXPECT_TRUE(arg->widget()->isEnabled());

    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
}

TEST_F(InputTest, ResetAndLocalDefaultsGoThroughTheText) {
    // Traced by value: 3 is reset to the declared 7, then 11 is saved as the default, and loading
    // it replaces the 2 set in between. The saved default is not a mandated one, so the argument
    // stays writable.
    auto arg = argument(QVariantMap{{"type", "int"}, {"default", 7}});
    arg->setStringValue("3", true);
    arg->widget()->reset();
    EXPECT_EQ(arg->stringValue(), "7");
    arg->setStringValue("11", true);
    arg->widget()->saveDefault();
    arg->setStringValue("2", true);
    arg->loadDefault();
    EXPECT_EQ(arg->stringValue(), "11");
    EXPECT_FALSE(arg->readOnly());
}

// Kept outside the test because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList printed;
void keepPrinted(QtMsgType, const QMessageLogContext&, const QString& text) {
    printed << text;
}

TEST_F(InputTest, TheArgumentsPrintPageByPageWithTheirValues) {
    auto first = argument(QVariantMap{{"type", "int"}, {"default", 7}}, "frames");
    auto second = argument(QVariantMap{{"type", "string"}, {"default", "beauty"}}, "pass");
    ArgumentMap render;
    render.insert("frames", first);
    render.insert("pass", second);
    ArgumentMap empty;
    PagedArgumentMap pages;
    // "Render" goes in before "Nothing" and is expected first in the output, so the pages must
    // keep their order of insertion rather than be sorted by name.
    pages.insert("Render", render);
    pages.insert("Nothing", empty);
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepPrinted);
    plugin::printPagedArgumentMap(pages);
    // Put back before the first assertion: a failing ASSERT leaves the test at once and would
    // otherwise leave the handler installed.
    qInstallMessageHandler(previous);
    // Two page names and two arguments make four messages; a page without arguments still prints
    // its name. The reads by index below rely on this count.
    ASSERT_EQ(printed.size(), 4) << printed.join('|').toStdString();
    EXPECT_EQ(printed.at(0), "\"Render\"");
    // A tab, the name and the value, as Qt's debug stream writes them.
    EXPECT_TRUE(printed.at(1).startsWith("\t \"frames\" QVariant(") && printed.at(1).endsWith("7)"))
        << printed.at(1).toStdString();
    EXPECT_EQ(printed.at(2), "\t \"pass\" QVariant(QString, \"beauty\")");
    EXPECT_EQ(printed.at(3), "\"Nothing\"");
}

}  // namespace
