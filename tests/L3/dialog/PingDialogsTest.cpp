// The supervisor, local worker and worker list pings against the simulated
// farm.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <memory>

#include "BuildPaths.h"
#include "ClientFarmFixture.h"
#include "DialogTestSupport.h"
#include "HostileTexts.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "api/VnApiPing.h"
#include "core/VnIntro.h"
#include "ui/PlainText.h"
#include "ui/dialog/PingResultDialog.h"
#include "ui/dialog/PingSupervisorDialog.h"
#include "ui/dialog/PingWorkerDialog.h"
#include "ui/widget/lists/CutCells.h"

using ui::dialog::PingResultDialog;

namespace {

QString labelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

bool detailsShown(QWidget& dialog) {
    auto* frame = dialog.findChild<QFrame*>(QStringLiteral("detailsFrame"));
    return frame != nullptr && !frame->isHidden();
}

// Waits for a single-ping dialog's answer.
bool answered(const ui::dialog::PingDialog& dialog) {
    return vntest::waitUntil([&] { return dialog.answered(); });
}

bool failureShown(QWidget& dialog) {
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("failureLabel"));
    return label != nullptr && !label->isHidden();
}

QString cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// An introduction of `words` blank-separated words ("w0 w1 ...").
VnString introOf(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        text += (i ? " w" : "w") + std::to_string(i);
    }
    return VnString(text.c_str());
}

// Supervisor introductions of a chosen length: address and MAC address
// come in front, so 8 words make a reply of exactly 10.
int gIntroWords = 8;
void shortIntro(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnIntro(introOf(gIntroWords)));
}

// A port that takes connections and never answers (the kernel completes
// them in the backlog): every request to it waits for its time-out.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
        }
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

class PingDialogsTest : public ClientFarmTest {};

