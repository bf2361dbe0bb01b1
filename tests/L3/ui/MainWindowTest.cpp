// The main window's shell: docks by name, menus, the administrator's extras,
// the error bar and the title.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "HostileTexts.h"
#include "ModalAnswers.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "UnwritableFolder.h"
#include "WindowTestSupport.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "farm/CachedFarmQueries.h"
#include "farm/SupervisorWatch.h"
#include "model/DataModelManager.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "python/PythonQtWatchdog.h"
#include "type/VornJob.h"
#include "ui/DockScrolling.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/SubmitMenu.h"
#include "ui/ThemeManager.h"
#include "ui/dialog/OpenAddress.h"
#include "ui/util/ChangeFeedPorts.h"
#include "ui/util/WebSocketClient.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/AdministrationWidget.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "version/Version.h"

namespace {

QStringList actionTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text().trimmed());
    }
    return texts;
}

using MainWindowTest = WindowFarmTest;

TEST_F(MainWindowTest, BuildsEveryDockUnderItsName) {
    for (const char* name :
         {"MainCustomJobDock", "MainCustomWorkerDock", "framesDock", "instancesDock",
          "runningInstancesDock", "previewDock", "consoleDock", "stdoutDock", "stderrDock",
          "jobPropertiesDock", "thumbnailsDock", "jobInternalsDock", "logDock",
          "hostPropertiesDock", "hostConfigurationDock"}) {
        QDockWidget* d = dock(QString::fromLatin1(name));
        ASSERT_NE(d, nullptr) << name;
        EXPECT_TRUE(d->windowTitle().startsWith("  ")) << name;
        EXPECT_TRUE(d->windowTitle().endsWith("   ")) << name;
    }
    EXPECT_EQ(dock("jobInternalsDock")->windowTitle(), QStringLiteral("  Job Internals   "));
    for (const char* gone : {"securityDock", "customJobDock", "customWorkerDock", "pipelineDock"}) {
        EXPECT_EQ(dock(QString::fromLatin1(gone)), nullptr) << gone;
    }
    EXPECT_EQ(window().centralWidget(), nullptr);
    EXPECT_FALSE(window().form()->preferencesAction->isEnabled());
    EXPECT_EQ(actionTexts(window().form()->menuSubmit), QStringList{"Loading..."});
}

// The form holds stand-ins where the window puts its own list docks, its
// pipeline dock and, once a job's frames are shown, its previewer; the
// window keeps none of them. The host configuration, administration and
// access-rights panels are the form's own.
TEST_F(MainWindowTest, TheFormsStandInsGiveWayToTheWindowsOwnDocks) {
    {
        QMainWindow bare;
        Ui_VornUIMainWindow form;
        form.setupUi(&bare);
        struct StandIn {
            const char* name;
            QDockWidget* dock;
            bool listDock;
            Qt::DockWidgetArea area;
            const char* title;  // null: the form gives none
            const char* contents;
        };
        const StandIn standIns[] = {
            {"customJobDock", form.customJobDock, true, Qt::TopDockWidgetArea, nullptr,
             "dockWidgetContents"},
            {"customWorkerDock", form.customWorkerDock, true, Qt::TopDockWidgetArea, nullptr,
             "dockWidgetContents_2"},
            {"pipelineDock", form.pipelineDock, false, Qt::RightDockWidgetArea, "Pipeline",
             "dockWidgetContents_3"},
        };
        for (const StandIn& s : standIns) {
            SCOPED_TRACE(s.name);
            ASSERT_NE(s.dock, nullptr);
            EXPECT_EQ(s.dock, bare.findChild<QDockWidget*>(QString::fromLatin1(s.name)));
            EXPECT_EQ(qobject_cast<ui::widget::CustomModelViewDock*>(s.dock) != nullptr,
                      s.listDock);
            EXPECT_EQ(qobject_cast<ui::widget::PipelineDock*>(s.dock) != nullptr, !s.listDock);
            EXPECT_EQ(bare.dockWidgetArea(s.dock), s.area);
            if (s.title != nullptr) {
                EXPECT_EQ(s.dock->windowTitle(), QString::fromLatin1(s.title));
            }
            ASSERT_NE(s.dock->widget(), nullptr);
            EXPECT_EQ(s.dock->widget()->objectName(), QString::fromLatin1(s.contents));
        }
        ASSERT_NE(form.pushButton, nullptr);
        EXPECT_EQ(form.pushButton->text(), QStringLiteral("PushButton"));
        EXPECT_EQ(form.pushButton->parentWidget(), form.dockWidgetContents);
        EXPECT_EQ(form.horizontalLayout_5->indexOf(form.pushButton), 0);
        ASSERT_NE(form.previewWidget, nullptr);
        EXPECT_EQ(form.previewWidget->parentWidget(), form.previewDockContents);
        EXPECT_EQ(form.verticalLayout_16->indexOf(form.previewWidget), 0);

        // The panels the form makes itself, each of its own class in its
        // dock's place; the access-rights panel is the security dock's
        // content, made without a parent.
        struct Panel {
            const char* name;
            QWidget* widget;
            const char* className;
            QLayout* layout;
            QDockWidget* dock;
        };
        const Panel panels[] = {
            {"hostConfigurationWidget", form.hostConfigurationWidget,
             "ui::widget::HostConfigurationWidget", form.verticalLayout_21,
             form.hostConfigurationDock},
            {"administrationWidget", form.administrationWidget, "ui::widget::AdministrationWidget",
             form.verticalLayout_22, form.administrationDock},
            {"securityDockContents", form.securityDockContents, "ui::widget::SecurityWidget",
             nullptr, form.securityDock},
        };
        for (const Panel& p : panels) {
            SCOPED_TRACE(p.name);
            ASSERT_NE(p.widget, nullptr);
            EXPECT_STREQ(p.widget->metaObject()->className(), p.className);
            EXPECT_EQ(p.widget->objectName(), QString::fromLatin1(p.name));
            if (p.layout != nullptr) {
                EXPECT_EQ(p.layout->indexOf(p.widget), 0);
            } else {
                EXPECT_EQ(p.dock->widget(), p.widget);
            }
        }
    }

    auto& w = window();
    auto* form = w.form();
    EXPECT_EQ(form->customJobDock, w.mainJobDock());
    EXPECT_EQ(form->customWorkerDock, w.mainWorkerDock());
    EXPECT_EQ(form->pipelineDock, nullptr);  // a non-administrator has none
    EXPECT_EQ(form->pushButton, nullptr);
    EXPECT_EQ(form->previewWidget, nullptr);
    for (const char* gone : {"pushButton", "dockWidgetContents_2", "dockWidgetContents_3"}) {
        EXPECT_EQ(w.findChild<QWidget*>(QString::fromLatin1(gone)), nullptr) << gone;
    }
    EXPECT_EQ(w.findChild<ui::widget::PreviewWidget*>(), nullptr);
    EXPECT_EQ(w.findChildren<ui::widget::CustomModelViewDock*>().size(), 2);
    w.init();
    w.show();
    ASSERT_TRUE(vntest::spinUntil([&] { return w.mainJobDock()->items().size() >= 2; }, 15000));
    // The previewer comes when the preview dock shows, not with a job's
    // frames while the dock is a tab behind another.
    const int id =
        std::dynamic_pointer_cast<type::VornJob>(w.mainJobDock()->items().at(0)->element())->id;
    w.selectJob(id);
    vntest::spinFor(500);
    EXPECT_EQ(w.previewWidget(), nullptr);
    dock("previewDock")->raise();
    ASSERT_TRUE(vntest::spinUntil([&] { return w.previewWidget() != nullptr; }, 15000));
    EXPECT_EQ(w.findChildren<ui::widget::PreviewWidget*>().size(), 1);
    EXPECT_EQ(ui::dockContents(dock("previewDock")), w.previewWidget());
}

