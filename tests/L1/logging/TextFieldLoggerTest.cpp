#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoopHelpers.h"
#include "HostileTexts.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"
#include "logging/TextFieldLogger.h"

namespace {

using logging::pack::TextFieldLogger;

// What the panel shows once the records logged so far went in: they wait
// for the next turn of the event loop.
QStringList lines(const QTextEdit& edit) {
    QCoreApplication::sendPostedEvents();
    return edit.toPlainText().split('\n', Qt::SkipEmptyParts);
}

TEST(TextFieldLoggerTest, InfoAndOtherLevelLineForms) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    logger.log("INFO", "started", "f.cpp", 1);
    logger.log("WARNING", "careful", "f.cpp", 2);
    const QStringList text = lines(edit);
    ASSERT_EQ(text.size(), 2);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d  started$").match(text[0]).hasMatch())
        << text[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d  -- WARNING --: careful$")
                    .match(text[1])
                    .hasMatch())
        << text[1].toStdString();
}

TEST(TextFieldLoggerTest, RecordsQuotingMarkupShowAsWrittenAndOpenNoPicture) {
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    const QStringList texts = vntest::hostileTexts(picture.path());
    for (const QString& text : texts) {
        logger.log("INFO", text.left(text.indexOf('\n')), "f.cpp", 1);
    }
    edit.show();
    QApplication::processEvents();
    const QStringList shown = lines(edit);
    ASSERT_EQ(shown.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const QString first = texts.at(i).left(texts.at(i).indexOf('\n'));
        EXPECT_TRUE(shown.at(i).endsWith("  " + first)) << shown.at(i).toStdString();
    }
    EXPECT_EQ(picture.opened(), 0);
}

// The window's thread logs while another does: the other's records touch
// nothing the window's thread uses.
TEST(TextFieldLoggerTest, RecordsOfOtherThreadsNeverReachTheWidget) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    constexpr int kRecords = 2000;
    std::thread worker([&logger] {
        for (int i = 0; i < kRecords; ++i) {
            logger.log("INFO", "from worker", "f.cpp", i);
        }
    });
    for (int i = 0; i < kRecords; ++i) {
        logger.log("INFO", QStringLiteral("line %1").arg(i), "f.cpp", i);
    }
    worker.join();
    const QStringList text = lines(edit);
    ASSERT_EQ(text.size(), kRecords);
    EXPECT_FALSE(edit.toPlainText().contains("from worker"));
}

// The window switches its logger off as it goes: a record that waited for
// the next turn then stays out of its widget too.
TEST(TextFieldLoggerTest, DisabledLoggerWritesNothing) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    logger.log("INFO", "waiting", "f.cpp", 1);
    logger.disable(true);
    logger.log("INFO", "nothing", "f.cpp", 1);
    EXPECT_TRUE(lines(edit).isEmpty());
    logger.disable(false);
    logger.log("INFO", "again", "f.cpp", 1);
    const QStringList text = lines(edit);
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text.first().endsWith("  again")) << text.first().toStdString();
}

TEST(TextFieldLoggerTest, NullWidgetIsRefused) {
    vntest::QuietStdout quiet;
    try {
        TextFieldLogger logger(nullptr);
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Invalid text field passed to TextFieldLog");
    }
}

TEST(TextFieldLoggerTest, WidgetDestroyedWithoutDisableIsAFailedCheckNotACrash) {
    vntest::QuietStdout quiet;
    auto edit = std::make_unique<QTextEdit>();
    TextFieldLogger logger(edit.get());
    edit.reset();
    try {
        logger.log("INFO", "late", "f.cpp", 1);
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Invalid text field used in TextFieldLog");
    }
}

// Records wait for the next turn of the event loop: their widget, or their
// logger, may be gone by then. A failed check there would unwind through
// Qt's event loop.
TEST(TextFieldLoggerTest, WaitingRecordsOutliveTheirWidgetOrTheirLogger) {
    vntest::QuietStdout quiet;
    {
        auto edit = std::make_unique<QTextEdit>();
        TextFieldLogger logger(edit.get());
        logger.log("INFO", "waiting", "f.cpp", 1);
        edit.reset();
        EXPECT_NO_THROW(QCoreApplication::sendPostedEvents());
    }
    QTextEdit edit;
    auto logger = std::make_unique<TextFieldLogger>(&edit);
    logger->log("INFO", "waiting", "f.cpp", 1);
    logger.reset();
    EXPECT_TRUE(lines(edit).isEmpty());
}

