#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>
#include <memory>
#include <thread>

#include "HostileTexts.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"
#include "logging/TextFieldLogger.h"

namespace {

using logging::pack::TextFieldLogger;

QStringList lines(const QTextEdit& edit) {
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

TEST(TextFieldLoggerTest, RecordsOfOtherThreadsNeverReachTheWidget) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    std::thread worker([&logger] { logger.log("INFO", "from worker", "f.cpp", 1); });
    worker.join();
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST(TextFieldLoggerTest, DisabledLoggerWritesNothing) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    logger.disable(true);
    logger.log("INFO", "nothing", "f.cpp", 1);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
    logger.disable(false);
    logger.log("INFO", "again", "f.cpp", 1);
    EXPECT_EQ(lines(edit).size(), 1);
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

TEST(TextFieldLoggerTest, KeepsTheNewestLinesOnly) {
    QTextEdit edit;
    TextFieldLogger logger(&edit);
    const int extra = 300;
    for (int i = 0; i < TextFieldLogger::kKeptLines + extra; ++i) {
        logger.log("INFO", QStringLiteral("line %1").arg(i), "f.cpp", i);
    }
    const QStringList text = lines(edit);
    ASSERT_EQ(text.size(), TextFieldLogger::kKeptLines);
    EXPECT_TRUE(text.first().endsWith(QStringLiteral("  line %1").arg(extra)))
        << text.first().toStdString();
    EXPECT_TRUE(text.last().endsWith(
        QStringLiteral("  line %1").arg(TextFieldLogger::kKeptLines + extra - 1)))
        << text.last().toStdString();
}

TEST(TextFieldLoggerTest, ScrollsToTheNewestLine) {
    QTextEdit edit;
    edit.resize(200, 60);
    edit.show();
    TextFieldLogger logger(&edit);
    for (int i = 0; i < 50; ++i) {
        logger.log("INFO", QStringLiteral("line %1").arg(i), "f.cpp", i);
    }
    EXPECT_GT(edit.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
}

}  // namespace