TEST_F(MainWindowTest, PanelsMenuListsTheDocksInOrder) {
    window().init();
    const QStringList texts = actionTexts(window().form()->menuPanels);
    const QStringList expected = {"Add custom view",
                                  "Jobs",
                                  "Workers",
                                  "Frames",
                                  "Instances",
                                  "Running Instances",
                                  "-",
                                  "Job Properties",
                                  "Stdout Log",
                                  "Stderr Log",
                                  "Preview",
                                  "Thumbnails",
                                  "Job Internals",
                                  "-",
                                  "Host Properties",
                                  "-",
                                  "Console",
                                  "Log"};
    EXPECT_EQ(texts, expected) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains("Host Configuration"));
}

TEST_F(MainWindowTest, NonAdministratorHasNoAdministration) {
    EXPECT_FALSE(window().isAdministrator());
    EXPECT_EQ(window().administrationWidget(), nullptr);
    EXPECT_EQ(window().findChild<ui::widget::AdministrationWidget*>(), nullptr);
    ASSERT_NE(window().hostConfigurationWidget(), nullptr);
    EXPECT_EQ(dock("administrationDock"), nullptr);
    EXPECT_EQ(dock("PipelineDock"), nullptr);
    for (QAction* a : window().menuBar()->actions()) {
        EXPECT_NE(a->text(), QStringLiteral("Administration"));
    }
}

// A window that goes takes what it lent the process-wide managers with it:
// the next window starts with empty frame and instance lists, the plug-ins
// reach no freed window, and the next theme repolishes no freed widget (one
// process may make several windows, as the tests do).
TEST_F(MainWindowTest, AWindowThatGoesLeavesNothingOfItsOwnBehind) {
    writeTheme("Blue.qss", "QWidget { color: #102030; }\n");
    writeTheme("Dark.qss", "QWidget { color: #405060; }\n");
    auto& w = window();
    w.init();
    w.show();
    EXPECT_EQ(ui::ThemeManager::currentTheme(), QStringLiteral("Blue"));
    auto* jobs = w.mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 3; }, 15000));
    const int id = std::dynamic_pointer_cast<type::VornJob>(jobs->items().at(1)->element())->id;
    w.selectJob(id);
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            const auto job = w.context()->currentJob();
            return job && job->id == id && model::DataModelManager::frameModel()->rowCount() > 0;
        },
        15000));

    // What waits in the event queue for the window's panes when it goes is
    // never handled while it is taken down (a pane's late text would reach
    // a window half destroyed).
    bool destroying = false;
    bool handledWhileDestroying = false;
    QTimer::singleShot(0, w.form()->jobPropertiesText,
                       [&] { handledWhileDestroying = handledWhileDestroying || destroying; });
    destroying = true;
    dropWindow();
    destroying = false;
    EXPECT_FALSE(handledWhileDestroying);
    EXPECT_EQ(model::DataModelManager::frameModel()->rowCount(), 0);
    EXPECT_EQ(model::DataModelManager::instanceModel()->rowCount(), 0);
    const auto plugins = plugin::PluginManager::me();
    EXPECT_EQ(plugins->mainWindow(), nullptr);
    EXPECT_EQ(plugins->selection(), nullptr);
    EXPECT_EQ(plugins->windowActions(), nullptr);
    ui::ThemeManager::applyTheme(QStringLiteral("Dark"));
    EXPECT_EQ(ui::ThemeManager::currentTheme(), QStringLiteral("Dark"));

    // The next window shows no job of the one before, until one is chosen.
    auto& next = window();
    next.init();
    next.show();
    ASSERT_TRUE(vntest::spinUntil([&] { return next.mainJobDock()->items().size() >= 3; }, 15000));
    vntest::spinFor(200);
    EXPECT_FALSE(next.shownJob());
    EXPECT_FALSE(next.context()->currentJob());
    EXPECT_TRUE(next.form()->stdoutBookmarkText->document()->toPlainText().isEmpty());
    EXPECT_TRUE(next.form()->jobPropertiesText->toPlainText().isEmpty());
    // The theme files were this test's.
    dropWindow();
    ui::ThemeManager::resetForTesting();
}

