// The worker panes: the host configuration pane
// against the simulated farm's workers and the host properties pane.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include "../dialog/DialogTestSupport.h"
#include "AdminTestSupport.h"
#include "QtPrinters.h"
#include "config/InternalConfigManager.h"
#include "core/VnStringList.h"
#include "exception/AssertionFailureError.h"
#include "farmsim/handlers/FarmBook.h"
#include "ui/widget/panels/HostConfigurationWidget.h"
#include "ui/widget/panels/HostPropertiesWidget.h"
#include "ui/widget/panels/TableItemSetter.h"

namespace {

QString cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// (The row writer itself is tested with the properties panel.)

TEST(CompareStringsTest, ClientStringsSortByteWiseEmptyFirst) {
    // The results are pinned to exactly -1, 0 and 1, not just to a sign. "B" sorts before "a"
    // because byte 0x42 is below 0x61, and "ab" follows "a" because the shorter string wins on a
    // shared prefix.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {{"", "a", -1}, {"b", "a", 1}, {"x", "x", 0}, {"B", "a", -1}, {"ab", "a", 1}};
    for (const Case& c : cases) {
        const VnString a(c.a);
        const VnString b(c.b);
        EXPECT_EQ(ui::widget::vnCompareStrings(&a, &b), c.expected) << c.a << " " << c.b;
    }
    VnStringList list;
    for (const char* s : {"worker_port", "", "Zeta", "alpha"}) {
        list.push(new VnString(s));
    }
    // The same comparison works as the list's sort callback. "Zeta" lands before "alpha" because
    // 'Z' (0x5A) is below 'a' (0x61); a sort that ignored case would put it between "alpha" and
    // "worker_port".
    list.sort(ui::widget::vnCompareStrings);
    QStringList sorted;
    for (int i = 0; i < list.length(); ++i) {
        sorted << QString::fromUtf8(list.get(i)->value());
    }
    EXPECT_EQ(sorted, QStringList({"", "Zeta", "alpha", "worker_port"}));
}

// ---- the host configuration pane ---------------------------------------------

class HostConfigurationTest : public vntest::AdminFarmTest {
protected:
    // Fills in just the name and the state; the other fields keep their defaults, so these tests
    // depend on nothing else in the record.
    std::shared_ptr<type::VornWorker> worker(const QString& name, const QString& state) {
        auto w = std::make_shared<type::VornWorker>();
        w->name = name;
        w->state = state;
        return w;
    }
    // Looks the table up by object name and gives null when no such child exists. The first test
    // asserts on that; the later ones use the pointer directly.
    QTableWidget* table(ui::widget::HostConfigurationWidget& pane) {
        return pane.findChild<QTableWidget*>(QStringLiteral("hostConfigurationTable"));
    }
    // Gives the farm's worker exactly `count` options named option00...
    void options(const char* name, int count) {
        // The lock object lives until the function returns, so clearing, naming and filling the
        // configuration happen under a single hold.
        auto lock = sim().lock();
        VnConfig& config = sim().ext<FarmBook>().workerConfig(name);
        // Copying an empty configuration over the old one is what makes the count exact: options
        // from before, such as worker_description, are gone. The name is then given again.
        config.copy(VnConfig());
        config.name(name);
        for (int i = 0; i < count; ++i) {
            // Two digits keep text order equal to number order, so option i belongs in table row
            // i. A key such as "option29" takes 8 characters and a terminator, well inside the 16
            // bytes.
            char key[16];
            std::snprintf(key, sizeof key, "option%02d", i);
            // The value is the worker's own name. Workers filled this way share their keys, so
            // column 1 is what tells whose answer a row shows.
            config.option(key, VnString(name));
        }
    }
};

TEST_F(HostConfigurationTest, TheFormAndANotActiveWorkerAskNothing) {
    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(t->columnCount(), 2);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("New Column"));
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_FALSE(t->showGrid());
    EXPECT_FALSE(t->horizontalHeader()->isVisible() && t->isVisible());
    EXPECT_EQ(t->horizontalHeader()->defaultSectionSize(), 150);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());

    // The count is read first and compared afterwards, so the check does not depend on what the
    // farm served earlier.
    const int before = sim().served(111);
    // "Active" differs from the accepted "active" in case alone, so the match on the state must be
    // exact. The message is checked straight after the call, with no event loop in between, so the
    // pane has to write it itself at once.
    for (const char* state : {"Active", "locked", ""}) {
        pane.setWorker(worker(QStringLiteral("render01"), QString::fromLatin1(state)));
        EXPECT_EQ(t->rowCount(), 1) << state;
        EXPECT_EQ(cell(t, 0, 0), QStringLiteral("Could not connect to worker.")) << state;
    }
    // Gives a fetch started by mistake time to reach the farm. Without the wait the count could
    // match simply because the request was still on its way.
    QTest::qWait(200);
    EXPECT_EQ(sim().served(111), before) << "nothing is asked of a worker that is not active";
}