TEST_F(PingDialogsTest, SupervisorPingFillsVersionPlatformAndAddressesWithoutTouchingTheTimeout) {
    vnsettimeout(4321);
    ui::dialog::PingSupervisorDialog dialog;
    ASSERT_TRUE(answered(dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vorn! Supervisor"));
    EXPECT_FALSE(failureShown(dialog));
    EXPECT_TRUE(detailsShown(dialog));
    EXPECT_EQ(labelText(dialog, "versionLabel"), QStringLiteral("7.5-0 (build 20261201)"));
    EXPECT_EQ(labelText(dialog, "platformLabel"), QStringLiteral("linux"));
    EXPECT_EQ(labelText(dialog, "ipAddressLabel"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(labelText(dialog, "macAddressLabel"),
              QString::fromLatin1(FarmSim::supervisorMac().value().value()));
    // The short wait was this request's own: the stored one is as it was.
    EXPECT_EQ(vngettimeout(), 4321);
    dialog.show();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed once shown";
}

TEST_F(PingDialogsTest, SupervisorReplyOfTenWordsOrFewerLeavesTheValuesEmpty) {
    struct Case {
        int introWords;
        QString version;
        QString platform;
    };
    const Case cases[] = {
        {8, QStringLiteral(" (build )"), QString()},                 // 10 words: too short to read
        {9, QStringLiteral("w0 (build w1)"), QStringLiteral("w2")},  // 11 words
    };
    for (const Case& c : cases) {
        gIntroWords = c.introWords;
        sim().handle(400, shortIntro, FarmSimPeer::kSupervisor);
        ui::dialog::PingSupervisorDialog dialog;
        ASSERT_TRUE(answered(dialog));
        EXPECT_TRUE(detailsShown(dialog)) << c.introWords;
        EXPECT_EQ(labelText(dialog, "versionLabel"), c.version) << c.introWords;
        EXPECT_EQ(labelText(dialog, "platformLabel"), c.platform) << c.introWords;
    }
}

namespace {
// The words of the supervisor's introduction a hostile farm chooses (its
// reply is split at blanks, so no word holds one).
QStringList gIntroText;
void chosenIntro(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnIntro(VnString(gIntroText.join(' ').toUtf8().constData())));
}
}  // namespace

TEST_F(PingDialogsTest, TheSupervisorsWordsShowAsWrittenAndTheDialogStaysReadable) {
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    const QString longWord(5000, QLatin1Char('W'));
    struct Case {
        const char* what;
        QString version;
        QString build;
        QString platform;
    };
    const QList<Case> cases = {
        {"markup", "<h1>ALL</h1>", "<b>20261201</b>", "<u>linux</u>"},
        {"pictures of a local file", "x<img", "src=\"" + picture.path() + "\">",
         "<img/src=\"" + picture.path() + "\">"},
        {"entities", "&amp;", "&lt;b&gt;", "&#60;i&#62;"},
        {"a very long word", longWord, "1", longWord},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Version, build and platform, then padding: the reply holds more
        // than ten words.
        gIntroText = QStringList{c.version, c.build, c.platform, "p", "p", "p", "p", "p", "p"};
        sim().handle(400, chosenIntro, FarmSimPeer::kSupervisor);
        ui::dialog::PingSupervisorDialog dialog;
        ASSERT_TRUE(answered(dialog));
        ASSERT_TRUE(detailsShown(dialog));
        const QString version = QStringLiteral("%1 (build %2)").arg(c.version, c.build);
        const QList<std::pair<const char*, QString>> expected = {{"versionLabel", version},
                                                                 {"platformLabel", c.platform}};
        for (const auto& label : expected) {
            auto* shown = dialog.findChild<QLabel*>(QString::fromLatin1(label.first));
            ASSERT_NE(shown, nullptr) << label.first;
            QString why;
            EXPECT_TRUE(vntest::showsAsWritten(*shown, label.second, 480, &why))
                << label.first << ": " << why.toStdString();
        }
        // Laid out and painted as a user sees it: no picture is read, and
        // the dialog fits on a screen however long the farm's words are.
        dialog.show();
        QApplication::processEvents();
        const QString dir = vntest::screenshotFolder();
        QDir().mkpath(dir);
        EXPECT_TRUE(dialog.grab().save(
            QStringLiteral("%1/ping-supervisor-hostile-%2.png").arg(dir).arg(i)));
        EXPECT_LE(dialog.width(), 1200) << "the dialog grew with the farm's text";
        EXPECT_EQ(picture.opened(), 0);
    }
    // The local worker's dialog shows its worker's words the same way.
    ui::dialog::PingWorkerDialog worker;
    ASSERT_TRUE(answered(worker));
    for (const char* name : {"versionLabel", "platformLabel"}) {
        auto* label = worker.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    }
}

TEST_F(PingDialogsTest, LocalWorkerPingShowsVersionAndPlatform) {
    vnsettimeout(4321);
    ui::dialog::PingWorkerDialog dialog;
    ASSERT_TRUE(answered(dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vorn! Worker"));
    EXPECT_FALSE(failureShown(dialog));
    EXPECT_EQ(labelText(dialog, "versionLabel"), QStringLiteral("7.5-0 (build 20261201)"));
    EXPECT_EQ(labelText(dialog, "platformLabel"), QStringLiteral("linux"));
    EXPECT_EQ(vngettimeout(), 4321);
}

// The details' grid has no spacing; each caption's text ends a gap before
// its value begins ("Vorn! Version7.5-0" ran together), in both dialogs.
TEST_F(PingDialogsTest, CaptionsStandApartFromTheirValues) {
    ui::dialog::PingWorkerDialog worker;
    ASSERT_TRUE(answered(worker));
    ui::dialog::PingSupervisorDialog supervisor;
    ASSERT_TRUE(answered(supervisor));
    for (QDialog* dialog : {static_cast<QDialog*>(&worker), static_cast<QDialog*>(&supervisor)}) {
        dialog->show();
        QCoreApplication::processEvents();
        int pairs = 0;
        for (QLabel* caption : dialog->findChildren<QLabel*>()) {
            if (!caption->objectName().endsWith(QLatin1String("Caption"))) {
                continue;
            }
            QString name = caption->objectName();
            name.chop(int(qstrlen("Caption")));
            auto* value = dialog->findChild<QLabel*>(name);
            ASSERT_NE(value, nullptr) << name.toStdString();
            const int textEnd = caption->mapTo(dialog, QPoint(0, 0)).x() +
                                caption->fontMetrics().horizontalAdvance(caption->text());
            const int valueStart = value->mapTo(dialog, QPoint(0, 0)).x();
            EXPECT_GE(valueStart - textEnd, caption->fontMetrics().averageCharWidth())
                << dialog->windowTitle().toStdString() << " " << name.toStdString();
            ++pairs;
        }
        EXPECT_GE(pairs, 2) << dialog->windowTitle().toStdString();
        dialog->hide();
    }
}

TEST_F(PingDialogsTest, SinglePingsOfAFarmThatIsGoneSayTheyFailed) {
    vnsettimeout(4321);
    farmGone();
    ui::dialog::PingSupervisorDialog supervisor;
    ASSERT_TRUE(answered(supervisor));
    EXPECT_FALSE(detailsShown(supervisor));
    EXPECT_EQ(labelText(supervisor, "failureLabel"), QStringLiteral("Ping of supervisor failed."));
    ui::dialog::PingWorkerDialog worker;
    ASSERT_TRUE(answered(worker));
    EXPECT_FALSE(detailsShown(worker));
    EXPECT_EQ(labelText(worker, "failureLabel"), QStringLiteral("Ping of local worker failed."));
    EXPECT_EQ(vngettimeout(), 4321);
}

namespace {
// The two single-ping dialogs, made fresh for a case.
struct SinglePing {
    const char* what;
    std::function<std::unique_ptr<ui::dialog::PingDialog>()> make;
    QString version;
};
QList<SinglePing> singlePings() {
    return {
        {"supervisor", [] { return std::make_unique<ui::dialog::PingSupervisorDialog>(); },
         QStringLiteral("7.5-0 (build 20261201)")},
        {"local worker", [] { return std::make_unique<ui::dialog::PingWorkerDialog>(); },
         QStringLiteral("7.5-0 (build 20261201)")},
    };
}
}  // namespace

// A farm that takes the ping and holds still: the dialog opens at once,
// says it waits, turns its events (here its timer lets the farm go) and
// shows the answer when it comes.
TEST_F(PingDialogsTest, ASinglePingThatWaitsLeavesTheDialogAnswering) {
    for (const SinglePing& c : singlePings()) {
        SCOPED_TRACE(c.what);
        auto held = sim().lock();
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<ui::dialog::PingDialog> dialog = c.make();
        EXPECT_LT(clock.elapsed(), 1000) << "the dialog waited for the farm before it opened";
        dialog->show();
        EXPECT_FALSE(dialog->answered());
        EXPECT_EQ(labelText(*dialog, "failureLabel"), QStringLiteral("Pinging..."));
        EXPECT_FALSE(detailsShown(*dialog));
        const QString dir = vntest::screenshotFolder();
        QDir().mkpath(dir);
        const QString name = QString::fromLatin1(c.what).replace(QLatin1Char(' '), '-');
        EXPECT_TRUE(dialog->grab().save(QStringLiteral("%1/ping-%2-waiting.png").arg(dir, name)));
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // A pause of its own length each round, so that the farm's
            // release falls anywhere in the ping's wait.
            if (++ticks >= 20 + QRandomGenerator::global()->bounded(10) && held.owns_lock()) {
                held.unlock();
            }
        });
        ticker.start();
        ASSERT_TRUE(answered(*dialog));
        ticker.stop();
        if (held.owns_lock()) {
            held.unlock();
        }
        EXPECT_GE(ticks, 20) << "the window turned no events while the ping waited";
        EXPECT_TRUE(detailsShown(*dialog));
        EXPECT_FALSE(failureShown(*dialog));
        EXPECT_EQ(labelText(*dialog, "versionLabel"), c.version);
        // Fitted again to the details, and fixed.
        auto* version = dialog->findChild<QLabel*>(QStringLiteral("versionLabel"));
        ASSERT_NE(version, nullptr);
        EXPECT_GE(version->width(), version->minimumSizeHint().width());
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_TRUE(dialog->grab().save(QStringLiteral("%1/ping-%2-answered.png").arg(dir, name)));
    }
}

// Closed while the farm holds the ping, the dialog goes at once; the ping
// ends on its own, and its late answer reaches nobody.
TEST_F(PingDialogsTest, ClosingASinglePingWhileItWaitsLeavesNothingBehind) {
    for (const SinglePing& c : singlePings()) {
        SCOPED_TRACE(c.what);
        auto held = sim().lock();
        QElapsedTimer clock;
        {
            clock.start();
            std::unique_ptr<ui::dialog::PingDialog> dialog = c.make();
            dialog->show();
            QApplication::processEvents();
            EXPECT_FALSE(dialog->answered());
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
            EXPECT_FALSE(dialog->isVisible());
            dialog.reset();
            EXPECT_LT(clock.elapsed(), 500) << "opening and closing waited for the ping";
        }
        held.unlock();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
        vntest::waitUntil([] { return false; }, 50 + QRandomGenerator::global()->bounded(100));
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<QDialog*>(window), nullptr)
                << "a dialog is left: " << window->metaObject()->className();
        }
    }
}

TEST(PingResultRows, RepliesBecomeRowTexts) {
    struct Case {
        bool answered;
        QString reply;
        qint64 ms;
        QStringList row;  // Ping, Vorn Version, Build, Platform, IP, MAC
    };
    const Case cases[] = {
        {true,
         QStringLiteral("10.0.0.5 00:11:22:33:44:55 7.5-0 20261201 linux"),
         0,
         {"0ms", "7.5-0", "20261201", "linux", "10.0.0.5", "00:11:22:33:44:55"}},
        {true,
         QStringLiteral("10.0.0.5 mac 7.5-0 20261201 linux farmsim worker"),
         12,
         {"12ms", "7.5-0", "20261201", "linux", "10.0.0.5", "mac"}},
        {true, QStringLiteral("10.0.0.5 mac 7.5-0 20261201"), 3, {"invalid", "", "", "", "", ""}},
        {true, QStringLiteral("10.0.0.5 <3.0-22"), 3, {"invalid", "", "", "", "", ""}},
        {false, QString(), 5000, {"timeout", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        const PingResultDialog::PingRow r =
            PingResultDialog::rowFromReply(c.answered, c.reply, c.ms);
        EXPECT_EQ(QStringList({r.ping, r.version, r.build, r.platform, r.ip, r.mac}), c.row)
            << c.reply.toStdString();
    }
    // Words of a megabyte, laid out whole to fit the columns, held the
    // dialog and the window: they are cut in their middle with their length.
    const QString word =
        QStringLiteral("head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    const PingResultDialog::PingRow r = PingResultDialog::rowFromReply(
        true, QStringList{word, word, word, word, word}.join(QLatin1Char(' ')), 7);
    for (const QString& text : {r.version, r.build, r.platform, r.ip, r.mac}) {
        EXPECT_LE(text.size(), ui::kShownLineChars + 40);
        EXPECT_TRUE(text.startsWith(QStringLiteral("headNNN")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("NNNtail (%1 characters)").arg(word.size())));
    }
}

TEST_F(PingDialogsTest, WorkerListPingFillsEachRowFromItsWorker) {
    resolveWorkersToFarm();
    PingResultDialog dialog({QStringLiteral("render01"), QStringLiteral("render03")});
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("pingDataTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ping Workers"));
    ASSERT_EQ(table->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c) {
        headers << table->horizontalHeaderItem(c)->text();
    }
    EXPECT_EQ(headers,
              QStringList({"Host", "Ping", "Vorn Version", "Build", "Platform", "IP", "MAC"}));
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("render03"));
    EXPECT_EQ(cell(table, 1, 1), QStringLiteral("Pinging..."));

    dialog.show();
    ASSERT_TRUE(vntest::waitUntil([&] { return dialog.finished(); }));
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d+ms$")).match(cell(table, row, 1)).hasMatch())
            << cell(table, row, 1).toStdString();
        EXPECT_EQ(cell(table, row, 2), QStringLiteral("7.5-0"));
        EXPECT_EQ(cell(table, row, 3), QStringLiteral("20261201"));
        EXPECT_EQ(cell(table, row, 4), QStringLiteral("linux"));
        EXPECT_FALSE(cell(table, row, 6).isEmpty());
    }
    // Each worker answered from its own address.
    EXPECT_TRUE(cell(table, 0, 5).startsWith(QStringLiteral("127.0.1.")))
        << cell(table, 0, 5).toStdString();
    EXPECT_NE(cell(table, 0, 5), cell(table, 1, 5));

    // The unused appender puts its six texts at the end.
    dialog.addPingedWorker("h", "1ms", "v", "b", "p", "ip");
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(cell(table, 2, 5), QStringLiteral("ip"));
    EXPECT_EQ(cell(table, 2, 6), QString());
}