// The panes that show farm text in the fixed-width font keep it through
// theme switches: the theme's sheet applied again gave them the window's
// proportional font, and Job Properties kept it for good.
TEST_F(MainWindowTest, FixedWidthPanesKeepTheirFontThroughThemeSwitches) {
    for (const QString name : {"Blue", "Dark", "Light"}) {
        QFile shipped(vntest::qBuiltPath(VN_SHIPPED_THEMES) + "/" + name + ".qss");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << shipped.fileName().toStdString();
        writeTheme(name + ".qss", shipped.readAll());
    }
    auto& w = window();
    w.init();
    w.show();
    auto* jobs = w.mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 3; }, 15000));
    const int id = std::dynamic_pointer_cast<type::VornJob>(jobs->items().at(1)->element())->id;
    w.selectJob(id);
    auto* form = w.form();
    ASSERT_TRUE(vntest::spinUntil([&] { return !form->jobPropertiesText->toPlainText().isEmpty(); },
                                  15000));
    const QFont fixed = config::InternalConfigManager::fixedFont();
    ASSERT_TRUE(QFontInfo(fixed).fixedPitch());
    struct Pane {
        const char* name;
        QWidget* widget;
    };
    auto* callbacks = form->jobCallbacksText->findChild<QPlainTextEdit*>();
    auto* history = form->jobHistoryText->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(callbacks && history);
    const Pane panes[] = {{"Job Properties", form->jobPropertiesText},
                          {"Stdout Log", form->stdoutBookmarkText},
                          {"Stderr Log", form->stderrBookmarkText},
                          {"Callbacks", callbacks},
                          {"History", history}};
    for (const QString theme : {"Dark", "Light", "Blue", "Dark"}) {
        SCOPED_TRACE(theme.toStdString());
        ui::ThemeManager::applyTheme(theme);
        vntest::spinFor(50);
        for (const Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            EXPECT_EQ(pane.widget->font().family(), fixed.family());
            EXPECT_TRUE(QFontInfo(pane.widget->font()).fixedPitch());
            if (auto* text = qobject_cast<QPlainTextEdit*>(pane.widget)) {
                EXPECT_EQ(text->document()->defaultFont().family(), fixed.family());
            }
        }
    }
    dropWindow();
    ui::ThemeManager::resetForTesting();
}

class AdministratorWindowTest : public WindowFarmTest {
protected:
    bool administrator() const override { return true; }
};

TEST_F(AdministratorWindowTest, AdministratorGetsTheAdministrationMenuAndDock) {
    EXPECT_TRUE(window().isAdministrator());
    ASSERT_NE(dock("administrationDock"), nullptr);
    // Without central preferences there is no pipeline dock.
    EXPECT_EQ(dock("PipelineDock"), nullptr);
    QStringList menus;
    for (QAction* a : window().menuBar()->actions()) {
        menus << a->text();
    }
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Administration", "Submit", "Help"}));
    EXPECT_TRUE(actionTexts(window().form()->menuPanels).contains("Administration"));
}

TEST_F(AdministratorWindowTest, ThePipelineDockTakesTheFormsPlace) {
    // Without central preferences an administrator has no pipeline dock
    // either; with them the form points at the window's.
    auto& w = window();
    EXPECT_EQ(w.form()->pipelineDock, w.pipelineDock());
    EXPECT_EQ(w.findChildren<ui::widget::PipelineDock*>().size(), w.pipelineDock() ? 1 : 0);
}

TEST_F(AdministratorWindowTest, TheAdministrationDocksHoldTheirPanelsAndFollowTheSelection) {
    config::InternalConfigManager::setConfig(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH"),
                                             QString::fromStdString(folder()));
    ui::widget::AdministrationWidget* admin = window().administrationWidget();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->objectName(), QStringLiteral("administrationWidget"));
    EXPECT_EQ(dock("administrationDock")->findChild<ui::widget::AdministrationWidget*>(), admin);
    EXPECT_EQ(window().form()->administrationWidget, admin);
    ui::widget::HostConfigurationWidget* host = window().hostConfigurationWidget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), QStringLiteral("hostConfigurationWidget"));
    EXPECT_EQ(dock("hostConfigurationDock")->findChild<ui::widget::HostConfigurationWidget*>(),
              host);

    auto settle = [&] {
        for (int i = 0; i < 500 && admin->fetchesInFlight() > 0; ++i) {
            QTest::qWait(20);
        }
        return admin->fetchesInFlight() == 0;
    };
    auto* group = admin->findChild<QGroupBox*>(QStringLiteral("administationGroup"));
    group->setChecked(true);
    ASSERT_TRUE(settle());
    group->setChecked(false);
    group->setChecked(true);
    ASSERT_TRUE(settle());
    // The selection signal refills the worker table once, however often
    // the group was checked.
    const int asked = admin->workerFetches();
    admin->ageStampsForTesting(121);
    emit window().workerSelectionChanged();
    ASSERT_TRUE(settle());
    EXPECT_EQ(admin->workerFetches(), asked + 1);
}

