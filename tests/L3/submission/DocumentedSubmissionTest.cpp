// The submission example of the plug-in writer's guide (docs/plugins.md),
// taken from the document as it stands, fills its form and submits against
// the simulated farm: an example, or a sentence of the guide about it, that
// no longer holds fails here.
#include <QPushButton>
#include <QTextEdit>

#include "BuildPaths.h"
#include "DocumentedExamples.h"
#include "SubmissionTestSupport.h"
#include "bridge/Argument.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"

namespace {

using subtest::BoxWatcher;

// Adds nothing to the farm fixture; it gives the test a suite name of its own.
class DocumentedSubmissionTest : public subtest::SubmissionFarmTest {};

// Writes the guide's example out as a plug-in file, loads it, fills two fields and follows their
// values through the command line into the job that the farm has stored.
TEST_F(DocumentedSubmissionTest, TheGuidesJobTypeShowsItsCommandLineAndSubmitsItsJob) {
    const QMap<QString, QString> examples =
        vntest::documentedExamples(vntest::qBuiltPath(VN_DOCS_DIR "/plugins.md"));
    ASSERT_TRUE(examples.contains("submission/preview_render.py")) << "the guide has no example";
    writePlugin("preview_render.py", examples.value("submission/preview_render.py"));
    auto p = load("Preview Render");
    ASSERT_TRUE(p);
    p->run(QVariant());
    ASSERT_NE(p->view(), nullptr);
    // QMap::value() gives an empty pointer for an unknown page or name. The lambda reports which
    // one was missing but still returns the pointer, so callers have to test it before use.
    auto field = [&p](const QString& page, const QString& name) {
        auto a = p->combinedPages().value(page).value(name);
        EXPECT_TRUE(a) << page.toStdString() << "/" << name.toStdString();
        return a;
    };
    for (const auto& [page, name, text] :
         {std::tuple<QString, QString, QString>{"Preview", "Scene", "/shows/a/a.mxs"},
          {"Vorn Basics", "Range", "1-3"}}) {
        auto a = field(page, name);
        ASSERT_TRUE(a);
        a->setStringValue(text, true);
        a->updateValue();  // what a user's edit makes the field do
    }
    p->view()->updateCommandLine();
    // The test sets neither quality nor samples, so "draft" and 16 come from the example itself.
    // QB_FRAME_NUMBER stays in the text unreplaced, here and in the submitted package.
    EXPECT_EQ(p->view()->form()->commandLineText->toPlainText(),
              "preview_render --quality draft -s 16 /shows/a/a.mxs QB_FRAME_NUMBER");
    ASSERT_TRUE(field("Vorn Basics", "Job Name"));
    EXPECT_EQ(field("Vorn Basics", "Job Name")->stringValue(), "preview a.mxs")
        << "the scene's on_change names the job";

    // Set up before the click, so the box that reports the submission is caught, and so is one
    // that reports a failure.
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_EQ(boxes.titles, QStringList{"Job(s) submitted"}) << boxes.all().toStdString();
    const QVariantMap job = farmJob(p->submittedIds().first().toInt());
    EXPECT_EQ(job.value("name").toString(), "preview a.mxs");
    EXPECT_EQ(job.value("prototype").toString(), "cmdrange");
    // The range 1-3 gives frames 1, 2 and 3, one agenda entry for each.
    EXPECT_EQ(job.value("agenda").toList().size(), 3);
    const QVariantMap package = job.value("package").toMap();
    EXPECT_EQ(package.value("cmdline").toString(),
              "preview_render --quality draft -s 16 /shows/a/a.mxs QB_FRAME_NUMBER");
    EXPECT_EQ(package.value("submitType").toString(), "preview");
    EXPECT_EQ(package.value("scene").toString(), "/shows/a/a.mxs");
    EXPECT_EQ(package.value("quality").toString(), "draft");
    EXPECT_EQ(package.value("samples").toInt(), 16);
    EXPECT_EQ(package.value("tool").toString(), "preview_render") << "pre_submit had its word";
}

}  // namespace
