// The "Open in <viewer>" entries of the job menu: the argument fields of a
// folder of frames, the cut into folders, the stored entries and their
// rebuild, and real detached starts of a stand-in viewer that records its
// arguments (paths with blanks, quotes and shell characters).
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>

#include "BuildPaths.h"
#include "QtPrinters.h"
#include "plugin/PluginManager.h"
#include "type/ExternalViewer.h"
#include "ui/ExternalViewerEntries.h"
#include "util/StringUtil.h"

namespace {

using Map = QMap<QString, QString>;
namespace viewers = ui::viewers;

TEST(ExternalViewerFields, FrameNumbersAndHashedPathsOfAFolder) {
    QStringList frames;
    // Counting down puts the highest number first, so the checks can tell a start and end found by
    // comparing numbers (1 and 10) from ones read off the first and last list position.
    for (int i = 10; i >= 1; --i) {
        frames << QStringLiteral("/show/v2/a_%1.exr").arg(i, 4, 10, QLatin1Char('0'));
    }
    Map map;
    viewers::fillFolderArguments(frames, map);
    EXPECT_EQ(map.value("FRAME_START"), "1");
    EXPECT_EQ(map.value("FRAME_END"), "10");
    // The two hashed forms differ in width: one # stands for the whole digit run, while the padded
    // form has one # per digit, so 0010 gives ####.
    EXPECT_EQ(map.value("FRAME_HASHED_FILEPATH"), "/show/v2/a_#.exr");
    EXPECT_EQ(map.value("FRAME_PADDED_HASH_FILEPATH"), "/show/v2/a_####.exr");
    // The fields of the folder's first path as given (not sorted).
    EXPECT_EQ(map.value("FRAME_FILEPATH"), "/show/v2/a_0010.exr");
    EXPECT_EQ(map.value("FRAME_PATH"), "/show/v2");
    EXPECT_EQ(map.value("FRAME_FILENAME"), "a_0010.exr");
    EXPECT_EQ(map.value("FRAME_BASENAME"), "a_0010");
    EXPECT_EQ(map.value("FRAME_EXTENSION"), "exr");

    // One path: 1 to 1, the hashed paths of the earlier folder stay.
    viewers::fillFolderArguments({"/show/b/c.v1.0001.tif"}, map);
    EXPECT_EQ(map.value("FRAME_START"), "1");
    EXPECT_EQ(map.value("FRAME_END"), "1");
    EXPECT_EQ(map.value("FRAME_HASHED_FILEPATH"), "/show/v2/a_#.exr");
    // The name c.v1.0001.tif has several dots: the base name ends at the first one, giving "c",
    // while the extension starts after the last one, giving "tif".
    EXPECT_EQ(map.value("FRAME_BASENAME"), "c");
    EXPECT_EQ(map.value("FRAME_EXTENSION"), "tif");

    // Nothing differs in the digits: no frame field.
    Map none;
    // Both paths hold the same digit run, 1, and differ only in left and right. Two paths alone
    // are therefore not enough to make a frame range.
    viewers::fillFolderArguments({"/s/x_1_left.exr", "/s/x_1_right.exr"}, none);
    EXPECT_EQ(none.value("FRAME_START"), "0");
    EXPECT_EQ(none.value("FRAME_END"), "0");
    // value() returns a null string for a missing key too, so only contains() shows that the
    // hashed field was really written, as an empty one.
    EXPECT_TRUE(none.contains("FRAME_HASHED_FILEPATH"));
    EXPECT_EQ(none.value("FRAME_HASHED_FILEPATH"), QString());
    EXPECT_EQ(none.value("FRAME_PADDED_HASH_FILEPATH"), QString());

    // The last differing run is the frame number, not an earlier one.
    Map two;
    viewers::fillFolderArguments({"/s/v001_f0007.exr", "/s/v002_f0009.exr"}, two);
    // Only the f run turns into #. The earlier run keeps the digits of the first path, v001,
    // though the second path has v002, and the range 7 to 9 comes from the f run alone.
    EXPECT_EQ(two.value("FRAME_HASHED_FILEPATH"), "/s/v001_f#.exr");
    EXPECT_EQ(two.value("FRAME_START"), "7");
    EXPECT_EQ(two.value("FRAME_END"), "9");
}

TEST(ExternalViewerFields, FoldersAreCutBeforeTheFrameNumberIsSought) {
    // Paths of one folder stand next to each other here. The folder names carry digits as well, so
    // without the cut a hashed path built from the first path would name shot1 for the frames of
    // shot2 too.
    const QStringList sorted = {"/r/shot1/a.0001.exr", "/r/shot1/a.0002.exr", "/r/shot2/a.0001.exr",
                                "/r/shot2/a.0002.exr", "/r/shot2/a.0003.exr"};
    const QList<QStringList> folders = viewers::cutIntoFolders(sorted);
    // ASSERT leaves the test on a wrong size, which keeps the at() calls below from indexing past
    // the end of the list.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders.at(0).size(), 2);
    EXPECT_EQ(folders.at(1).size(), 3);
    Map map;
    viewers::fillFolderArguments(folders.at(1), map);
    EXPECT_EQ(map.value("FRAME_PADDED_HASH_FILEPATH"), "/r/shot2/a.####.exr");
    EXPECT_EQ(map.value("FRAME_END"), "3");
    EXPECT_TRUE(viewers::cutIntoFolders({}).isEmpty());
}

// Builds the stored form of a viewer: flag, program and arguments with a separator between them.
// Empty arguments still leave the second separator in place, so entry("true", "/bin/c", "") has
// three fields, unlike the two-field text used below as a malformed entry.
QString entry(const QString& flag, const QString& program, const QString& arguments) {
    return QStringList{flag, program, arguments}.join("%SEPARATOR%");
}

TEST(ExternalViewerEntries, StoredEntriesThatAreNoViewersAreSkipped) {
    bool complete = false;
    auto list = viewers::parseViewers({{"A", entry("TRUE", "/bin/a", "{FRAME_FILEPATH}")},
                                       {"B", entry("", "/bin/b", "-x")},
                                       {"C", entry("false", "/bin/c", "")}},
                                      &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(list.size(), 3);
    // The flag is matched without regard to case, and an empty flag counts as off. A disabled
    // viewer is still a well-formed entry: it stays in the list and does not clear `complete`.
    EXPECT_TRUE(list.at(0).enabled());
    EXPECT_FALSE(list.at(1).enabled());
    EXPECT_FALSE(list.at(2).enabled());
    EXPECT_EQ(list.at(0).executable(), "/bin/a");
    // Quote characters are kept in their stored form until the start.
    list = viewers::parseViewers({{"A", entry("true", "/bin/a", "\"x\"")}}, &complete);
    EXPECT_EQ(list.at(0).commandLineArguments(), ::util::packForDB("\"x\""));

    list = viewers::parseViewers({{"A", entry("true", "/bin/a", "")},
                                  {"B", "true%SEPARATOR%/bin/b"},
                                  {"C", entry("true", "/bin/c", "")}},
                                 &complete);
    // B has only two fields. It is left out and reported through `complete`, while A before it and
    // C after it are still parsed.
    EXPECT_FALSE(complete);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).name(), "A");
    EXPECT_EQ(list.at(1).name(), "C");
}

class ViewerMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // The plugin manager is shared by the whole process, so it is reset before and after each
        // test. Otherwise entries registered by one test would show up in the name lists of the
        // next.
        plugin::PluginManager::reset();
        plugin::PluginManager::me()->plugins("menu", "job");
    }
    void TearDown() override { plugin::PluginManager::reset(); }
    // Flattens a menu into its texts for comparison: separators are dropped and the entries of a
    // submenu follow their parent, indented by two blanks. It goes one level deep only.
    static QStringList titles(const QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) {
                continue;
            }
            out << a->text();
            if (a->menu()) {
                for (QAction* inner : a->menu()->actions()) {
                    if (inner->isSeparator()) {
                        continue;
                    }
                    out << QStringLiteral("  ") + inner->text();
                }
            }
        }
        return out;
    }
};

TEST_F(ViewerMenu, RebuildFillsOpenInAndAMalformedEntryIsSkippedAlone) {
    QMenu menu;
    viewers::Sources none;
    ASSERT_TRUE(viewers::rebuildEntries(&menu,
                                        {{"djv", entry("true", "/bin/djv", "{FRAME_FILEPATH}")},
                                         {"rv", entry("TRUE", "/bin/rv", "")},
                                         {"off", entry("", "/bin/off", "")}},
                                        none));
    EXPECT_EQ(titles(menu), (QStringList{"Open In", "  Open in djv", "  Open in rv"}));
    auto manager = plugin::PluginManager::me();
    // A disabled viewer is registered as a plugin but gets no menu entry, hence three names here
    // against two titles above.
    EXPECT_EQ(manager->pluginNames("menu", "job"),
              (QStringList{"Open in djv", "Open in off", "Open in rv"}));
    EXPECT_FALSE(manager->plugin("menu", "job", "Open in off")->enabled());
    // The entry's own flag has the last word whatever the kind computes.
    manager->plugin("menu", "job", "Open in off")->updateEnabled({}, {});
    EXPECT_FALSE(manager->plugin("menu", "job", "Open in off")->enabled());

    // A rebuild replaces the old entries.
    ASSERT_TRUE(viewers::rebuildEntries(&menu, {{"djv", entry("true", "/bin/djv", "")}}, none));
    EXPECT_EQ(manager->pluginNames("menu", "job"), (QStringList{"Open in djv"}));

    // One entry that is no viewer: skipped, every other viewer still offered.
    menu.addAction("sentinel");
    // False means that something was skipped, not that nothing was done: a and c are registered
    // and shown all the same.
    EXPECT_FALSE(viewers::rebuildEntries(
        &menu,
        {{"a", entry("true", "/bin/a", "")}, {"b", "true"}, {"c", entry("true", "/bin/c", "")}},
        none));
    EXPECT_EQ(manager->pluginNames("menu", "job"), (QStringList{"Open in a", "Open in c"}));
    // The sentinel action is absent from the expected titles, so the rebuild has to empty the menu
    // first, even when it ends up returning false.
    EXPECT_EQ(titles(menu), (QStringList{"Open In", "  Open in a", "  Open in c"}));
}