TEST_F(PingDialogsTest, AWorkersWordsShowAsWrittenInTheirCellsAndToolTips) {
    // The reply is split at blanks, and a no-break space is no blank to the
    // split but one to Qt's markup: "<img\u00a0src=...>" arrives as one word.
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    resolveWorkersToFarm();
    QStringList words;
    for (QString text : vntest::hostileTexts(picture.path())) {
        words << text.replace(QRegularExpression(QStringLiteral("\\s")), QChar(0x00a0));
    }
    words << QStringLiteral("7.5-0<img\u00a0src=\"%1\">").arg(picture.path());
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        gIntroText = QStringList{word, word, word, "p", "p", "p", "p", "p", "p"};
        sim().handle(400, chosenIntro, FarmSimPeer::kWorker);
        PingResultDialog dialog({QStringLiteral("render01")});
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("pingDataTable"));
        ASSERT_NE(table, nullptr);
        dialog.show();
        ASSERT_TRUE(vntest::waitUntil([&] { return dialog.finished(); }));
        for (int column = 2; column <= 4; ++column) {
            QTableWidgetItem* item = table->item(0, column);
            ASSERT_NE(item, nullptr) << column;
            EXPECT_EQ(item->text(), word) << column;
            // A laid-out text gives its no-break spaces back as blanks.
            EXPECT_EQ(vntest::shownToolTip(item->toolTip()),
                      QString(word).replace(QChar(0x00a0), QLatin1Char(' ')))
                << column;
            // Shown as a hover shows it: laid out, its pictures looked for.
            QToolTip::showText(table->viewport()->mapToGlobal(QPoint(1, 1)), item->toolTip(),
                               table->viewport());
            QApplication::processEvents();
            QToolTip::hideText();
        }
        EXPECT_EQ(picture.opened(), 0) << "a picture named by the worker was read";
    }
}

