// The partial-lock question with the lock orders it leads to, and the
// password dialog's round trip through the simulated farm's decryption.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <map>

#include "ClientFarmFixture.h"
#include "DialogTestSupport.h"
#include "QtPrinters.h"
#include "api/VnApiWorkerOrders.h"
#include "model/VnHost.h"
#include "ui/dialog/PartialLockWorkerDialog.h"
#include "ui/dialog/SetPasswordDialog.h"
#include "util/SystemUtil.h"

using ui::dialog::PartialLockWorkerDialog;
using ui::dialog::SetPasswordDialog;

namespace {

// Returns null without a report when no child of that type has the name. Some tests check the
// pointers with ASSERT_TRUE before they use them.
template <typename T>
T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// The values index the two name arrays in lockedOf, so the order here and there must stay the
// same.
enum Mode { kSlots, kExcept, kPercent };

// The dialog for workers of up to `maxCores` cores in `mode` with `value`.
int lockedOf(int maxCores, Mode mode, int value, int total) {
    // The dialog is never shown: setting the radio button and the spin box is enough for the
    // calculation. A value above the spin box's maximum would be cut to it, so the slot modes can
    // only test values up to maxCores.
    PartialLockWorkerDialog dialog(maxCores);
    const char* radios[] = {"lockSlotsRadio", "lockAllSlotsExceptRadio", "lockPercentRadio"};
    const char* spins[] = {"lockSlotsSpin", "lockAllSlotsExceptSpin", "lockPercentSpin"};
    child<QRadioButton>(dialog, radios[mode])->setChecked(true);
    child<QSpinBox>(dialog, spins[mode])->setValue(value);
    return dialog.getLockedCoresFromTotal(total);
}

}  // namespace

TEST(PartialLockWorkerDialog, FormStartsInSlotModeAndEachModeEnablesOnlyItsSpinBox) {
    PartialLockWorkerDialog dialog(6);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Partial Lock Worker(s)"));
    EXPECT_EQ(dialog.minimumSize(), QSize(250, 145));
    EXPECT_EQ(dialog.maximumSize(), QSize(250, 145));
    auto* slotSpin = child<QSpinBox>(dialog, "lockSlotsSpin");
    auto* except = child<QSpinBox>(dialog, "lockAllSlotsExceptSpin");
    auto* percent = child<QSpinBox>(dialog, "lockPercentSpin");
    // Stops here if a spin box is missing, because the lines below use all three pointers.
    ASSERT_TRUE(slotSpin && except && percent);
    EXPECT_TRUE(child<QRadioButton>(dialog, "lockSlotsRadio")->isChecked());
    EXPECT_EQ(child<QRadioButton>(dialog, "lockPercentRadio")->text(),
              QStringLiteral("Lock  percent"));
    EXPECT_TRUE(slotSpin->isEnabled());
    EXPECT_FALSE(except->isEnabled());
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_EQ(slotSpin->maximum(), 6);
    EXPECT_EQ(except->maximum(), 6);
    EXPECT_EQ(percent->maximum(), 100);
    EXPECT_EQ(percent->singleStep(), 10);
    EXPECT_EQ(percent->suffix(), QStringLiteral("%"));
    for (QSpinBox* s : {slotSpin, except, percent}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->value(), 0);
    }

    // Checking one radio button unchecks the others, so the spin box of the mode left behind must
    // be disabled as well.
    child<QRadioButton>(dialog, "lockPercentRadio")->setChecked(true);
    EXPECT_FALSE(slotSpin->isEnabled());
    EXPECT_FALSE(except->isEnabled());
    EXPECT_TRUE(percent->isEnabled());
    child<QRadioButton>(dialog, "lockAllSlotsExceptRadio")->setChecked(true);
    EXPECT_FALSE(child<QRadioButton>(dialog, "lockPercentRadio")->isChecked());
    EXPECT_TRUE(except->isEnabled());
    EXPECT_FALSE(percent->isEnabled());
}