// Records logged over several turns of the event loop: however they fall,
// the panel holds the newest lines kept, in the order logged.
TEST(TextFieldLoggerTest, KeepsTheNewestLinesOnly) {
    constexpr int kKept = TextFieldLogger::kKeptLines;
    const std::vector<std::vector<int>> cases{
        {kKept + 300}, {6000, 6000}, {5, kKept + 2000}, {kKept, 1, kKept - 1}};
    for (const std::vector<int>& turns : cases) {
        SCOPED_TRACE(::testing::PrintToString(turns));
        QTextEdit edit;
        TextFieldLogger logger(&edit);
        int logged = 0;
        QStringList text;
        for (const int records : turns) {
            for (int i = 0; i < records; ++i, ++logged) {
                logger.log("INFO", QStringLiteral("line %1").arg(logged), "f.cpp", logged);
            }
            text = lines(edit);
        }
        ASSERT_EQ(text.size(), std::min(logged, kKept));
        const int first = logged - text.size();
        for (int i = 0; i < text.size(); ++i) {
            ASSERT_TRUE(text.at(i).endsWith(QStringLiteral("  line %1").arg(first + i)))
                << i << ": " << text.at(i).toStdString();
        }
    }
}

// The panel lays out a large insertion over later turns of the event loop,
// its scroll bar's range growing as it goes; the view ends at the newest
// line all the same, also when the user had scrolled back meanwhile.
TEST(TextFieldLoggerTest, ScrollsToTheNewestLine) {
    const std::vector<std::vector<int>> cases{{50}, {50000}, {100, 50000}, {50000, 50000}};
    for (const std::vector<int>& turns : cases) {
        SCOPED_TRACE(::testing::PrintToString(turns));
        QTextEdit edit;
        edit.resize(600, 300);
        edit.show();
        QApplication::processEvents();
        TextFieldLogger logger(&edit);
        int logged = 0;
        for (const int records : turns) {
            edit.verticalScrollBar()->setValue(0);
            for (int i = 0; i < records; ++i, ++logged) {
                logger.log("INFO", QStringLiteral("record %1 of a plug-in's long run").arg(logged),
                           "f.cpp", logged);
            }
            QApplication::processEvents();
        }
        QScrollBar* const bar = edit.verticalScrollBar();
        const auto newest = [&edit] {
            return edit.document()->documentLayout()->blockBoundingRect(
                edit.document()->lastBlock());
        };
        const auto newestInSight = [&] {
            const QRectF line = newest();
            return line.height() > 0 && line.top() >= bar->value() &&
                   line.bottom() <= bar->value() + edit.viewport()->height();
        };
        EXPECT_TRUE(vntest::spinUntil(newestInSight))
            << "view " << bar->value() << " of " << bar->maximum() << ", newest line at "
            << newest().top() << " to " << newest().bottom();
        EXPECT_GT(bar->maximum(), 0);
    }
}

// Each insertion into the panel lays its text out again: a plug-in logging
// 50,000 lines in one go held the window for minutes. The records of one
// turn go in together, in about the time of the lines kept in one insertion
// (the bound is loose enough for a busy two-core machine).
TEST(TextFieldLoggerTest, ManyRecordsGoInTogetherAtTheNextTurnOfTheEventLoop) {
    constexpr int kRecords = 50000;
    const auto shownEdit = [](QTextEdit& edit) {
        edit.resize(600, 300);
        edit.show();
        QApplication::processEvents();
    };
    // The baseline: the lines the panel keeps, in one insertion.
    QTextEdit plain;
    shownEdit(plain);
    QStringList kept;
    for (int i = kRecords - TextFieldLogger::kKeptLines; i < kRecords; ++i) {
        kept << QStringLiteral("12:00:00  record %1 of a plug-in's long run").arg(i);
    }
    QElapsedTimer clock;
    clock.start();
    QTextCursor(plain.document()).insertText(kept.join(QChar::ParagraphSeparator));
    QApplication::processEvents();
    const qint64 baseline = std::max<qint64>(1, clock.elapsed());

    QTextEdit edit;
    shownEdit(edit);
    int insertions = 0;
    QObject::connect(edit.document(), &QTextDocument::contentsChange,
                     [&insertions](int, int, int added) { insertions += added > 0 ? 1 : 0; });
    TextFieldLogger logger(&edit);
    clock.restart();
    for (int i = 0; i < kRecords; ++i) {
        logger.log("INFO", QStringLiteral("record %1 of a plug-in's long run").arg(i), "f.cpp", i);
    }
    QApplication::processEvents();
    const qint64 logged = clock.elapsed();
    std::printf(
        "FIGURE %d records into the panel: %lld ms, one insertion of the lines kept %lld "
        "ms (%.1f times)\n",
        kRecords, static_cast<long long>(logged), static_cast<long long>(baseline),
        double(logged) / double(baseline));
    EXPECT_EQ(lines(edit).size(), TextFieldLogger::kKeptLines);
    EXPECT_LE(insertions, 2);
    EXPECT_LE(logged, 4 * baseline + 250);
}

}  // namespace
