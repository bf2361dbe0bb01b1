/*
 * Tests the error dialog and its drag zone without a real mail program or a real host name. The
 * fixture registers a catcher for mailto addresses, empties the supervisor information and the
 * host lookup, and supplies a log path in a temporary folder. Dialogs are built from an error made
 * by error(); their widgets are then found by name, read and clicked. The mail handler, the lookup
 * and the logger setting hold for the whole process, so they are put back or cleared after use.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrlQuery>
#include <memory>

#include "QtPrinters.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/VornUIError.h"
#include "ui/dialog/FatalErrorDialog.h"
#include "ui/widget/DragZoneWidget.h"
#include "version/Version.h"

namespace {

using ui::dialog::FatalErrorDialog;
using ui::widget::DragZoneWidget;

// Takes the place of the desktop's mail program.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, so it must be a slot known to the meta-object
    // system; that is why the moc output is included at the end.
    void handle(const QUrl& url) { urls.append(url); }
};

class FatalErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Only the name is set; tests that need the file create it.
        logPath_ = dir_.filePath("vornUI.log");
        // With both sources empty the version text has a fixed form ending in [Supervisor : ], on
        // which the expected strings rely.
        version::util::setSupervisorInformation(nullptr);
        version::util::setHostLookup([](const QString&) { return QString(); });
        QDesktopServices::setUrlHandler("mailto", &catcher_, "handle");
    }
    void TearDown() override {
        // The handler points at catcher_, which dies with the fixture, so it is taken off before
        // that.
        QDesktopServices::unsetUrlHandler("mailto");
        version::util::setHostLookup({});
    }
    static exception::VornUIError error(const QString& text, bool fatal,
                                        const QString& further = QString()) {
        exception::VornUIError e(text);
        e.setIsFatal(fatal);
        e.setFurtherInformation(further);
        return e;
    }
    template <typename T>
    static T* child(QWidget& dialog, const char* name) {
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QList<QDialogButtonBox::StandardButton> buttons(QWidget& dialog) {
        QList<QDialogButtonBox::StandardButton> result;
        auto* box = child<QDialogButtonBox>(dialog, "buttonBox");
        // Standard button codes are compared rather than labels, which vary with style and
        // language.
        for (QAbstractButton* b : box->buttons()) {
            result.append(box->standardButton(b));
        }
        return result;
    }

    QTemporaryDir dir_;
    QString logPath_;
    MailCatcher catcher_;
};

TEST_F(FatalErrorDialogTest, FatalAndNonFatalErrorsDifferInSentenceAndButton) {
    FatalErrorDialog fatal(error("boom", true), nullptr, logPath_);
    EXPECT_EQ(fatal.windowTitle(), "VornUI: An error has occurred");
    EXPECT_EQ(child<QLabel>(fatal, "messageLabel")->text(),
              "An error has occurred in VornUI.\n\nVorn! will close immediately instead of "
              "running in an inconsistent state.\n");
    EXPECT_EQ(buttons(fatal), QList<QDialogButtonBox::StandardButton>{QDialogButtonBox::Abort});

    FatalErrorDialog notice(error("no vn module", false), nullptr, logPath_);
    EXPECT_EQ(child<QLabel>(notice, "messageLabel")->text(), "An error has occurred in VornUI.");
    EXPECT_EQ(buttons(notice), QList<QDialogButtonBox::StandardButton>{QDialogButtonBox::Close});
    EXPECT_EQ(child<QPushButton>(notice, "emailButton")->text(), "Send Report as Email");
    EXPECT_EQ(child<QLabel>(notice, "logsDragLabel")->text(),
              "Drag the log from the arrow below into an email to " +
                  FatalErrorDialog::supportAddress() + ".");
}

TEST_F(FatalErrorDialogTest, DetailsCarryVersionErrorAndFurtherInformationOnlyWhenGiven) {
    const QString version = "7.5-2-23286 [Supervisor : ]";
    FatalErrorDialog plain(error("boom", true), nullptr, logPath_);
    EXPECT_EQ(plain.details(), "VornUI " + version + " Error:\n    boom");
    EXPECT_EQ(child<QTextBrowser>(plain, "errorText")->toPlainText(), plain.details());

    FatalErrorDialog further(error("boom", true, "in <b>x</b>"), nullptr, logPath_);
    EXPECT_EQ(further.details(),
              "VornUI " + version + " Error:\n    boom\n\nFurther information:\nin <b>x</b>");
    // If the further text were taken as markup, the bold tags would vanish here and the two would
    // differ.
    EXPECT_EQ(child<QTextBrowser>(further, "errorText")->toPlainText(), further.details());
}

TEST_F(FatalErrorDialogTest, ReportMailCarriesSpecialCharactersWhole) {
    // These characters have a meaning in an address: left unescaped, & would end the body after
    // the first letter, # would start a fragment, and %20 would turn into a space.
    FatalErrorDialog dialog(error("a & b # c %20 d\nnext?x=1", true), nullptr, logPath_);
    child<QPushButton>(dialog, "emailButton")->click();
    // The handler runs within the click, so the address is there when it returns.
    ASSERT_EQ(catcher_.urls.size(), 1);
    const QUrl url = catcher_.urls.first();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), FatalErrorDialog::supportAddress());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded),
              "VornUI 7.5-2-23286 [Supervisor : ] Error:");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              dialog.details() + "\n\n--- Please attach the log file " + logPath_ + "\n\n");
    EXPECT_TRUE(dialog.details().contains("a & b # c %20 d\nnext?x=1"));
}

// Without a path given, the dialog offers and names the file the logger
// writes to, however that was set, not a file in the home folder.
TEST_F(FatalErrorDialogTest, DragZoneAndMailNameTheLoggersFile) {
    const QString logger = dir_.filePath("elsewhere/vornUI-7.log");
    // If the two paths were equal, the test could not tell the configured file from the default.
    ASSERT_NE(logger, FatalErrorDialog::defaultLogPath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logger).path()));
    QFile log(logger);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    const QString before =
        config::InternalConfigManager::config(config::constants::configInternalVornUILogPath);
    // The path has to be set before the dialog is built, since the dialog is given none here and
    // takes the configured one.
    config::InternalConfigManager::setConfig(config::constants::configInternalVornUILogPath,
                                             logger);
    {
        FatalErrorDialog dialog(error("boom", false));
        auto* zone = child<DragZoneWidget>(dialog, "logsDragZone");
        EXPECT_EQ(zone->dragFilenames(), QStringList{logger});
        EXPECT_TRUE(zone->isEnabled());
        child<QPushButton>(dialog, "emailButton")->click();
        ASSERT_EQ(catcher_.urls.size(), 1);
        EXPECT_TRUE(QUrlQuery(catcher_.urls.first())
                        .queryItemValue("body", QUrl::FullyDecoded)
                        .endsWith("--- Please attach the log file " + logger + "\n\n"));
    }
    config::InternalConfigManager::setConfig(config::constants::configInternalVornUILogPath,
                                             before);
}

TEST_F(FatalErrorDialogTest, DragZoneIsEnabledOnlyWhileItsFirstFileExists) {
    {
        // The log does not exist yet. The second dialog is built after it has been created.
        FatalErrorDialog dialog(error("boom", true), nullptr, logPath_);
        EXPECT_FALSE(child<DragZoneWidget>(dialog, "logsDragZone")->isEnabled());
    }
    QFile log(logPath_);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    FatalErrorDialog dialog(error("boom", true), nullptr, logPath_);
    auto* zone = child<DragZoneWidget>(dialog, "logsDragZone");
    EXPECT_TRUE(zone->isEnabled());
    EXPECT_EQ(zone->dragFilenames(), QStringList{logPath_});

    DragZoneWidget other;
    EXPECT_FALSE(other.isEnabled());
    // The first name alone decides: a missing second file does no harm, while a missing first one
    // disables the zone even though the second exists.
    other.setDragFilenames({logPath_, dir_.filePath("missing")});
    EXPECT_TRUE(other.isEnabled());
    other.setDragFilenames({dir_.filePath("missing"), logPath_});
    EXPECT_FALSE(other.isEnabled());
    other.setDragFilename(QString());
    EXPECT_FALSE(other.isEnabled());
    other.setDragFilenames({});
    EXPECT_FALSE(other.isEnabled());
    // Without tracking, Qt sends move events only while a mouse button is held, as in a drag.
    EXPECT_FALSE(other.hasMouseTracking());
}

TEST_F(FatalErrorDialogTest, DragZoneShowsTheDocumentAndArrowPicture) {
    DragZoneWidget zone;
    const QPixmap picture = zone.pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(picture.isNull()) << "the picture is not among the resources";
    EXPECT_EQ(picture.size(), QSize(151, 94));
}

TEST_F(FatalErrorDialogTest, DragOffersOneLocalFileUrlPerName) {
    DragZoneWidget zone;
    // Neither file is created here, yet both are offered: the addresses come from the names alone.
    const QStringList names{logPath_, dir_.filePath("second.log")};
    zone.setDragFilenames(names);
    QStringList emitted;
    QObject::connect(&zone, &DragZoneWidget::dragging,
                     [&emitted](const QString& name) { emitted.append(name); });
    // The caller owns the data, hence the unique_ptr. The signal is emitted once per name, in
    // order, during the call.
    std::unique_ptr<QMimeData> data(zone.makeMimeData());
    EXPECT_EQ(emitted, names);
    EXPECT_EQ(data->urls(),
              (QList<QUrl>{QUrl::fromLocalFile(names.at(0)), QUrl::fromLocalFile(names.at(1))}));
}

}  // namespace

#include "FatalErrorDialogTest.moc"
