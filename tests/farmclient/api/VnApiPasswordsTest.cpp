/*
 * Sends password updates and checks to a simulated supervisor and looks in its book for what was
 * stored. The client encrypts with a public key and the simulation decrypts, filing the result
 * under user@domain, so a readable entry shows that both halves of the key fit. Substituted reply
 * handlers, a foreign key and a vanished farm cover the failures.
 */
#include <gtest/gtest.h>

#include "SupervisorFarmFixture.h"
#include "api/VnAdminOrder.h"
#include "api/VnApiPasswords.h"
#include "core/VnOldError.h"
#include "core/VnRsaPublicKey.h"

namespace {

void errorText(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("password store offline")));
}

const char kSecret[] = "Tr0ub4dor&3-correct-horse";

}  // namespace

class VnApiPasswordsTest : public SupervisorFarmTest {
protected:
    std::string stored(const std::string& who) {
        auto lock = sim().lock();
        const auto it = book().passwords.find(who);
        return it == book().passwords.end() ? "<none>" : it->second;
    }
};

TEST_F(VnApiPasswordsTest, EncryptionCutsSixteenByteBlocks) {
    EXPECT_EQ(vnencryptpassword(VnString("")).length(), 0);
    // Twenty characters fill one block of 16 and leave 4 for a second. Each block is written with
    // the full number of digits, hence twice blockDigits().
    const VnString two = vnencryptpassword(VnString("twenty characters!!!"));
    const unsigned digits = VnRsaPublicKey::passwordKey().blockDigits();
    EXPECT_EQ(static_cast<unsigned>(two.length()), 2 * digits);
    EXPECT_EQ(FarmSim::passwordKey().decrypt(two).str(), "twenty characters!!!");
}

TEST_F(VnApiPasswordsTest, TheSupervisorDecryptsWhatTheUserTyped) {
    const std::string err =
        stderrOf([&] { ASSERT_TRUE(vnupdatepassword(VnString(), VnString(), VnString(kSecret))); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(stored(user().str() + "@" + vncurrentdomain().str()), kSecret)
        << "an empty user and domain stand for the current ones";
    EXPECT_EQ(debugText().find(kSecret), std::string::npos) << "the plain password is never logged";
    EXPECT_TRUE(vncheckpassword());
}

TEST_F(VnApiPasswordsTest, OnlyTheEncryptedTextTravels) {
    ASSERT_TRUE(vnupdatepassword(user(), VnString("studio"), VnString(kSecret)));
    EXPECT_EQ(stored(user().str() + "@studio"), kSecret);
}

TEST_F(VnApiPasswordsTest, RefusalsAndErrorRepliesAreFailures) {
    // Another user's password needs an administrator.
    EXPECT_FALSE(vnupdatepassword(VnString("bob"), VnString("studio"), VnString(kSecret)));
    EXPECT_EQ(stored("bob@studio"), "<none>");
    beAdmin();
    EXPECT_TRUE(vnupdatepassword(VnString("bob"), VnString("studio"), VnString(kSecret)));

    // An error reply is a failure whose reason stays readable, and the
    // password does not appear in it.
    sim().handle(1011, errorText);
    // Clears the last error, so the text read below must come from this call and not from the
    // refusal above.
    vnerror().copy(VnError());
    EXPECT_FALSE(vnupdatepassword(user(), VnString("studio"), VnString(kSecret)));
    EXPECT_EQ(vnerror().value().str(), "password store offline");
    sim().handle(1032, errorText);
    EXPECT_FALSE(vncheckpassword());

    farmGone();
    EXPECT_EQ(
        stderrOf([] { EXPECT_FALSE(vnupdatepassword(VnString(), VnString(), VnString(kSecret))); }),
        "");
    EXPECT_FALSE(vncheckpassword());
}

TEST_F(VnApiPasswordsTest, CheckIsRefusedWhileNoPasswordIsKnown) {
    EXPECT_FALSE(vncheckpassword());
}

TEST_F(VnApiPasswordsTest, PasswordsWrittenWithAnotherKeyAreNotDecrypted) {
    const std::string other = folder() + "/other.conf";
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the settings are loaded from it.
        std::ofstream(other) << fileText(confPath())
                             << "client_password_modulus = "
                                "d0f65154dadee2af3abfab6ad4415105183089beca548dfbc49a39838400a61d\n"
                             << "client_password_exponent = 0000c351\n";
    }
    VnClient::settings(VnString(other.c_str()), VnEnv());
    EXPECT_FALSE(vnupdatepassword(user(), VnString("studio"), VnString(kSecret)));
    EXPECT_EQ(stored(user().str() + "@studio"), "<none>");
    // The key is shared by the whole process; without this reset later tests would go on
    // encrypting with the foreign one.
    VnRsaPublicKey::resetPasswordKey();
}