TEST(PartialLockWorkerDialog, LockedCoresByModeWithTheSinglePrecisionPercentRule) {
    struct Case {
        Mode mode;
        int value;
        int total;
        int locked;
    };
    // Halves round up: 50 percent of 5 is 2.5 and locks 3, of 3 is 1.5 and locks 2. 53 percent of
    // 50 would be 26.5 and so 27 in exact arithmetic, but gives 26 in single precision. The slot
    // modes do not clamp: keeping 6 of 4 gives 4 - 6 = -2.
    const Case cases[] = {
        {kSlots, 2, 4, 2},     {kSlots, 6, 4, 6},    // as chosen, above the worker's count
        {kExcept, 1, 4, 3},    {kExcept, 6, 4, -2},  // negative: more kept than it has
        {kPercent, 50, 5, 3},  {kPercent, 50, 3, 2},
        {kPercent, 10, 4, 0},  {kPercent, 53, 50, 26},  // the float product is just under 26.5
        {kPercent, 100, 7, 7}, {kPercent, 0, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockedOf(6, c.mode, c.value, c.total), c.locked)
            << "mode " << c.mode << " value " << c.value << " of " << c.total;
    }
}

TEST(PartialLockWorkerDialog, LockTextsLockTheCountAndUnlockTheRest) {
    // The text has one entry for each processor the worker has, with 1 where the index is below
    // the count and 0 from there on. For 2 of 4 that is 1, 1, 0, 0. The same rule covers counts
    // that are too large or negative.
    EXPECT_EQ(PartialLockWorkerDialog::lockText(2, 4),
              QStringLiteral(
                  "host.processor_0=1,host.processor_1=1,host.processor_2=0,host.processor_3=0"));
    EXPECT_EQ(PartialLockWorkerDialog::lockText(0, 2),
              QStringLiteral("host.processor_0=0,host.processor_1=0"));
    // "Lock slots" 6 on a worker of 4: its four processors locked, and no
    // order for processors it does not have.
    EXPECT_EQ(PartialLockWorkerDialog::lockText(6, 4),
              QStringLiteral(
                  "host.processor_0=1,host.processor_1=1,host.processor_2=1,host.processor_3=1"));
    // "All except" 6 on a worker of 4 (-2): processors 0 to 3 unlocked only.
    EXPECT_EQ(PartialLockWorkerDialog::lockText(-2, 4),
              QStringLiteral(
                  "host.processor_0=0,host.processor_1=0,host.processor_2=0,host.processor_3=0"));
}

TEST(PartialLockWorkerDialog, KeepsItsFixedFormWhateverIsAskedFor) {
    // A count above a worker's slots locks all of them (see lockText); the
    // form asks for the count only and keeps its size.
    PartialLockWorkerDialog dialog(6);
    // No label means that the form has no place for a warning when the count exceeds what a worker
    // has.
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 0);
    for (const char* radio : {"lockSlotsRadio", "lockAllSlotsExceptRadio", "lockPercentRadio"}) {
        child<QRadioButton>(dialog, radio)->setChecked(true);
        child<QSpinBox>(dialog, "lockSlotsSpin")->setValue(6);
        EXPECT_EQ(dialog.minimumSize(), QSize(250, 145)) << radio;
        EXPECT_EQ(dialog.maximumSize(), QSize(250, 145)) << radio;
    }
}

class WorkerLockFarmTest : public ClientFarmTest {};

TEST_F(WorkerLockFarmTest, LockOrderOfTheDialogsAnswerReachesTheWorker) {
    beAdmin();
    PartialLockWorkerDialog dialog(4);
    child<QRadioButton>(dialog, "lockPercentRadio")->setChecked(true);
    child<QSpinBox>(dialog, "lockPercentSpin")->setValue(50);
    const int cores = 4;
    // The worker's core count is needed twice: to turn 50 percent into 2 locked cores, and to
    // write an entry for each of the 4 processors.
    const QString text =
        PartialLockWorkerDialog::lockText(dialog.getLockedCoresFromTotal(cores), cores);
    ASSERT_TRUE(vnworkerlock(VnString(text.toUtf8().constData()), VnString("render02")));
    // The hosts belong to the simulated farm, so its lock is held while they are read. It is taken
    // only after the order has returned.
    auto lock = sim().lock();
    VnHostList& hosts = sim().state().hosts();
    for (int i = 0; i < hosts.length(); ++i) {
        if (hosts.get(i)->name().str() == "render02") {
            EXPECT_EQ(
                hosts.get(i)->locks().str(),
                "host.processor_0=1,host.processor_1=1,host.processor_2=0,host.processor_3=0");
        } else {
            // The other workers must stay without locks, which shows that the order reached just
            // the one named.
            EXPECT_EQ(hosts.get(i)->locks().str(), "") << hosts.get(i)->name().str();
        }
    }
}