// A worker's words of any length leave each answer column no wider than the
// lists' columns (whole, a word of 100,000 characters made its column
// tens of thousands of pixels wide, the columns after it out of sight), the
// titles whole, the word as written in its tool tip; ordinary words fit
// whole as before.
TEST_F(PingDialogsTest, AWorkersWordsOfAnyLengthLeaveEachColumnWithinTheListsBound) {
    resolveWorkersToFarm();
    const QString huge = QStringLiteral("7.5<b>") + QString(100000 - 6, QLatin1Char('m'));
    const struct {
        const char* what;
        QString word;
        bool cut;
    } cases[] = {
        {"ordinary words", QStringLiteral("7.5-0"), false},
        {"words of 100,000 characters", huge, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gIntroText = QStringList{c.word, c.word, c.word, "p", "p", "p", "p", "p", "p"};
        sim().handle(400, chosenIntro, FarmSimPeer::kWorker);
        PingResultDialog dialog({QStringLiteral("render01")});
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("pingDataTable"));
        ASSERT_NE(table, nullptr);
        dialog.resize(900, 200);
        dialog.show();
        ASSERT_TRUE(vntest::waitUntil([&] { return dialog.finished(); }));
        const QHeaderView* header = table->horizontalHeader();
        // The version, build and platform columns hold the worker's words.
        for (int column = 1; column < table->columnCount(); ++column) {
            const int title = header->sectionSizeHint(column);
            const int whole =
                std::max(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column), title);
            const int width = header->sectionSize(column);
            EXPECT_GE(width, title) << column << ": the title whole";
            if (c.cut && column >= 2 && column <= 4) {
                EXPECT_GT(whole, 10 * ui::widget::CutCells::kWidestFit) << column;
                EXPECT_EQ(width, ui::widget::CutCells::kWidestFit) << column;
                const QTableWidgetItem* item = table->item(0, column);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(item->toolTip().startsWith(
                    QStringLiteral("<p style=\"white-space:pre-wrap\">7.5&lt;b&gt;mmm")))
                    << column;
                EXPECT_TRUE(
                    item->toolTip().contains(QStringLiteral("(%1 characters)").arg(huge.size())))
                    << column;
            } else {
                EXPECT_EQ(width, whole) << column << ": fitted whole";
            }
        }
        const QString shot = QDir(vntest::screenshotFolder())
                                 .filePath(QStringLiteral("ping-words-%1.png").arg(c.cut));
        EXPECT_TRUE(dialog.grab().save(shot)) << shot.toStdString();
    }
}