TEST_F(HostConfigurationTest, AnActiveWorkerShowsItsOptionsInKeyOrderWithItsOwnWait) {
    // A distinctive value set before the fetch. Reading it back unchanged at the end shows that
    // the fetch did not alter the timeout this thread sees.
    vnsettimeout(4321);
    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    pane.setWorker(worker(QStringLiteral("render02"), QStringLiteral("active")));
    // No events have been processed since the call, so the placeholder is still there however
    // quickly the worker answers.
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("Connecting to worker..."));
    ASSERT_TRUE(vntest::waitUntil([&] { return !pane.options().isEmpty(); }));
    QTest::qWait(50);  // the queued table update
    // The pane's own key order is the reference: row i must hold keys[i]. This leaves the test
    // independent of which options the simulated worker has.
    const QStringList keys = pane.options().keys();
    ASSERT_TRUE(keys.contains(QStringLiteral("worker_description")));
    EXPECT_EQ(t->rowCount(), keys.size());
    for (int row = 0; row < keys.size(); ++row) {
        EXPECT_EQ(cell(t, row, 0), keys[row]);
    }
    const int row = keys.indexOf(QStringLiteral("worker_description"));
    EXPECT_EQ(cell(t, row, 1), QStringLiteral("render node render02"))
        << "the request went to the worker it names";
    EXPECT_EQ(vngettimeout(), 4321) << "the short wait is the request's own";
}

TEST_F(HostConfigurationTest, AShorterConfigurationLeavesTheRowsBelowItBlank) {
    // The longer configuration has to be shown first: 30 rows followed by 10 leave rows 10 to 29
    // as the ones to check.
    options("render01", 30);
    options("render02", 10);
    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    pane.setWorker(worker(QStringLiteral("render01"), QStringLiteral("active")));
    ASSERT_TRUE(vntest::waitUntil([&] { return cell(t, 29, 0) == QStringLiteral("option29"); }));
    pane.setWorker(worker(QStringLiteral("render02"), QStringLiteral("active")));
    // Waits on the value, not the key: "option09" already stands in row 9 from the first worker,
    // so a wait on column 0 would end at once.
    ASSERT_TRUE(vntest::waitUntil([&] { return cell(t, 9, 1) == QStringLiteral("render02"); }));
    // The table keeps its 30 rows when the shorter answer comes. The rows below it must have null
    // items, which is stricter than holding empty text.
    EXPECT_EQ(t->rowCount(), 30);
    for (int row = 10; row < 30; ++row) {
        EXPECT_EQ(t->item(row, 0), nullptr) << row;
        EXPECT_EQ(t->item(row, 1), nullptr) << row;
    }
}

// A worker that takes the connection and never answers: the name "silent"
// resolves to a loopback address where only a listening socket waits.
VnAddress silentResolver(const VnString& name) {
    // Every other name goes on to the farm's resolver, so the render workers stay reachable while
    // this one is installed.
    if (std::string(name.value()) == "silent") {
        return VnAddress(VnString("127.0.0.3"));
    }
    return farmSimWorkerResolver(name);
}