TEST_F(AdministratorWindowTest, AdministrationAndPasswordEntriesOpenTheirDialogs) {
    auto& w = window();
    for (QAction* action :
         {w.form()->pingSupervisor, w.form()->pingWorker, w.form()->setWindowsPasswordAction}) {
        QString seen;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        closer.start(50);
        action->trigger();
        closer.stop();
        EXPECT_FALSE(seen.isEmpty()) << action->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, ACloseDuringAPluginsRunWaitsForTheRunAndASignalsCloseDoesNot) {
    auto& w = window();
    w.init();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        // Python of a plug-in's on the GUI thread, its events turned.
        PythonQtWatchdog::Run run(QStringLiteral("a long plug-in"));
        ASSERT_TRUE(PythonQtWatchdog::running());
        w.close();
        QApplication::processEvents();
        EXPECT_TRUE(w.isVisible()) << "the window went below the running plug-in";
    }
    EXPECT_TRUE(vntest::spinUntil([&] { return !w.isVisible(); }, 5000))
        << "the close was not carried out when the run ended";

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        PythonQtWatchdog::Run run(QStringLiteral("a long plug-in"));
        w.closeForEnding();
        EXPECT_FALSE(w.isVisible()) << "an end of the program waited for the run";
    }
}

TEST_F(MainWindowTest, ErrorBarShowsReplacesAndClears) {
    auto& w = window();
    auto labels = [&] { return w.statusBar()->findChildren<QLabel*>("errorBarLabel"); };
    auto buttons = [&] { return w.statusBar()->findChildren<QPushButton*>("errorBarButton"); };
    w.setErrorBarMessage("first", QString());
    ASSERT_EQ(labels().size(), 1);
    EXPECT_EQ(labels().at(0)->text(), QStringLiteral("first"));
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_EQ(w.statusBar()->styleSheet(),
              QStringLiteral("color: #000000; background-color: #FF0000;"));
    w.setErrorBarMessage("second", "what happened");
    QCoreApplication::processEvents();
    ASSERT_EQ(labels().size(), 1);
    EXPECT_EQ(labels().at(0)->text(), QStringLiteral("second"));
    ASSERT_EQ(buttons().size(), 1);
    EXPECT_EQ(buttons().at(0)->text(), QStringLiteral("More Info"));
    w.clearErrorBarMessage();
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_TRUE(w.statusBar()->styleSheet().isEmpty());
    EXPECT_TRUE(w.errorBarMessage().isEmpty());
}

// What the window itself shows of a farm's or a plug-in's text: the error
// bar (a plug-in's name, a supervisor's answer), the filter hint (the
// user's own term quoted back) and the note above the panes. Each shows the
// text as written, and no picture a text names is read.
TEST_F(MainWindowTest, TheWindowsOwnLabelsShowHostileTextsAsWritten) {
    auto& w = window();
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    w.init();
    w.show();
    auto bar = [&] {
        const QList<QLabel*> labels = w.statusBar()->findChildren<QLabel*>("errorBarLabel");
        return labels.isEmpty() ? QStringLiteral("<no bar>") : vntest::shownText(*labels.at(0));
    };
    ui::widget::CustomModelViewDock* jobs = w.mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() > 0; }, 15000));
    auto* hint = jobs->findChild<QLabel*>(QStringLiteral("filterHint"));
    ASSERT_NE(hint, nullptr);
    for (const QString& text : vntest::hostileTexts(picture.path())) {
        SCOPED_TRACE(text.toStdString());
        w.setErrorBarMessage(text, text);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar(), text);
        // A column term without its comparator is quoted back in the hint.
        const QString term = QStringLiteral("name:x") + text;
        jobs->setFilter(term);
        ASSERT_TRUE(vntest::spinUntil([&] { return !jobs->filterHintText().isEmpty(); }, 5000));
        EXPECT_TRUE(vntest::shownText(*hint).contains(term.trimmed()))
            << vntest::shownText(*hint).toStdString();
        w.clearErrorBarMessage();
    }
    jobs->setFilter(QString());
    EXPECT_EQ(picture.opened(), 0) << "a picture named by a text was read";
}