// ---- real starts ------------------------------------------------------------

class ViewerStarts : public ViewerMenu {
protected:
    void SetUp() override {
        ViewerMenu::SetUp();
        ASSERT_TRUE(records_.isValid());
        ASSERT_TRUE(frames_.isValid());
        // The viewer runs as a separate process and learns from the inherited environment where to
        // put its record, so this has to be set before any start.
        qputenv("VN_ARGV_RECORD_DIR", records_.path().toLocal8Bit());
    }
    void TearDown() override {
        // The variable belongs to the process, not to the fixture; left set, it would point later
        // starts at a folder that is deleted with this test.
        qunsetenv("VN_ARGV_RECORD_DIR");
        ViewerMenu::TearDown();
    }
    // The argument vectors recorded so far, once `count` are there (or the
    // deadline passed), sorted.
    QList<QStringList> recorded(int count) {
        // On expiry the records found so far are returned without a failure, so callers must check
        // the size before they index the result.
        QDeadlineTimer deadline(20000);
        QStringList files;
        while (!deadline.hasExpired()) {
            files = QDir(records_.path()).entryList({"argv-*"}, QDir::Files);
            // The pattern argv-* also matches names ending in .partial. They are removed before
            // counting, or an unfinished record could satisfy `count` and be read too early.
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [](const QString& f) { return f.endsWith(".partial"); }),
                        files.end());
            if (files.size() >= count) {
                break;
            }
            QThread::msleep(20);
        }
        QList<QStringList> out;
        for (const QString& f : files) {
            QFile file(records_.filePath(f));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // Each argument ends with a NUL, so "-f", "a" is stored as -f NUL a NUL and splits
            // into three parts, the last one empty. Dropping just that part keeps arguments that
            // are themselves empty.
            QList<QByteArray> parts = file.readAll().split('\0');
            parts.removeLast();  // after the last NUL
            QStringList args;
            for (const QByteArray& p : parts) {
                args << QString::fromUtf8(p);
            }
            out << args;
        }
        // Detached processes finish in no fixed order, so the vectors are sorted to give the tests
        // stable positions.
        std::sort(out.begin(), out.end());
        return out;
    }
    QTemporaryDir records_;
    QTemporaryDir frames_;
};