TEST_F(HostConfigurationTest, OnlyTheLastWorkerChosenIsShownWhicheverAnswerComesFirst) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(workerPort()));
    sin.sin_addr.s_addr = inet_addr("127.0.0.3");
    ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin), 0);
    // The kernel completes connections into the backlog without an accept call. The client
    // therefore gets its connection and then waits for a reply, instead of being refused
    // immediately.
    ASSERT_EQ(::listen(fd, 4), 0);
    VnConnection::resolver(&silentResolver);

    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    // Started before the first request so that the long wait below is measured from there: if
    // render03 answers after 300 ms, about 6200 ms are still waited.
    QElapsedTimer clock;
    clock.start();
    // Both workers are chosen with no event processing in between, so the first request is still
    // open when the second one replaces it.
    pane.setWorker(worker(QStringLiteral("silent"), QStringLiteral("active")));
    pane.setWorker(worker(QStringLiteral("render03"), QStringLiteral("active")));
    ASSERT_TRUE(vntest::waitUntil([&] { return !pane.options().isEmpty(); }));
    EXPECT_TRUE(pane.options().contains(QStringLiteral("worker_description")));
    // The silent worker's late failure arrives after the wait and is dropped.
    QTest::qWait(6500 - static_cast<int>(clock.elapsed()));
    QTest::qWait(100);
    EXPECT_EQ(pane.options().value(QStringLiteral("worker_description")),
              QStringLiteral("render node render03"));
    // A late failure let through would have put its message in row 0, as it does for a worker that
    // cannot be reached.
    EXPECT_NE(cell(t, 0, 0), QStringLiteral("Could not connect to worker."));
    ::close(fd);
    // Lets outstanding fetches finish here, so that none runs on into the next test.
    QThreadPool::globalInstance()->waitForDone(8000);
}