// The settings file in a folder of its own, which a test can make
// unwritable without touching the farm's files.
class SettingsFolderWindowTest : public WindowFarmTest {
protected:
    void TearDown() override {
        WindowFarmTest::TearDown();
        // The failed write is the process's to remember (every later window
        // tells it): the settings are made afresh so that the next test,
        // or this one again in a later round, starts without it.
        config::ConfigManager::resetForTesting();
        config::InternalConfigManager::resetForTesting();
    }
    QString settingsFolder() const {
        return QString::fromStdString(folder()) + QStringLiteral("/settings");
    }
    QStringList arguments() const override {
        QDir().mkpath(settingsFolder());
        return {QStringLiteral("--config"), settingsFolder() + QStringLiteral("/vornui.json")};
    }
    QString storedTheme() const {
        QFile file(settingsFolder() + QStringLiteral("/vornui.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll())
                                                    .object()
                                                    .value("STATE_THEME")
                                                    .toString()
                                              : QString();
    }
};

// A theme the settings file keeps from an earlier run that is no longer
// installed: the window takes the default theme, and its status colours.
TEST_F(SettingsFolderWindowTest, AKeptThemeThatIsGoneGivesTheDefaultTheme) {
    writeTheme("Blue.qss", "QWidget { color: #102030; }\n");
    writeTheme("Dark.qss", "QWidget { color: #405060; }\n");
    {
        QSettings store(settingsFolder() + QStringLiteral("/vornui.json"),
                        config::InternalConfigManager::jsonFormat());
        store.setValue(QStringLiteral("STATE_THEME"), QStringLiteral("Retired"));
    }
    auto& w = window();
    w.init();
    w.show();
    EXPECT_EQ(ui::ThemeManager::currentTheme(), QStringLiteral("Blue"));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#102030")));
    auto* blue = w.findChild<QAction*>(QStringLiteral("theme_Blue"));
    ASSERT_NE(blue, nullptr);
    EXPECT_TRUE(blue->isChecked());
    dropWindow();
    ui::ThemeManager::resetForTesting();
}

TEST_F(SettingsFolderWindowTest, ASettingsFileThatCannotBeWrittenIsToldInTheErrorBar) {
    writeTheme("Blue.qss", "QWidget { color: #102030; }\n");
    writeTheme("Dark.qss", "QWidget { color: #405060; }\n");
    auto& w = window();
    w.init();
    w.show();
    const QString notice = QStringLiteral("Your settings could not be saved");
    EXPECT_FALSE(w.errorBarMessage().startsWith(notice)) << w.errorBarMessage().toStdString();
    auto* dark = w.findChild<QAction*>(QStringLiteral("theme_Dark"));
    auto* blue = w.findChild<QAction*>(QStringLiteral("theme_Blue"));
    ASSERT_TRUE(dark && blue);
    // A theme chosen is kept at once.
    dark->trigger();
    EXPECT_EQ(storedTheme(), QStringLiteral("Dark"));
    EXPECT_FALSE(w.errorBarMessage().startsWith(notice));
    {
        vntest::ReadOnlyFolder readOnly(settingsFolder());
        ASSERT_TRUE(readOnly.locked());
        blue->trigger();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(w.errorBarMessage().startsWith(notice)) << w.errorBarMessage().toStdString();
    EXPECT_EQ(storedTheme(), QStringLiteral("Dark")) << "the file keeps what it held";
    // A window made after the failure tells it too.
    dropWindow();
    auto& next = window();
    next.init();
    EXPECT_TRUE(next.errorBarMessage().startsWith(notice)) << next.errorBarMessage().toStdString();
    dropWindow();
    ui::ThemeManager::resetForTesting();
}

TEST_F(MainWindowTest, LostChangeFeedIsShownAndClearedOnlyByItsReturn) {
    auto& w = window();
    w.setErrorBarMessage("another problem", QString());
    w.setConnected(false);
    EXPECT_EQ(w.errorBarMessage(), QStringLiteral("Disconnected from supervisor proxy"));
    w.setConnected(true);
    EXPECT_TRUE(w.errorBarMessage().isEmpty());
    w.setErrorBarMessage("another problem", QString());
    w.setConnected(true);
    EXPECT_EQ(w.errorBarMessage(), QStringLiteral("another problem"));
}

TEST_F(MainWindowTest, CentralPreferencesLostLaterAreShownInTheErrorBar) {
    auto& w = window();
    w.init();
    w.clearErrorBarMessage();
    // The store went away in the session (the store's own tests switch).
    emit config::InternalConfigManager::self()->centralizedPreferencesSwitchedOff();
    EXPECT_EQ(
        w.errorBarMessage(),
        QStringLiteral(
            "Centralized preferences are enabled but not connected, using local preferences."));
    const auto buttons = w.statusBar()->findChildren<QPushButton*>("errorBarButton");
    ASSERT_EQ(buttons.size(), 1);
}

// Plug-ins and scripts that go through the model manager see and set the
// window's selection.
TEST_F(MainWindowTest, TheModelManagerStandsForTheWindowsSelection) {
    auto& w = window();
    auto* manager = model::DataModelManager::me().get();
    QList<int> announced;
    QObject::connect(manager, &model::DataModelManager::jobSelected, &w,
                     [&](std::shared_ptr<type::VornJob> job) { announced << (job ? job->id : 0); });
    auto first = std::make_shared<type::VornJob>();
    first->id = 1001;
    w.context()->setCurrentJob(first);
    EXPECT_EQ(model::DataModelManager::currentJob(), first);
    auto second = std::make_shared<type::VornJob>();
    second->id = 1002;
    model::DataModelManager::setCurrentJob(second);
    EXPECT_EQ(w.context()->currentJob(), second);
    EXPECT_EQ(announced.mid(0, 2), (QList<int>{1001, 1002}));
}

TEST_F(MainWindowTest, FeedLossShowsTheErrorBarAndItsReturnClearsIt) {
    auto& w = window();
    w.init();
    // The window follows its context's feed.
    const auto feed = w.context()->feed();
    EXPECT_EQ(ui::VornUIMainWindow::webSocketClient(), feed);
    EXPECT_EQ(ui::util::webSocketClient(), feed);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return feed->socketState() == QAbstractSocket::ConnectedState; }, 10000));
    // (The bar tells that central preferences are not connected: this farm
    // allows them and the test has no store.)
    EXPECT_NE(w.errorBarMessage(), QStringLiteral("Disconnected from supervisor proxy"));
    feed->setReconnectDelay(300);
    const int feedPort = proxy_->feedPort();
    const int catchUpPort = proxy_->catchUpPort();
    proxy_->stop();
    proxy_.reset();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return w.errorBarMessage() == QStringLiteral("Disconnected from supervisor proxy"); },
        10000));
    // The proxy comes back on its ports: the feed reconnects and the bar goes.
    FarmSimProxyOptions again;
    again.feedPort = feedPort;
    again.catchUpPort = catchUpPort;
    proxy_ = std::make_unique<FarmSimProxyRunner>(sim(), again);
    std::string error;
    ASSERT_TRUE(proxy_->start(error)) << error;
    EXPECT_TRUE(vntest::spinUntil([&] { return w.errorBarMessage().isEmpty(); }, 15000))
        << w.errorBarMessage().toStdString();
}

