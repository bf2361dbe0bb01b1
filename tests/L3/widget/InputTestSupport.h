#pragma once

// Arguments with their input widgets, as a submission plug-in makes them,
// for the input-widget tests.

#include <gtest/gtest.h>

#include <QVariantMap>
#include <memory>
#include <vector>

#include "PrivateHome.h"
#include "QtPrinters.h"
#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "exception/AssertionFailureError.h"

namespace vntest {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A configured argument (its widget built through the builder).
    std::shared_ptr<plugin::Argument> argument(const QVariantMap& definition,
                                               const QString& name = QStringLiteral("arg"));
    /// Switches the administrator state that the next widgets read.
    static void setAdministrator(bool administrator);

private:
    std::vector<std::shared_ptr<plugin::Argument>> made_;
    // Whether the settings used the central store when the test began.
    bool central_ = false;
};

/// The further information of the failed check that `f` raises ("" when none).
template <class F>
QString failedCheck(F&& f) {
    try {
        f();
    } catch (const exception::VornUIError& error) {
        return error.furtherInformation();
    }
    return QString();
}

}  // namespace vntest