TEST_F(PingDialogsTest, EmptyHostListAndAFarmThatIsGone) {
    {
        PingResultDialog dialog({});
        dialog.show();
        EXPECT_TRUE(dialog.finished());
        EXPECT_EQ(dialog.findChild<QTableWidget*>()->rowCount(), 0);
    }
    farmGone();
    PingResultDialog dialog({QStringLiteral("127.0.0.1")});
    dialog.show();
    ASSERT_TRUE(vntest::waitUntil([&] { return dialog.finished(); }));
    EXPECT_EQ(cell(dialog.findChild<QTableWidget*>(), 0, 1), QStringLiteral("timeout"));
}

namespace {
// The farm's workers by name, and one name that has no address.
VnAddress farmOrNowhere(const VnString& name) {
    if (std::string(name.value()) == "render99.unknown") {
        return VnAddress();
    }
    return farmSimWorkerResolver(name);
}
}  // namespace

TEST_F(PingDialogsTest, AWorkerWhoseNameDoesNotResolveSaysSoInItsRow) {
    VnConnection::resolver(&farmOrNowhere);
    PingResultDialog dialog({QStringLiteral("render99.unknown"), QStringLiteral("render01")});
    dialog.show();
    ASSERT_TRUE(vntest::waitUntil([&] { return dialog.finished(); }));
    auto* table = dialog.findChild<QTableWidget*>();
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("cannot resolve the host name render99.unknown"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ms$")).match(cell(table, 1, 1)).hasMatch())
        << cell(table, 1, 1).toStdString();
    dialog.resize(900, 200);
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(dialog.grab().save(dir + "/ping-unresolved.png"));
    VnConnection::resolver(&farmSimWorkerResolver);
}

TEST_F(PingDialogsTest, ClosingWhileAPingWaitsReturnsAtOnceAndDropsTheLateAnswer) {
    SilentPort silent;
    ASSERT_GT(silent.port(), 0);
    writeSettings("worker_port = " + std::to_string(silent.port()) + "\n");
    vnsettimeout(1500);
    QElapsedTimer clock;
    {
        PingResultDialog dialog({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")});
        auto* table = dialog.findChild<QTableWidget*>();
        dialog.show();
        vntest::waitUntil([] { return false; }, 200);  // the first ping is waiting now
        clock.start();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_LT(clock.elapsed(), 500) << "closing never waits for the ping";
        EXPECT_EQ(cell(table, 0, 1), QStringLiteral("Pinging..."));
        EXPECT_EQ(cell(table, 1, 1), QStringLiteral("Pinging..."));
        // Shown again, it does not ping again.
        dialog.show();
        dialog.hide();
    }
    // The abandoned ping ends on its own; its answer reaches nobody.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    vntest::waitUntil([] { return false; }, 100);
    vnsettimeout(0);
}