TEST_F(MainWindowTest, TheChangeFeedTakesItsPortsFromTheSettings) {
    using config::ConfigManager;
    namespace constants = config::constants;
    ui::util::setChangeFeedPorts(0, 0);
    EXPECT_EQ(ui::util::changeFeedPorts(), qMakePair(50555, 50556));
    // The farm's proxy is on free ports; the settings name them.
    ConfigManager::config(constants::configVornChangeFeedPort)->setValue(proxy_->feedPort());
    ConfigManager::config(constants::configVornChangeFeedCatchUpPort)
        ->setValue(proxy_->catchUpPort());
    context::FarmContext farm;
    EXPECT_FALSE(farm.hasFeed());
    const auto feed = farm.feed();
    EXPECT_TRUE(farm.hasFeed());
    EXPECT_EQ(farm.feed(), feed) << "made once";
    EXPECT_EQ(feed->url().port(), proxy_->feedPort());
    EXPECT_EQ(feed->catchUpPort(), proxy_->catchUpPort());
    EXPECT_TRUE(vntest::spinUntil(
        [&] { return feed->socketState() == QAbstractSocket::ConnectedState; }, 10000));
    // A value that is no port gives the default.
    ConfigManager::config(constants::configVornChangeFeedPort)->setValue(70000);
    EXPECT_EQ(ui::util::changeFeedPorts().first, 50555);
    ConfigManager::config(constants::configVornChangeFeedPort)->setValue(50555);
    ConfigManager::config(constants::configVornChangeFeedCatchUpPort)->setValue(50556);
    farm.releaseFeed();
    EXPECT_FALSE(farm.hasFeed());
}

TEST_F(MainWindowTest, AListThatCannotBeLoadedIsInTheErrorBarUntilItLoads) {
    ui::widget::CustomModelViewDock::setReloadRetryMs(300);
    auto& w = window();
    w.init();
    w.resize(1200, 700);
    w.show();
    ui::widget::CustomModelViewDock* jobs = w.mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return !jobs->items().isEmpty(); }, 15000));
    w.clearErrorBarMessage();

    // The supervisor fails every request: the feed stays up, the reload
    // does not, and the bar says which list and why.
    sim().forceReply(FarmSim::kFail);
    util::resetQueryCachesForTesting();  // the first answer is cached for 10 s
    jobs->resetModels();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return w.errorBarMessage().startsWith("Could not load the list"); }, 15000))
        << w.errorBarMessage().toStdString();
    EXPECT_TRUE(w.errorBarMessage().contains("\"Jobs\"")) << w.errorBarMessage().toStdString();
    EXPECT_TRUE(w.errorBarMessage().contains("trying again every"))
        << w.errorBarMessage().toStdString();
    ASSERT_EQ(w.statusBar()->findChildren<QPushButton*>("errorBarButton").size(), 1);
    EXPECT_FALSE(jobs->items().isEmpty()) << "the rows held stay";
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/error-bar-reload-failed.png"));

    // A lost feed takes the bar; its return gives it back to the lists.
    w.setConnected(false);
    EXPECT_EQ(w.errorBarMessage(), QStringLiteral("Disconnected from supervisor proxy"));
    w.setConnected(true);
    EXPECT_TRUE(w.errorBarMessage().startsWith("Could not load the list"))
        << w.errorBarMessage().toStdString();

    // The supervisor answers again: the retry loads and the bar clears.
    sim().normalReplies();
    EXPECT_TRUE(vntest::spinUntil([&] { return w.errorBarMessage().isEmpty(); }, 15000))
        << w.errorBarMessage().toStdString();
    ui::widget::CustomModelViewDock::setReloadRetryMs(0);
}