// The locks the farm keeps for each worker, by name.
std::map<std::string, std::string> farmLocks(FarmSim& sim) {
    // Holds the farm's lock only while copying. Callers can thus poll with this function and leave
    // the farm free to store new locks between two calls.
    auto lock = sim.lock();
    std::map<std::string, std::string> out;
    VnHostList& hosts = sim.state().hosts();
    for (int i = 0; i < hosts.length(); ++i) {
        out[hosts.get(i)->name().str()] = hosts.get(i)->locks().str();
    }
    return out;
}

TEST(PartialLockWorkerDialog, LockOrdersPerWorkerFromOneAnswer) {
    PartialLockWorkerDialog dialog(6);
    child<QSpinBox>(dialog, "lockSlotsSpin")->setValue(6);
    // One answer serves workers of different size: with 6 slots chosen, "four" gets four entries
    // and "six" gets six, each text built from that worker's own count.
    const auto orders = dialog.lockOrders({{"four", 4}, {"six", 6}});
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].first, QStringLiteral("four"));
    EXPECT_EQ(orders[0].second, PartialLockWorkerDialog::lockText(6, 4));
    EXPECT_EQ(orders[1].second, PartialLockWorkerDialog::lockText(6, 6));
}

TEST_F(WorkerLockFarmTest, PartiallyLockFlowAsksOnceAndLocksEachSelectedWorker) {
    beAdmin();
    // Nothing selected: no question, nothing sent.
    ui::dialog::partiallyLockWorkers({});
    bool asked = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The cast gives null until the dialog is up, or while another window is modal. The timer
        // then tries again at its next tick.
        auto* d = qobject_cast<PartialLockWorkerDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            return;
        }
        // Stops before accepting, so just one question gets an answer. A second one would stay
        // open and hold up the test.
        answer.stop();
        asked = true;
        child<QSpinBox>(*d, "lockSlotsSpin")->setValue(3);
        d->accept();
    });
    // Started only after the call with no workers. Had that call asked a question, nothing would
    // have been there to answer it.
    answer.start();
    ui::dialog::partiallyLockWorkers({{"render01", 4}, {"render03", 2}});
    answer.stop();
    ASSERT_TRUE(asked);
    // The flow may return before the farm has stored the locks, so the test waits for both workers
    // before it compares the texts.
    ASSERT_TRUE(vntest::waitUntil([&] { return !farmLocks(sim())["render03"].empty(); }));
    ASSERT_TRUE(vntest::waitUntil([&] { return !farmLocks(sim())["render01"].empty(); }));
    auto locks = farmLocks(sim());
    EXPECT_EQ(locks["render01"],
              "host.processor_0=1,host.processor_1=1,host.processor_2=1,host.processor_3=0");
    // Three asked of a worker of two: both of its processors, nothing more.
    EXPECT_EQ(locks["render03"], "host.processor_0=1,host.processor_1=1");
    EXPECT_EQ(locks["render02"], "");
}

