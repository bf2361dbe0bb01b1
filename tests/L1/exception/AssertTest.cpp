/*
 * Checks the two ways a broken condition is reported and the error type beneath them. A failed
 * zavAssert writes two FATAL records and then throws, while failInvariant throws a four-line text
 * and writes nothing. The tests read the thrown object and, where logging matters, a recorder for
 * the FATAL level, which has to be cleared before the call under test because the checks count its
 * records.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "exception/Assert.h"
#include "exception/AssertionFailureError.h"
#include "exception/InvariantFailureError.h"

namespace {

using logging::logLevelFatal;

// Holds the FATAL recorder and the standard-output capture together, since a failed assertion
// reaches both.
class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_ = vntest::recorderFor(logLevelFatal);
        // Without this, records from an earlier test would upset the exact counts of 0 and 2
        // below.
        fatal_->clear();
    }

    std::string takeStdout() { return quiet_.take(); }

    // A member rather than a local, so that the capture is in place before the test body runs and
    // its output can be taken at the end.
    vntest::QuietStdout quiet_;
    std::shared_ptr<vntest::RecordingLogger> fatal_;
};

TEST_F(AssertTest, TrueConditionReturnsTrueAndLogsNothing) {
    EXPECT_TRUE(exception::zavAssert(true, "a.cpp", 12, "x"));
    EXPECT_TRUE(fatal_->records().isEmpty());
}

TEST_F(AssertTest, FalseConditionLogsTwoFatalLinesThenThrows) {
    try {
        exception::zavAssert(false, "a.cpp", 12, "x");
        // FAIL returns from the test at once, so a missing throw is reported here and the record
        // checks after the catch are not reached.
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_STREQ(error.what(), "Assert failure at a.cpp:12");
        EXPECT_EQ(error.furtherInformation(), "x");
        EXPECT_TRUE(error.isFatal());
    }
    const auto records = fatal_->records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].message, "Assert failure at a.cpp:12");
    EXPECT_EQ(records[1].message, "    Further information: 'x'");
    // Both records carry the location handed to zavAssert, not that of the code that does the
    // logging.
    for (const auto& record : records) {
        EXPECT_EQ(record.level, "FATAL");
        EXPECT_EQ(record.file, "a.cpp");
        EXPECT_EQ(record.line, 12);
    }
}

TEST_F(AssertTest, CaughtThroughTheBaseType) {
    EXPECT_THROW(exception::zavAssert(false, "b.cpp", 1, "m"), exception::VornUIError);
}

// The record count stays at two with an empty message: the second line is still written, with
// nothing between its quotes.
TEST_F(AssertTest, EmptyMessageGivesEmptyQuotesAndNoFurtherInformation) {
    try {
        exception::zavAssert(false, "a.cpp", 3, QString());
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_TRUE(error.furtherInformation().isEmpty());
    }
    ASSERT_EQ(fatal_->records().size(), 2);
    EXPECT_EQ(fatal_->records()[1].message, "    Further information: ''");
}

TEST_F(AssertTest, MacroPassesTheCallingFileAndLine) {
    // The assertion must stay on the line directly after this one; a line put between them makes
    // the expected number wrong.
    const int line = __LINE__ + 1;
    EXPECT_THROW(VN_ASSERT(1 + 1 == 3, QStringLiteral("arithmetic")),
                 exception::AssertionFailureError);
    ASSERT_EQ(fatal_->records().size(), 2);
    // Only the end is compared, because __FILE__ may carry a folder prefix that depends on how the
    // build calls the compiler.
    EXPECT_TRUE(fatal_->records()[0].file.endsWith("AssertTest.cpp"));
    EXPECT_EQ(fatal_->records()[0].line, line);
}

TEST_F(AssertTest, FatalLinesReachStandardOutputWithoutFurtherSetUp) {
    // FATAL has its standard-output logger from the manager's creation.
    EXPECT_THROW(exception::zavAssert(false, "c.cpp", 9, "gone"), exception::AssertionFailureError);
    EXPECT_EQ(takeStdout(),
              "FATAL: Assert failure at c.cpp:9\nFATAL:     Further information: 'gone'\n");
}

// Runs without the fixture, so it fetches and clears the recorder itself before checking that
// nothing was logged.
TEST(InvariantTest, FailInvariantThrowsFourLinesAndLogsNothing) {
    auto fatal = vntest::recorderFor(logLevelFatal);
    fatal->clear();
    try {
        exception::failInvariant("m", "f.cpp", 7);
        FAIL() << "no throw";
    } catch (const exception::InvariantFailureError& error) {
        EXPECT_STREQ(error.what(), "Invariant failure at:\nf.cpp:7\n\nError:  'm'");
        EXPECT_TRUE(error.furtherInformation().isEmpty());
        EXPECT_TRUE(error.isFatal());
    }
    EXPECT_TRUE(fatal->records().isEmpty());
}

// A file name put in through one QString::arg call and followed by another would have its %2 or %3
// taken as a place marker; the name must come out as given.
TEST(InvariantTest, PercentSignsInTheFileAreNotPlaceHolders) {
    try {
        exception::failInvariant("m", "%2%3.cpp", 7);
        FAIL() << "no throw";
    } catch (const exception::InvariantFailureError& error) {
        EXPECT_STREQ(error.what(), "Invariant failure at:\n%2%3.cpp:7\n\nError:  'm'");
    }
}

TEST(VornUIErrorTest, MembersAfterConstructionAndSetters) {
    exception::VornUIError error("boom");
    EXPECT_STREQ(error.what(), "boom");
    EXPECT_TRUE(error.furtherInformation().isEmpty());
    EXPECT_TRUE(error.isFatal());
    error.setFurtherInformation("detail");
    error.setIsFatal(false);
    EXPECT_EQ(error.furtherInformation(), "detail");
    EXPECT_FALSE(error.isFatal());
}

TEST(VornUIErrorTest, NonAsciiMessageSurvivesTheUtf8RoundTrip) {
    const QString text = QString::fromUtf8("Fehler bei Größe ☃ 日本");
    const exception::VornUIError error(text);
    EXPECT_EQ(error.message(), text);
    // what() returns bytes, so they are decoded as UTF-8 before the comparison.
    EXPECT_EQ(QString::fromUtf8(error.what()), text);
}

// The setters move the members away from their initial values first, so a copy that fell back to
// those values, such as isFatal being true, would be noticed.
TEST(VornUIErrorTest, CopiesCarryAllThreeMembers) {
    exception::AssertionFailureError original("where");
    original.setFurtherInformation("why");
    original.setIsFatal(false);
    const exception::AssertionFailureError copy(original);
    EXPECT_STREQ(copy.what(), "where");
    EXPECT_EQ(copy.furtherInformation(), "why");
    EXPECT_FALSE(copy.isFatal());
    // Copying into the base type slices off the derived part; the members checked here must
    // survive that.
    const exception::VornUIError base(original);
    EXPECT_FALSE(base.isFatal());
    EXPECT_EQ(base.furtherInformation(), "why");
}

}  // namespace