TEST_F(MainWindowTest, AFailedListIsLoadedAtOnceWhenTheSupervisorAnswersAgain) {
    // The next try would come only after a minute.
    ui::widget::CustomModelViewDock::setReloadRetryMs(60000);
    auto& w = window();
    w.init();
    ui::widget::CustomModelViewDock* jobs = w.mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return !jobs->items().isEmpty(); }, 15000));
    // The watch's pings: silent while the farm fails, answered once it
    // answers again.
    // (Shared with pings still under way when the test ends early.)
    auto farmAnswers = std::make_shared<std::atomic<bool>>(false);
    auto pings = std::make_shared<std::atomic<int>>(0);
    farm::SupervisorWatch* watch = w.listDocks()->supervisorWatch();
    watch->setInterval(20);
    watch->setPing([farmAnswers, pings] {
        ++*pings;
        return farmAnswers->load();
    });
    QSignalSpy again(watch, &farm::SupervisorWatch::answersAgain);

    sim().forceReply(FarmSim::kFail);
    util::resetQueryCachesForTesting();
    QSignalSpy failed(jobs, &ui::widget::CustomModelViewDock::reloadFailed);
    QSignalSpy loaded(jobs, &ui::widget::CustomModelViewDock::reloadSucceeded);
    jobs->resetModels();
    ASSERT_TRUE(vntest::spinUntil([&] { return failed.count() > 0; }, 15000));
    ASSERT_TRUE(vntest::spinUntil([&] { return pings->load() >= 2; }));
    EXPECT_TRUE(watch->notAnsweringSince().isValid());
    EXPECT_EQ(loaded.count(), 0);

    sim().normalReplies();
    *farmAnswers = true;
    EXPECT_TRUE(vntest::spinUntil([&] { return loaded.count() > 0; }, 10000))
        << "the list waited for its next try";
    EXPECT_EQ(again.count(), 1);
    EXPECT_FALSE(watch->watching());
    EXPECT_TRUE(jobs->reloadFailure().isEmpty());
    ui::widget::CustomModelViewDock::setReloadRetryMs(0);
}

TEST_F(MainWindowTest, ASupervisorThatDoesNotAnswerIsNamedInTheBarUntilItAnswers) {
    auto& w = window();
    w.init();
    auto answers = std::make_shared<std::atomic<bool>>(false);
    farm::SupervisorWatch* watch = w.listDocks()->supervisorWatch();
    watch->setInterval(20);
    watch->setPing([answers] { return answers->load(); });
    QSignalSpy refreshed(&w, &ui::VornUIMainWindow::farmRefreshed);
    const QString jobsTitle = w.mainJobDock()->windowTitle();

    // The feed goes and the supervisor with it: the bar names the
    // supervisor, not the proxy, and says since when.
    w.setConnected(false);
    ASSERT_TRUE(
        vntest::spinUntil([&] { return w.errorBarMessage().startsWith("The supervisor "); }, 5000))
        << w.errorBarMessage().toStdString();
    EXPECT_TRUE(w.errorBarMessage().contains("does not answer (since "))
        << w.errorBarMessage().toStdString();
    EXPECT_EQ(w.statusBar()->findChildren<QPushButton*>("errorBarButton").size(), 1);
    // The lists say that their rows are not current, and since when.
    EXPECT_TRUE(w.mainJobDock()->windowTitle().contains("Jobs (not current since "))
        << w.mainJobDock()->windowTitle().toStdString();
    EXPECT_TRUE(w.mainWorkerDock()->windowTitle().contains("(not current since "));
    // What reads the whole farm is told to read it again (and say why not).
    EXPECT_GE(refreshed.count(), 1);
    // The feed's own reconnect attempts do not hide it.
    w.setConnected(false);
    EXPECT_TRUE(w.errorBarMessage().startsWith("The supervisor "));

    // It answers again while its feed is still lost: the feed's line.
    *answers = true;
    EXPECT_TRUE(vntest::spinUntil([&] {
        return w.errorBarMessage() == QStringLiteral("Disconnected from supervisor proxy");
    })) << w.errorBarMessage().toStdString();
    EXPECT_EQ(w.mainJobDock()->windowTitle(), jobsTitle);
    w.setConnected(true);
    EXPECT_FALSE(w.errorBarMessage().startsWith("The supervisor "));
}

TEST_F(MainWindowTest, TitleNamesTheReleaseOnceComputed) {
    auto& w = window();
    ASSERT_TRUE(
        vntest::spinUntil([&] { return w.windowTitle() != QStringLiteral("Vorn!"); }, 5000));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Vorn! 7.5-2-23286")))
        << w.windowTitle().toStdString();
}

// The about box names the interface's own version; the title names the
// release and build it belongs to.
TEST_F(MainWindowTest, AboutShowsTheInterfacesVersionAndTheTitleTheRelease) {
    auto& w = window();
    vntest::ModalAnswers answers;
    w.form()->aboutAction->trigger();
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_TRUE(
        answers.seen().first().startsWith(QStringLiteral("About Vorn! UI|Vorn! UI (7.5-0)\n")))
        << answers.seen().first().toStdString();
    EXPECT_EQ(config::constants::stringVersionNumberUI, QStringLiteral("7.5-0"));
    ASSERT_TRUE(
        vntest::spinUntil([&] { return w.windowTitle() != QStringLiteral("Vorn!"); }, 5000));
    EXPECT_TRUE(w.windowTitle().startsWith("Vorn! " + version::programVersion()));
}