TEST_F(HostConfigurationTest, AWorkerThatDoesNotAnswerSaysSo) {
    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    farmGone();
    pane.setWorker(worker(QStringLiteral("render01"), QStringLiteral("active")));
    // A failure also fills the options, with the message as the single key, so this wait ends for
    // an error as well as for an answer.
    ASSERT_TRUE(vntest::waitUntil([&] { return !pane.options().isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(pane.options().keys(), QStringList{QStringLiteral("Could not connect to worker.")});
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("Could not connect to worker."));
}

namespace {
// An empty address for this one name stands for a failed lookup; other names resolve as usual.
VnAddress farmOrNowhere(const VnString& name) {
    if (std::string(name.value()) == "render99.unknown") {
        return VnAddress();
    }
    return farmSimWorkerResolver(name);
}
}  // namespace

TEST_F(HostConfigurationTest, AWorkerWhoseNameDoesNotResolveSaysWhy) {
    ui::widget::HostConfigurationWidget pane;
    QTableWidget* t = table(pane);
    pane.setWorker(worker(QStringLiteral("render03"), QStringLiteral("active")));
    // A real answer with several options comes first. The later wait for a size of 1 can then be
    // met only by the failure replacing it, and no fetch is under way when the resolver is
    // changed.
    ASSERT_TRUE(vntest::waitUntil([&] { return pane.options().size() > 1; }));
    VnConnection::resolver(&farmOrNowhere);
    pane.setWorker(worker(QStringLiteral("render99.unknown"), QStringLiteral("active")));
    ASSERT_TRUE(vntest::waitUntil([&] { return pane.options().size() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("Could not connect to worker."));
    // The message takes the key column and the reason the value column, so an error goes through
    // the same two columns as an option.
    EXPECT_EQ(cell(t, 0, 1), QStringLiteral("cannot resolve the host name render99.unknown"));
    // The resolver is set on the class, not on one connection, so it is put back for whatever runs
    // next.
    VnConnection::resolver(&farmSimWorkerResolver);
}

TEST_F(HostConfigurationTest, AFetchEndingAfterThePaneIsGoneDeliversNothing) {
    // Replaces render01's options with option00 to option02. The last check recognises a stray
    // answer from this worker by option00.
    options("render01", 3);
    const int before = sim().served(111);
    auto pane = std::make_unique<ui::widget::HostConfigurationWidget>();
    pane->setWorker(worker(QStringLiteral("render01"), QStringLiteral("active")));
    pane.reset();  // no event is processed before: the fetch can only end afterwards
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(8000));
    EXPECT_EQ(sim().served(111), before + 1) << "the fetch ran to its end without its pane";

    // A pane asked afterwards is the witness: its completion is queued after
    // the gone pane's, so once it is delivered the gone pane's was handled
    // (dropped: a call into the destroyed pane is a use after free, which
    // the sanitizer run reports), and it is delivered only to its own pane.
    ui::widget::HostConfigurationWidget witness;
    // The spy is attached before the request, so it cannot miss the first delivery.
    QSignalSpy delivered(&witness, &ui::widget::HostConfigurationWidget::updateRequired);
    witness.setWorker(worker(QStringLiteral("render02"), QStringLiteral("active")));
    ASSERT_TRUE(vntest::waitUntil([&] { return delivered.count() >= 1; }));
    // Leaves a second, stray delivery time to arrive before the count is read; the wait above ends
    // at the first one.
    QTest::qWait(20);
    EXPECT_EQ(delivered.count(), 1) << "one completion reached the living pane";
    EXPECT_EQ(witness.options().value(QStringLiteral("worker_description")),
              QStringLiteral("render node render02"));
    EXPECT_FALSE(witness.options().contains(QStringLiteral("option00")))
        << "the gone pane's answer reached another pane";
}

// ---- the host properties pane ------------------------------------------------

TEST(HostPropertiesTest, TheWorkerRecordInSectionsAfterOneUntouchedRow) {
    ui::widget::HostPropertiesWidget pane;
    auto* t = pane.findChild<QTableWidget*>(QStringLiteral("hostPropertiesTable"));
    ASSERT_NE(t, nullptr);
    // Restrictions, description, flags and last contact stay unset, so the test also covers fields
    // without a value.
    auto w = std::make_shared<type::VornWorker>();
    w->name = QStringLiteral("render07");
    w->state = QStringLiteral("active");
    w->cluster = QStringLiteral("/farm/a");
    w->groups = QStringLiteral("lighting");
    w->address = QStringLiteral("10.0.0.7");
    w->macAddress = QStringLiteral("02:00:00:00:00:07");
    w->lastUpdate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    w->properties = {{QStringLiteral("gpu"), QStringLiteral("yes")},
                     {QStringLiteral("rack"), QStringLiteral("r1,r2")}};
    w->resources = {{QStringLiteral("host.memory"), QStringLiteral("1/32")}};
    w->jobTypes = QStringList{QStringLiteral("maya"), QStringLiteral("nuke")};
    pane.setWorker(w);

    const QStringList keys = {"Name",         "State",        "Cluster",     "Groups",
                              "Restrictions", "IP Address",   "MAC Address", "Description",
                              "Flags",        "Last Updated", "Last Contact"};
    for (int row = 0; row < keys.size(); ++row) {
        EXPECT_EQ(cell(t, row, 0), keys[row]);
    }
    EXPECT_EQ(cell(t, 0, 1), QStringLiteral("render07"));
    EXPECT_EQ(cell(t, 9, 1), w->lastUpdate.toString(Qt::TextDate));
    EXPECT_EQ(cell(t, 10, 1), QStringLiteral("<none>")) << "a null time writes no value";
    // Row 11 separates the eleven fixed rows, 0 to 10, from the first section; rows 16 and 19 do
    // the same for the next two.
    EXPECT_EQ(t->item(11, 0), nullptr);
    EXPECT_EQ(cell(t, 12, 0), QStringLiteral("Host Properties"));
    // "rack=r1,r2" is split at its comma: a value holding "," becomes rows.
    EXPECT_EQ(cell(t, 13, 0), QStringLiteral("gpu"));
    EXPECT_EQ(cell(t, 14, 0), QStringLiteral("rack"));
    EXPECT_EQ(cell(t, 14, 1), QStringLiteral("r1"));
    // The piece after the comma holds no "=", so it lands in the key column of a row of its own.
    EXPECT_EQ(cell(t, 15, 0), QStringLiteral("r2"));
    EXPECT_EQ(t->item(16, 0), nullptr);
    EXPECT_EQ(cell(t, 17, 0), QStringLiteral("Host Resources"));
    EXPECT_EQ(cell(t, 18, 1), QStringLiteral("1/32"));
    EXPECT_EQ(cell(t, 20, 0), QStringLiteral("Available Job Types"));
    EXPECT_EQ(cell(t, 21, 0), QStringLiteral("maya"));
    EXPECT_EQ(cell(t, 22, 0), QStringLiteral("nuke"));
    // The rows add up as 11 fixed, then a blank and a heading before each section: 2 + 3 for the
    // properties, 2 + 1 for the resources, 2 + 2 for the job types, 23 in all. No blank row
    // follows the last section.
    EXPECT_EQ(t->rowCount(), 23);
    // The size is compared with the configured fixed font plus two points, so the check holds
    // whatever size that font has.
    const QFont heading = t->item(20, 0)->data(Qt::FontRole).value<QFont>();
    EXPECT_DOUBLE_EQ(heading.pointSizeF(),
                     config::InternalConfigManager::fixedFont().pointSizeF() + 2);
}

}  // namespace
