// A second copy of the program on the settings file of a window that is
// open, started as a user starts it from a shell in the file's folder
// (`vornui --config vornui.json -j <form>`): it runs with the file's
// settings (here the folder of a form of the user's own, which opens only
// through them), and neither copy loses what the other saved.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeChild;
using vntest::WholeProgramWorld;

TEST(WholeProgram, ASecondCopyOnTheOpenWindowsSettingsFileReadsItsSettings) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();

    // The user's settings in a folder of their own: a folder of their own
    // submission forms, which holds one form.
    const QString folder = world.path("user");
    const QString forms = world.path("user/forms");
    ASSERT_TRUE(QDir().mkpath(forms));
    const QString form = QStringLiteral("Own command");
    {
        QFile plugin(forms + "/own_command.py");
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
        plugin.write(
            "command_template = '%(Command)s'\n"
            "_own = SubmissionType('Own command', prototype='cmdline', type='cmdline',\n"
            "                      has_range=False, group='Own')\n"
            "_page = _own.add_page(SubmissionPage('Command'))\n"
            "_page.add(SubmissionField('Command', {'type': 'string', 'required': True,\n"
            "                                      'destination': 'package.cmdline'}))\n"
            "submission_types[_own.name] = _own\n");
    }
    const QString settings = folder + "/vornui.json";
    {
        QJsonObject start;
        start.insert("SUBMISSION_ADDITIONAL_PLUGIN_PATHS", QJsonArray{forms});
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(start).toJson());
    }

    ASSERT_TRUE(world.startProgram(&why, settings)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 logBefore = QFileInfo(world.logPath()).size();

    WholeChild second;
    const bool opened = world.startCopy(second, {"--config", "vornui.json", "-j", form}, folder,
                                        form, "second.out", &why);
    const QString shot = world.screenshot("whole-program-second-copy-form");
    const QString log =
        WholeProgramWorld::readFile(world.logPath()).mid(static_cast<int>(logBefore));
    const QString strayFile = world.appDir + "/vornui.json";
    figure(QStringLiteral("second-copy form_opened=%1 stray_settings_file=%2")
               .arg(opened ? "yes" : "no")
               .arg(QFileInfo::exists(strayFile) ? "yes" : "no"));
    ASSERT_TRUE(opened) << why.toStdString();
    EXPECT_FALSE(shot.isEmpty());
    EXPECT_FALSE(log.contains("is no port")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(strayFile)) << "the copy wrote settings beside the program";
    // The form closed unsubmitted ends the copy with status 1; then the
    // window closes and saves its state.
    ASSERT_TRUE(world.closeCopy(second, form)) << world.output().toStdString();
    EXPECT_EQ(second.process.exitCode(), 1);
    ASSERT_TRUE(world.closeProgram()) << world.output().toStdString();

    const QJsonObject after = WholeProgramWorld::readJsonObject(settings);
    EXPECT_EQ(after.value("SUBMISSION_ADDITIONAL_PLUGIN_PATHS").toArray(), QJsonArray{forms});
    EXPECT_TRUE(after.contains("STATE_GEOMETRY")) << "the window's state was lost";
    EXPECT_TRUE(after.value("UI_ENABLED_SUBMISSION_PLUGINS").toObject().contains(form))
        << QJsonDocument(after).toJson().toStdString();
}

}  // namespace
