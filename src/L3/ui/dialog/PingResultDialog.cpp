#include "ui/dialog/PingResultDialog.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidgetItem>

#include "api/VnApiPing.h"
#include "farm/VnQt.h"
#include "farm/WorkerCallFailure.h"
#include "logging/GuardedTask.h"
#include "ui/PlainText.h"
#include "ui/widget/lists/CutCells.h"
#include "ui_PingResultDialog.h"

namespace ui {
namespace dialog {

namespace {

enum Column { kHost, kPing, kVersion, kBuild, kPlatform, kIp, kMac };

const QString kPingTag = QStringLiteral("ping workers");

}  // namespace

PingResultDialog::PingResultDialog(QStringList hosts, QWidget* parent)
    : QDialog(parent),
      ui_(new Ui::PingResultDialog),
      hosts_(std::move(hosts)),
      stopRequested_(std::make_shared<std::atomic_bool>(false)) {
    ui_->setupUi(this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QTableWidget* table = ui_->pingDataTable;
    table->setRowCount(hosts_.size());
    for (int i = 0; i < hosts_.size(); ++i) {
        table->setItem(i, kHost, new QTableWidgetItem(hosts_[i]));
        table->setItem(i, kPing, new QTableWidgetItem(QStringLiteral("Pinging...")));
    }
    table->horizontalHeader()->setSectionResizeMode(kHost, QHeaderView::Stretch);
}

PingResultDialog::~PingResultDialog() {
    *stopRequested_ = true;
    delete ui_;
}

void PingResultDialog::addPingedWorker(const QString& host, const QString& ping,
                                       const QString& version, const QString& build,
                                       const QString& platform, const QString& ip) {
    QTableWidget* table = ui_->pingDataTable;
    const int row = table->rowCount();
    table->insertRow(row);
    const QString texts[] = {host, ping, version, build, platform, ip};
    for (int c = 0; c < 6; ++c) {
        table->setItem(row, c, new QTableWidgetItem(texts[c]));
    }
}

PingResultDialog::PingRow PingResultDialog::rowFromReply(bool answered, const QString& reply,
                                                         qint64 ms) {
    PingRow row;
    if (!answered) {
        row.ping = QStringLiteral("timeout");
        return row;
    }
    const QStringList parts = reply.split(QRegularExpression(QStringLiteral("\\s+")));
    if (parts.size() < 5) {
        row.ping = QStringLiteral("invalid");
        return row;
    }
    row.ping = QStringLiteral("%1ms").arg(ms);
    // The worker's words may be of any length: the dialog fits each column
    // to its texts, laid out whole.
    row.ip = ui::boundedLines(parts[0]);
    row.mac = ui::boundedLines(parts[1]);
    row.version = ui::boundedLines(parts[2]);
    row.build = ui::boundedLines(parts[3]);
    row.platform = ui::boundedLines(parts[4]);
    return row;
}

PingResultDialog::PingRow PingResultDialog::pingWorker(const QString& host) {
    VnString reply;
    QElapsedTimer timer;
    timer.start();
    const bool ok = vnworkerping(farm::toVnString(host), reply);
    const qint64 ms = timer.elapsed();
    PingRow row = rowFromReply(ok, farm::toQString(reply), ms);
    if (!ok && ::util::workerNameUnresolved(host)) {
        // A name without an address is no timeout: the row says so.
        row.ping = ::util::workerCallFailure(host);
    }
    return row;
}

void PingResultDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog pings at most once; shown again after a close it stays as
    // the close left it.
    if (started_ || *stopRequested_) {
        return;
    }
    started_ = true;
    pingFrom(0);
}

void PingResultDialog::hideEvent(QHideEvent* event) {
    // Nothing to wait for: a ping not yet started sees the flag and does
    // not run, the answer of one in flight is dropped below.
    *stopRequested_ = true;
    QDialog::hideEvent(event);
}

void PingResultDialog::pingFrom(int row) {
    if (row >= hosts_.size()) {
        finished_ = true;
        return;
    }
    auto stop = stopRequested_;
    const QString host = hosts_[row];
    logging::runGuardedTask(
        this, kPingTag,
        [stop, host]() -> std::optional<PingRow> {
            if (*stop) {
                return std::nullopt;
            }
            return pingWorker(host);
        },
        // Runs only while the dialog lives.
        [this, row](std::optional<PingRow> result) {
            if (*stopRequested_ || !result) {
                return;
            }
            setRow(row, *result);
            pingFrom(row + 1);
        },
        [this, row](const QString&) {
            if (*stopRequested_) {
                return;
            }
            setRow(row, rowFromReply(false, QString(), 0));
            pingFrom(row + 1);
        });
}

void PingResultDialog::setRow(int row, const PingRow& texts) {
    QTableWidget* table = ui_->pingDataTable;
    const QString cells[] = {texts.ping,     texts.version, texts.build,
                             texts.platform, texts.ip,      texts.mac};
    for (int c = kPing; c <= kMac; ++c) {
        const QString& text = cells[c - kPing];
        QTableWidgetItem* item = table->item(row, c);
        if (item) {
            item->setText(text);
        } else if (!text.isEmpty()) {
            item = new QTableWidgetItem(text);
            table->setItem(row, c, item);
        }
        if (item) {
            // The worker's own words: a tool tip would lay out their markup
            // and load the pictures it names.
            item->setToolTip(ui::asWritten(text));
        }
    }
    // Each answer column as wide as its longest text, within the lists'
    // bound (a worker's words may be of any length); the host column takes
    // what is left.
    for (int c = kPing; c <= kMac; ++c) {
        widget::CutCells::fit(table, c);
    }
}

}  // namespace dialog
}  // namespace ui
