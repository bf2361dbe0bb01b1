/*
 * Exercises the platform layer on Linux for real: environment variables, scripts run as child
 * processes, and modal folder dialogs driven from the test's own event loop. The process tests
 * share a fixture that writes a script, starts it and waits for the file in which the script lists
 * its arguments. The dialog tests go through one helper that arms timers before the blocking call
 * and hands back what they saw. The environment and the settings manager belong to the whole
 * process, so a test that changes them restores or resets them at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include "EventLoopHelpers.h"
#include "PlatformTestEnvironment.h"
#include "config/InternalConfigManager.h"
#include "platform/GraphicsCache.h"
#include "platform/Process.h"
#include "platform/ServiceControl.h"
#include "platform/SystemInfo.h"
#include "platform/WindowHooks.h"
#include "type/ExternalViewer.h"
#include "util/ExternalViewerList.h"

namespace {

TEST(SystemInfo, LinuxFacts) {
    EXPECT_EQ(platform::SystemInfo::os(), "Linux");
    EXPECT_TRUE(platform::SystemInfo::isUnix());
    EXPECT_TRUE(platform::SystemInfo::executablesFilter().isEmpty());
    EXPECT_EQ(platform::SystemInfo::defaultVornLogPath(), "/var/log");
}

TEST(SystemInfo, ApplicationsPathIsTheHomeFolderFoundFirst) {
    const QString first = platform::SystemInfo::applicationsPath();
    EXPECT_EQ(first, vntest::privateHome().path());
    // Kept for the program's life.
    const QByteArray home = qgetenv("HOME");
    // If the path were looked up on each call, this new HOME would show in the second answer.
    qputenv("HOME", QDir::tempPath().toLocal8Bit());
    EXPECT_EQ(platform::SystemInfo::applicationsPath(), first);
    // The tests after this one run in the same process and read the same variable.
    qputenv("HOME", home);
}

// The driver's shader cache is turned off unless the user chose about it:
// written through a memory-mapped file, it ended the program with SIGBUS
// on a full home disk.
TEST(GraphicsCache, ShaderCacheIsOffUnlessTheUserChose) {
    const char* const names[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                                 "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"};
    // Holds only the variables that were set, so that the end can tell an unset variable from one
    // set to an empty value.
    QMap<QByteArray, QByteArray> before;
    for (const char* name : names) {
        if (qEnvironmentVariableIsSet(name)) {
            before.insert(name, qgetenv(name));
        }
    }
    // One row: at most one variable chosen by the user, and whether the call should then turn the
    // cache off.
    struct Case {
        const char* what;
        const char* chosen;  // set by the user (null: nothing)
        const char* value;
        bool turnedOff;
    };
    const Case cases[] = {
        {"nothing chosen", nullptr, nullptr, true},
        {"the cache wanted on", "MESA_SHADER_CACHE_DISABLE", "false", false},
        {"an older driver's cache wanted on", "MESA_GLSL_CACHE_DISABLE", "0", false},
        {"a cache folder of the user's", "MESA_SHADER_CACHE_DIR", "/somewhere", false},
        {"an older driver's folder", "MESA_GLSL_CACHE_DIR", "/elsewhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with none of the four set. The first row leaves both DISABLE variables
        // at "true", and without this the next row would find them as if the user had chosen them.
        for (const char* name : names) {
            qunsetenv(name);
        }
        if (c.chosen != nullptr) {
            qputenv(c.chosen, c.value);
        }
        EXPECT_EQ(platform::keepShaderCacheOffTheDisk(), c.turnedOff);
        if (c.turnedOff) {
            EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), QByteArray("true"));
            EXPECT_EQ(qgetenv("MESA_GLSL_CACHE_DISABLE"), QByteArray("true"));
        } else {
            // A choice is neither overwritten nor added to. With MESA_SHADER_CACHE_DIR at
            // "/somewhere", that value stays and the other three variables remain unset, both
            // DISABLE ones included.
            EXPECT_EQ(qgetenv(c.chosen), QByteArray(c.value)) << "the user's choice stands";
            for (const char* name : names) {
                if (qstrcmp(name, c.chosen) != 0) {
                    EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
                }
            }
        }
    }
    // Cleared before restoring, because a variable that was unset at the start has no entry in the
    // map and would keep its value from the last row.
    for (const char* name : names) {
        qunsetenv(name);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        qputenv(it.key().constData(), it.value());
    }
}

// The name is kept and handed back, but no call succeeds: false is the normal answer here, from
// start() as much as from isInstalled().
TEST(ServiceControl, EveryQueryAndActionAnswersFalse) {
    platform::ServiceControl service(QStringLiteral("supervisor"));
    EXPECT_EQ(service.serviceName(), "supervisor");
    EXPECT_FALSE(service.start());
    EXPECT_FALSE(service.stop());
    EXPECT_FALSE(service.restart());
    EXPECT_FALSE(service.setAutoStart());
    EXPECT_FALSE(service.isInstalled());
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isAutoStart());
}

TEST(WindowHooks, LeaveEverythingToQt) {
    // Both arguments are null, so the hook has to answer false without reading through either of
    // them.
    EXPECT_FALSE(platform::nativeEvent(nullptr, nullptr));
    platform::setTitleBarColor(0, QColor(Qt::red));  // nothing to see, nothing to break
}

// A command line as typed and the arguments it should fall into.
struct SplitCase {
    const char* text;
    QStringList arguments;
};

TEST(Process, SplitArgumentsHonoursDoubleQuotes) {
    // Runs of blanks separate arguments and empty text gives no argument at all. Quotes group
    // without ending a word, so a"b c"d is the single argument ab cd. Three quotes in a row leave
    // one literal quote, so """quoted""" keeps one on each side of the word.
    const SplitCase cases[] = {
        {"-a b", {"-a", "b"}},
        {"  -a   b  ", {"-a", "b"}},
        {"", {}},
        {"-o \"/frames/shot 1/a.exr\"", {"-o", "/frames/shot 1/a.exr"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"\"quoted\"\"\"", {"\"quoted\""}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(platform::splitArguments(QString::fromUtf8(c.text)), c.arguments) << c.text;
    }
}

// The template is split first and filled afterwards, so a path with blanks and quotes stays one
// argument whether or not its field is quoted. Field names are case sensitive: {frame} is left
// alone although FRAME has a value.
TEST(ExternalViewer, ArgumentListFillsEachArgumentAfterSplitting) {
    const type::ExternalViewer viewer(QStringLiteral("djv"), QStringLiteral("/opt/djv"),
                                      QStringLiteral("-fps {FPS} \"{FRAME}\" {FRAME} {frame}"),
                                      true);
    const QMap<QString, QString> variables{
        {QStringLiteral("FRAME"), QStringLiteral("/out/my shot/it's \"final\".exr")},
        {QStringLiteral("FPS"), QStringLiteral("24")}};
    EXPECT_EQ(viewer.commandLineArgumentList(variables),
              (QStringList{"-fps", "24", "/out/my shot/it's \"final\".exr",
                           "/out/my shot/it's \"final\".exr", "{frame}"}));
    // Fields without a value stay as written, but splitting still happens, so the quotes around
    // the first {FRAME} are gone.
    EXPECT_EQ(viewer.commandLineArgumentList({}),
              (QStringList{"-fps", "{FPS}", "{FRAME}", "{FRAME}", "{frame}"}));
}

// Starts real programs: a script in a folder with a blank in its name that
// writes each argument it gets on a line of its own.
class StartProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath(QStringLiteral("my viewer"));
        ASSERT_TRUE(QDir().mkpath(folder_));
        script_ = folder_ + QStringLiteral("/view \"it\"");
        output_ = folder_ + QStringLiteral("/arguments.txt");
        QFile file(script_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and renames it when done. receivedArguments() waits
        // only for the final name to exist, so it can't read a half-written list.
        file.write(
            "#!/bin/sh\n"
            "out=\"$(dirname \"$0\")/arguments.txt\"\n"
            "printf '%s\\n' \"$@\" > \"$out.part\"\n"
            "mv \"$out.part\" \"$out\"\n");
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file that
        // is still open for writing.
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner));
    }
    // Waits up to ten seconds for the script's file and reads one argument per line. On a timeout
    // it records a failure and returns an empty list. An argument with a line break in it would
    // come back as two, and a start without arguments as one empty string.
    QStringList receivedArguments() {
        if (!vntest::spinUntil([&] { return QFile::exists(output_); }, 10000)) {
            ADD_FAILURE() << "the program did not run";
            return {};
        }
        QFile file(output_);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // The last line ends with a line break too. Left in, "-a\nb\n" would split into "-a", "b"
        // and an extra empty argument.
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    QTemporaryDir dir_;
    QString folder_;
    QString script_;
    QString output_;
};

TEST_F(StartProcessTest, ArgumentsTextIsSplitAtBlanks) {
    EXPECT_TRUE(platform::startProcess(script_, QStringLiteral("-a b")));
    EXPECT_EQ(receivedArguments(), (QStringList{"-a", "b"}));
}

TEST_F(StartProcessTest, ArgumentListArrivesUnchanged) {
    // Each of these would be split, expanded or run if a shell stood between; arriving unchanged
    // shows that none does.
    const QStringList arguments{"a b", "it's", "\"q\"", "$HOME", "; rm -rf x", "*"};
    EXPECT_TRUE(platform::startProcess(script_, arguments));
    EXPECT_EQ(receivedArguments(), arguments);
}

TEST_F(StartProcessTest, ExternalViewerGetsTheFramePathAsOneArgument) {
    // Quote characters come from the preference store in their stored form.
    const type::ExternalViewer viewer(QStringLiteral("viewer"), script_,
                                      QStringLiteral("-v ||INVERTED_COMMAS||{FRAME}"
                                                     "||INVERTED_COMMAS|| {FRAME}"),
                                      true);
    // The marker text must become quotes before the template is split, and the frame is put in
    // after that. So the path's own blanks, quotes and $(...) are plain characters, and the script
    // gets three arguments: -v and the path twice.
    const QString frame = QStringLiteral("/out/shot 10/it's \"v2\" $(touch x).0001.exr");
    EXPECT_TRUE(platform::startExternalViewer(viewer, {{QStringLiteral("FRAME"), frame}}));
    EXPECT_EQ(receivedArguments(), (QStringList{"-v", frame, frame}));
}

TEST_F(StartProcessTest, AViewerReadBackFromItsStoredFormStartsWithTheSameArguments) {
    // The executable has blanks and double quotes in its path; the template
    // quotes a field and holds a single quote.
    const type::ExternalViewer typed(
        QStringLiteral("viewer"), script_,
        QStringLiteral("--title \"it's mine\" -f \"{FRAME_FILEPATH}\" {FRAME_START}"), true);
    const QVariantMap stored = ::util::externalViewersToStored({{typed.name(), typed}});
    const QMap<QString, type::ExternalViewer> read = ::util::externalViewersFromStored(stored);
    // Stops here on a mismatch: value() gives a default-made viewer for a missing key, and
    // starting that would tell nothing.
    ASSERT_EQ(read.value(QStringLiteral("viewer")), typed);
    const QString frame = QStringLiteral("/out/shot 10/it's \"v2\".0001.exr");
    EXPECT_TRUE(
        platform::startExternalViewer(read.value(QStringLiteral("viewer")),
                                      {{QStringLiteral("FRAME_FILEPATH"), frame},
                                       {QStringLiteral("FRAME_START"), QStringLiteral("1")}}));
    // The single quote in "it's mine" is an ordinary character; only the double quotes group,
    // which makes five arguments.
    EXPECT_EQ(receivedArguments(), (QStringList{"--title", "it's mine", "-f", frame, "1"}));
}

// The folder exists and only the program is missing, so the false answer comes from the failed
// start itself.
TEST_F(StartProcessTest, AMissingProgramIsOnlyLogged) {
    EXPECT_FALSE(
        platform::startProcess(folder_ + QStringLiteral("/no such program"), QStringList{"x"}));
}

// Runs `open` and tells what the modal folder dialog it shows looks at.
struct ShownDialog {
    // The defaults differ from what the tests expect, so a dialog that was never seen fails the
    // checks.
    QString folder;
    QFileDialog::ViewMode mode = QFileDialog::List;
    bool modal = false;
};

// The call in `open` is expected to block in the dialog's own event loop, so both timers are armed
// before it and fire inside it. What they see is written to `shown`, which is returned once the
// dialog has closed.
template <typename Open>
ShownDialog watchFolderDialog(Open open) {
    ShownDialog shown;
    QObject guard;  // the timers end with the call
    // Never left hanging: whatever is modal after ten seconds is closed.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    // Looks at the dialog while it runs, then closes it as the user would.
    QTimer::singleShot(0, &guard, [&] {
        // The timer may fire before the dialog is up, hence this wait of up to five seconds. A
        // modal widget that is no QFileDialog is left to the ten-second timer.
        vntest::spinUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown.folder = dialog->directory().absolutePath();
            shown.mode = dialog->viewMode();
            shown.modal = dialog->isModal();
            // Comes last: it ends the dialog's loop and lets open() return, after which the dialog
            // may no longer exist.
            dialog->reject();
        }
    });
    open();
    return shown;
}

TEST(OpenFolder, ShowsAModalDetailDialogOnTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ShownDialog shown = watchFolderDialog([&] { platform::openFolder(dir.path()); });
    EXPECT_EQ(shown.folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(shown.mode, QFileDialog::Detail);
    EXPECT_TRUE(shown.modal);
}

TEST(OpenFolder, SettingsFolderIsTheFolderOfTheSettingsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("studio prefs"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // Drops what earlier tests left in the manager, so that the arguments set next decide the
    // file.
    config::InternalConfigManager::resetForTesting();
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), folder + "/mine.json"});
    // mine.json is never created; the folder is worked out from the path in the arguments alone.
    ShownDialog shown = watchFolderDialog([] { platform::openSettingsFolder(); });
    EXPECT_EQ(shown.folder, folder);

    // The user's own file, below the (private) configuration folder.
    config::InternalConfigManager::resetForTesting();
    config::InternalConfigManager::setArguments({QStringLiteral("vornui")});
    // XDG_CONFIG_HOME was pointed into the temporary home when the binary loaded, so making this
    // folder doesn't touch the user's own.
    const QString own = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Corvane");
    ASSERT_TRUE(QDir().mkpath(own));
    shown = watchFolderDialog([] { platform::openSettingsFolder(); });
    EXPECT_EQ(shown.folder, own);
    config::InternalConfigManager::resetForTesting();
}

}  // namespace