// Help's user guides: when no browser opens, the user is told with the
// address; when one does, nothing more is said.
TEST_F(MainWindowTest, DocumentationWithoutABrowserTellsTheAddress) {
    auto& w = window();
    QList<QUrl> asked;
    bool opens = false;
    ui::dialog::setAddressOpener([&](const QUrl& url) {
        asked << url;
        return opens;
    });
    // The box is deleted once closed; until the event loop gets there it is
    // hidden. A box the user still sees is one that is shown.
    const auto shownBox = [&]() -> QMessageBox* {
        for (auto* box : w.findChildren<QMessageBox*>(QStringLiteral("openAddressBox"))) {
            if (box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    };
    w.form()->vornUIDocumentationAction->trigger();
    ASSERT_EQ(asked, QList<QUrl>{QUrl(config::constants::urlDocumentationVornUI)});
    auto* box = shownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(config::constants::urlDocumentationVornUI))
        << box->text().toStdString();
#ifdef VN_SCREENSHOT_DIR
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/documentation-no-browser.png")));
#endif
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(vntest::spinUntil([&] { return shownBox() == nullptr; }, 5000));
    opens = true;
    w.form()->vornDocumentationAction->trigger();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last(), QUrl(config::constants::urlDocumentationVorn));
    EXPECT_EQ(shownBox(), nullptr);
    ui::dialog::setAddressOpener({});
}

TEST_F(MainWindowTest, InitLeavesPluginsForLaterAndPreferencesOff) {
    window().init();
    EXPECT_EQ(dock("MainCustomJobDock")->windowTitle(), QStringLiteral("  Jobs   "));
    EXPECT_EQ(dock("MainCustomWorkerDock")->windowTitle(), QStringLiteral("  Workers   "));
    EXPECT_FALSE(window().form()->preferencesAction->isEnabled());
    window().initPlugins();
    EXPECT_TRUE(window().form()->preferencesAction->isEnabled());
    // No installer among the submission plug-ins: the sub-menu is gone.
    EXPECT_EQ(window().form()->installAppUIMenu, nullptr);
}

// The Submit menu is the one the submission plug-ins make (ui::fillSubmitMenu):
// every enabled plug-in by group and folder, "Loading..." gone.
TEST_F(MainWindowTest, PluginsReplaceLoadingInTheSubmitMenuWithTheEnabledSubmissions) {
    window().init();
    window().initPlugins();
    const QStringList shown = actionTexts(window().form()->menuSubmit);
    EXPECT_FALSE(shown.contains(QStringLiteral("Loading..."))) << shown.join(", ").toStdString();
    QMenu expected;
    expected.addAction(QStringLiteral("stale"));
    ui::fillSubmitMenu(&expected);
    EXPECT_EQ(shown, actionTexts(&expected));
}

TEST_F(MainWindowTest, TheHotKeysToggleShowsAndHidesTheMiniJobList) {
    auto& w = window();
    // Made with the window, hidden, and linked to the job list by init():
    // it holds the jobs of the first load before it was ever shown.
    ui::MiniJobsView* mini = w.miniJobsView();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->isVisible());
    EXPECT_EQ(mini->parent(), nullptr);
    EXPECT_EQ(mini->jobsDock()->objectName(), QStringLiteral("MiniCustomJobDock"));
    w.init();
    EXPECT_EQ(w.miniJobsView(), mini);
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            const int main = w.mainJobDock()->items().size();
            return main >= 3 && mini->jobsDock()->items().size() == main;
        },
        15000))
        << w.mainJobDock()->items().size() << " " << mini->jobsDock()->items().size();
    EXPECT_FALSE(mini->isVisible());
    w.toggleMiniJobView();
    EXPECT_EQ(w.miniJobsView(), mini);
    EXPECT_TRUE(mini->isVisible());
    w.toggleMiniJobView();
    EXPECT_FALSE(mini->isVisible());
}

TEST_F(MainWindowTest, ListHeadersOpenTheirColumnMenusAndWorkersCanBeRefreshedByName) {
    auto& w = window();
    w.init();
    for (ui::widget::CustomModelViewDock* dock : {w.mainJobDock(), w.mainWorkerDock()}) {
        QHeaderView* header = dock->treeView()->header();
        EXPECT_EQ(header->contextMenuPolicy(), Qt::CustomContextMenu);
        // The request opens the menu; it is read and closed while it runs.
        QStringList seen;
        QTimer::singleShot(100, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                seen = actionTexts(menu);
                menu->close();
            }
        });
        emit header->customContextMenuRequested(QPoint(5, 5));
        ASSERT_FALSE(seen.isEmpty()) << dock->objectName().toStdString();
        EXPECT_EQ(seen.first(), dock == w.mainJobDock() ? QStringLiteral("Hide ID")
                                                        : QStringLiteral("Hide Name"));
    }
    // The running instances on show, so that a refresh of the instance
    // views would reload them.
    w.show();
    dock("runningInstancesDock")->show();
    dock("runningInstancesDock")->raise();
    auto running = model::DataModelManager::runningInstanceModel();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return w.form()->runningInstancesWidget->isVisible() && !running->loading(); },
        15000));
    QSignalSpy updated(model::DataModelManager::get(), SIGNAL(instancesUpdated()));
    // Whether a load was under way once the window had reacted to the
    // announcement (the window's reaction is connected before this one).
    QList<bool> loadingAfter;
    QObject receiver;
    QObject::connect(model::DataModelManager::me().get(),
                     &model::DataModelManager::instancesUpdated, &receiver,
                     [&] { loadingAfter << running->loading(); });
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "refreshWorkers", Q_ARG(bool, true)));
    // The slot's busy cursor lets pending events run as it goes: when the
    // farm was quick (or the GUI thread was kept waiting for a core), the
    // answer has come before the slot returns.
    EXPECT_TRUE(vntest::caught(updated, 15000));
    // The end of the load is announced once and starts no other load: the
    // refresh it brings does not ask the running instances again.
    EXPECT_EQ(loadingAfter, QList<bool>{false});
    EXPECT_FALSE(running->loading());
}

}  // namespace
