// The Python class Package reading the render engine's scene files, called
// from Python as submission plug-ins call it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "SubmissionTestSupport.h"

namespace {

// Writes a small scene file, hands its path and that of an absent file to Python, and checks what
// the Package class makes of both. The results stay in Python variables, so the whole script has
// to run before pythonValue() can read them back.
TEST(PackageFromPython, ReadsCamerasAndOptionsOfSceneFiles) {
    subtest::ensurePython();
    QTemporaryDir dir;
    const QString scene = dir.filePath("shot.mxs");
    {
        // The inner scope destroys the QFile, which flushes and closes it, so the text is on disk
        // before Python opens the path.
        QFile f(scene);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "MXS 1\npath RENDER 8 /out/shot.png\nu32 NUM THREADS = 12\n"
            "camera persp\ncamera closeUp\n");
    }
    PythonQtObjectPtr main = subtest::mainContext();
    main.addVariable("_scene", scene);
    main.addVariable("_missing", dir.filePath("gone.mxs"));
    subtest::runPython(
        "import PythonQt\n"
        "_p = PythonQt.zav.Package()\n"
        "_cams = _p.getMaxwellCameraNames(_scene)\n"
        "_opts = _p.getMaxwellRenderOptions(_scene)\n"
        "_none_cams = _p.getMaxwellCameraNames(_missing)\n"
        "_none_opts = _p.getMaxwellRenderOptions(_missing)\n"
        "_takes = [_p.getCinema4DTakeNames(_scene), _p.getCinema4DTakeNames(_missing)]\n");
    EXPECT_EQ(subtest::pythonValue("_cams").toStringList(), (QStringList{"persp", "closeUp"}));
    EXPECT_EQ(subtest::pythonValue("_opts['outputImagePath']").toString(), "/out/shot.png");
    EXPECT_EQ(subtest::pythonValue("_opts['numberOfThreads']").toInt(), 12);
    EXPECT_EQ(subtest::pythonValue("len(_opts)").toInt(), 86);
    EXPECT_EQ(subtest::pythonValue("_none_cams").toStringList(), QStringList());
    // An absent file still gives the full 86 keys, with blank values, so a caller can look up an
    // option without first testing for the file.
    EXPECT_EQ(subtest::pythonValue("len(_none_opts)").toInt(), 86);
    EXPECT_TRUE(
        subtest::pythonValue("all(v in ('', 0, False) for v in _none_opts.values())").toBool());
    EXPECT_TRUE(subtest::pythonValue("_takes == [None, None]").toBool());
}

}  // namespace
