// The farm-access trace of the access-rights manager against the simulated
// farm: the user's permission flags are written to the debug output and the
// answer is always false.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include "BuildPaths.h"
#include "ClientFarmFixture.h"
#include "L5/lib/SecurityManager.h"
#include "PrivateHome.h"
#include "farmsim/handlers/FarmBook.h"

namespace {

// A Qt message handler is a plain function without state of its own, so the handler and the test
// share this list.
QStringList& captured() {
    static QStringList lines;
    return lines;
}

void capture(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) {
        captured().append(message);
    }
}

class FarmAccessTrace : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("securityLib.sqlite"));
        ASSERT_TRUE(QFile::copy(vntest::qBuiltPath(VN_SECURITY_DATABASE), path));
        SecurityManager::resetForTesting();
        SecurityManager::setDatabasePath(path);
        captured().clear();
    }
    void TearDown() override {
        SecurityManager::resetForTesting();
        SecurityManager::setDatabasePath(QString());
        ClientFarmTest::TearDown();
    }
    QTemporaryDir folder;
};

TEST_F(FarmAccessTrace, TheUsersFlagsAreWrittenAndAccessIsNeverGranted) {
    std::string user;
    int access = 0;
    {
        // The lock covers only the work on the book; the block ends before the manager is asked.
        auto lock = sim().lock();
        FarmBook& book = sim().ext<FarmBook>();
        ASSERT_FALSE(book.users.empty());
        user = book.users.rbegin()->first;
        book.users.rbegin()->second.access = 0x3;
        // The expected flags are 0x3, plus the admin bit if the book counts this user as an
        // administrator.
        access = book.isAdmin(VnString(user.c_str())) ? (0x3 | FarmBook::kAdminBit) : 0x3;
    }
    // Installed just around the two calls and put back before the expectations, so debug output
    // from elsewhere in the test stays out of the list.
    QtMessageHandler previous = qInstallMessageHandler(capture);
    const bool granted =
        SecurityManager::userHasVornAccess(QStringLiteral("ignored"), QString::fromStdString(user));
    const bool unknown = SecurityManager::userHasVornAccess(QStringLiteral("ignored"),
                                                            QStringLiteral("nobody-here"));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(granted);
    EXPECT_FALSE(unknown);
    // Comparing the whole list also shows that the unknown user added no debug line.
    EXPECT_EQ(captured(), util::vornPermissionNames(access));
    EXPECT_TRUE(captured().contains(QStringLiteral("VN_SECURITY_SUBMIT_CALLBACK")));
}

}  // namespace