TEST_F(ViewerStarts, AFramePathWithShellCharactersReachesTheViewerAsOneArgument) {
    // A folder whose name would run commands if a shell read it.
    const QString hostile = frames_.path() + "/it's a \"shot\" $(touch PWNED); `touch PWNED2` & x";
    ASSERT_TRUE(QDir().mkpath(hostile));
    QStringList frames;
    for (int i = 1; i <= 3; ++i) {
        frames
            << QStringLiteral("%1/beauty v1.%2.exr").arg(hostile).arg(i, 4, 10, QLatin1Char('0'));
    }
    viewers::Sources sources;
    // The callback holds a reference to the local list, which must therefore outlive every run of
    // the entry.
    sources.framePaths = [&frames] { return frames; };
    sources.selectedJobCount = [] { return 1; };
    const QString program = vntest::qBuiltPath(VN_RECORD_ARGUMENTS_PROGRAM);
    // As Preferences stores it: quotes replaced.
    const QString stored =
        entry("true", program,
              ::util::packForDB("-f \"{FRAME_FILEPATH}\" {FRAME_START}-{FRAME_END} "
                                "--seq={FRAME_PADDED_HASH_FILEPATH}"));
    QMenu menu;
    ASSERT_TRUE(viewers::rebuildEntries(&menu, {{"rec", stored}}, sources));
    plugin::PluginManager::me()->plugin("menu", "job", "Open in rec")->run(QVariant());

    const QList<QStringList> runs = recorded(1);
    ASSERT_EQ(runs.size(), 1);
    // Four arguments come out although the folder name holds blanks and quotes: the quotes of the
    // template group, those inside a filled-in value do not. The --seq field is unquoted in the
    // template and still stays whole.
    EXPECT_EQ(runs.first(), (QStringList{"-f", frames.first(), "1-3",
                                         "--seq=" + hostile + "/beauty v1.####.exr"}));
    // The record may appear before a stray shell command has run, so give one time to create its
    // file before checking that none exists.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/PWNED"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/PWNED2"));
    EXPECT_FALSE(QFile::exists(frames_.path() + "/PWNED"));
}

TEST_F(ViewerStarts, OneStartPerFolderAndPerSelectedJob) {
    const QStringList frames = {frames_.path() + "/b/x.0002.exr", frames_.path() + "/a/x.0001.exr",
                                frames_.path() + "/b/x.0001.exr"};
    viewers::Sources sources;
    sources.framePaths = [&frames] { return frames; };
    // Captured by reference, so setting it to 0 further down changes what the same sources report.
    int jobs = 2;
    sources.selectedJobCount = [&jobs] { return jobs; };
    const type::ExternalViewer viewer("rec", vntest::qBuiltPath(VN_RECORD_ARGUMENTS_PROGRAM),
                                      "{FRAME_FILENAME} {FRAME_START} {FRAME_END}", true);
    // Two folders times two selected jobs make four starts.
    EXPECT_EQ(viewers::openFrames(viewer, sources), 4);
    const QList<QStringList> runs = recorded(4);
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs.at(0), (QStringList{"x.0001.exr", "1", "1"}));
    EXPECT_EQ(runs.at(1), (QStringList{"x.0001.exr", "1", "1"}));
    // Folder b lists x.0002 first, yet x.0001 is expected as its file name, so the paths are
    // sorted before they are cut into folders. That also brings together b's two frames, which the
    // input separates.
    EXPECT_EQ(runs.at(2), (QStringList{"x.0001.exr", "1", "2"}));
    EXPECT_EQ(runs.at(3), (QStringList{"x.0001.exr", "1", "2"}));

    // No frames, or no selected job: nothing starts.
    jobs = 0;
    EXPECT_EQ(viewers::openFrames(viewer, sources), 0);
    viewers::Sources empty;
    empty.selectedJobCount = [] { return 1; };
    empty.framePaths = [] { return QStringList(); };
    EXPECT_EQ(viewers::openFrames(viewer, empty), 0);
}

}  // namespace