// Drives the dialog through its own widgets and then reads what the simulated farm stored, so a
// test sees both ends of the exchange.
class SetPasswordDialogTest : public ClientFarmTest {
protected:
    // Types the password, presses OK and returns the box that answered.
    vntest::SeenBox submit(SetPasswordDialog& dialog, const QString& password) {
        child<QLineEdit>(dialog, "passwordEdit")->setText(password);
        // Has to exist before the click, since the result box may appear while the click is still
        // being handled.
        vntest::BoxAnswerer answerer;
        QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        // Waits for the box and also for the dialog to finish its work, so the checks that follow
        // do not see a half-done state.
        vntest::waitUntil([&] { return answerer.seen().shown && !dialog.busy(); });
        return answerer.seen();
    }
    std::string stored(const QString& domain) {
        auto lock = sim().lock();
        const auto& passwords = sim().ext<FarmBook>().passwords;
        // The farm keeps passwords under user@domain. The marker for a missing entry differs from
        // an empty string, so a stored empty password would not pass for none.
        auto it = passwords.find(util::username().toStdString() + "@" + domain.toStdString());
        return it == passwords.end() ? std::string("<none>") : it->second;
    }
};

TEST_F(SetPasswordDialogTest, FormAndPasswordRoundTripThroughTheFarmsDecryption) {
    SetPasswordDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Windows Password"));
    auto* domain = child<QLineEdit>(dialog, "domainEdit");
    auto* password = child<QLineEdit>(dialog, "passwordEdit");
    ASSERT_TRUE(domain && password);
    EXPECT_EQ(domain->text(), QString::fromUtf8(vncurrentdomain().value()));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->isClearButtonEnabled());
    // Replaces the domain filled in at start. Finding the password under STUDIO later shows that
    // the field's text was sent and not the default.
    domain->setText(QStringLiteral("STUDIO"));
    dialog.show();

    const vntest::SeenBox box = submit(dialog, QStringLiteral("s3cret Pass!"));
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.title, QStringLiteral("Set password"));
    EXPECT_EQ(box.text, QStringLiteral("Successfully set your Windows password"));
    EXPECT_FALSE(dialog.isVisible());
    // The farm holds the plain text again, so encryption in the dialog and decryption in the farm
    // fit together.
    EXPECT_EQ(stored(QStringLiteral("STUDIO")), "s3cret Pass!");
    // Only the encrypted form ever left the process.
    EXPECT_EQ(debugText().find("s3cret"), std::string::npos);
}

// Answers with the refusal tag and leaves the request unread, so the outcome does not depend on
// the password sent.
void refuse(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kRefused);
}

TEST_F(SetPasswordDialogTest, RefusedPasswordsAndALostSupervisorAreToldApartAndKeepTheDialog) {
    SetPasswordDialog dialog;
    dialog.show();
    // An empty password cannot be decrypted: the farm answers with an error.
    vntest::SeenBox box = submit(dialog, QString());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, QStringLiteral("Invalid password"));
    EXPECT_EQ(box.text, QStringLiteral("The domain or password is incorrect"));
    EXPECT_TRUE(dialog.isVisible());

    // From here on the supervisor refuses outright. The user must get the same text as for the
    // password that could not be decrypted.
    sim().handle(1011, refuse, FarmSimPeer::kSupervisor);
    box = submit(dialog, QStringLiteral("kept"));
    EXPECT_EQ(box.text, QStringLiteral("The domain or password is incorrect"));
    EXPECT_TRUE(dialog.isVisible());
    // The password stays in the field after a failure, so the user can correct the domain and try
    // again without typing it anew.
    EXPECT_EQ(child<QLineEdit>(dialog, "passwordEdit")->text(), QStringLiteral("kept"));

    // Comes last, because no later request in this test could get an answer. The box is a warning
    // again, but its text must name the unreachable supervisor and not blame the password.
    farmGone();
    box = submit(dialog, QStringLiteral("kept"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.contains(QStringLiteral("could not reach the supervisor")))
        << box.text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, "passwordEdit")->text(), QStringLiteral("kept"));
    // The button must work again after the failed attempt, or the user could not retry from the
    // dialog that stays open.
    EXPECT_TRUE(child<QPushButton>(dialog, "okButton")->isEnabled());
}

TEST_F(SetPasswordDialogTest, CancelClosesWithoutSending) {
    SetPasswordDialog dialog;
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Looks under the domain the dialog fills in at start, which is where an unedited form would
    // have stored a password.
    EXPECT_EQ(stored(QString::fromUtf8(vncurrentdomain().value())), "<none>");
}
