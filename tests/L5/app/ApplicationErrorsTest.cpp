// What the application object does with an exception that escapes an event
// handler: the program's own errors are shown (and a fatal one ends the
// loop), any other exception goes on to main's handler.

#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "app/VornUIApplication.h"
#include "exception/AssertionFailureError.h"
#include "exception/VornUIError.h"

namespace {

class ApplicationErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VornUIApplication::setErrorPresenter([this](const exception::VornUIError& error) {
            shown << error.message();
            fatal << error.isFatal();
        });
    }
    void TearDown() override { VornUIApplication::setErrorPresenter(nullptr); }
    QStringList shown;
    QList<bool> fatal;
};

// Not fatal: a fatal error would end the event loop, and with it every later
// modal loop of this test program.
template <typename Error>
[[noreturn]] void raise(const QString& message) {
    Error error(message);
    error.setIsFatal(false);
    throw error;
}

TEST_F(ApplicationErrorsTest, TheProgramsOwnErrorsAreShownAndTheEventCountsAsUnhandled) {
    EXPECT_TRUE(VornUIApplication::deliver([] { return true; }));
    EXPECT_TRUE(shown.isEmpty());

    EXPECT_FALSE(VornUIApplication::deliver(
        []() -> bool { raise<exception::VornUIError>(QStringLiteral("plain")); }));
    EXPECT_FALSE(VornUIApplication::deliver(
        []() -> bool { raise<exception::AssertionFailureError>(QStringLiteral("an assertion")); }));
    EXPECT_EQ(shown, (QStringList{"plain", "an assertion"}));
    EXPECT_EQ(fatal, (QList<bool>{false, false}));
}

TEST_F(ApplicationErrorsTest, OtherExceptionsReachMainsHandler) {
    EXPECT_THROW(VornUIApplication::deliver([]() -> bool { throw std::runtime_error("other"); }),
                 std::runtime_error);
    EXPECT_THROW(VornUIApplication::deliver([]() -> bool { throw 7; }), int);
    EXPECT_TRUE(shown.isEmpty());
}

}  // namespace
