#include "model/RunningInstanceModel.h"

#include <QRegularExpression>
#include <algorithm>

#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "core/VnList.h"
#include "core/VnTime.h"
#include "farm/FarmRecordConversion.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "model/VnDuty.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "ui/PlainText.h"
#include "util/DisplayText.h"
#include "util/FreedMemory.h"
#include "util/TimeUtil.h"

namespace model {

QMap<QString, QPersistentModelIndex> RunningInstanceModel::modelDataMap_;

namespace {

// The column of the run time.
constexpr int kRunTimeColumn = 5;

QList<QVariant> titleValues() {
    QList<QVariant> values;
    for (const char* title :
         {"Job ID", "Instance ID", "Worker", "Slots Requested", "Slots Allocated",
          "Instance Run Time", "Job User", "Job Name", "Work Complete"}) {
        values.append(QString::fromLatin1(title));
    }
    return values;
}

}  // namespace

RunningInstanceModel::RunningInstanceModel(QObject* parent)
    : QAbstractItemModel(parent),
      helper_(std::make_shared<VornModel<RunningInstanceModel, RunningInstanceItem>>(this)),
      root_(std::make_shared<RunningInstanceItem>(titleValues(), nullptr, nullptr)) {
    connect(&ticker_, &ElapsedTicker::tick, this, &RunningInstanceModel::tickElapsed);
    update();
}

RunningInstanceModel::~RunningInstanceModel() = default;

int RunningInstanceModel::slotsRequested(const QString& reservations) {
    // Made once: the dots match any character, as the farm's own reader does.
    static const QRegularExpression pattern(QStringLiteral("^.*host.processors=(\\d+).*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(reservations);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

namespace {

// Makes each row as its running instance is read from the reply, the row
// taking the farm's record itself: a busy farm's 90,000 records (each with
// its job and worker) are not held once in the reply's list and once more
// in the rows while a load is made.
class RowsOfDuties : public VnRecordSink<VnDuty> {
public:
    explicit RowsOfDuties(std::vector<RunningInstanceModel::Row>* rows) : rows_(rows) {
        now_.setToNow();
    }

    void begin() override { rows_->clear(); }

    void take(std::unique_ptr<VnDuty> duty) override {
        // An instance that has not started yet is waiting for a worker, not
        // running on one.
        if (!duty || duty->subjob().status().pending()) {
            return;
        }
        const VnJob& job = duty->job();
        RunningInstanceModel::Row row;
        row.values << job.id() << duty->subjob().id() << farm::toQString(duty->host().name())
                   << RunningInstanceModel::slotsRequested(farm::toQString(job.reservations()))
                   << duty->subjob().jobSlots()
                   << RunningInstanceModel::runTimeText(job.timestart().value(), now_.value())
                   << farm::toQString(job.user()) << farm::toQString(job.name())
                   << job.agenda().length();
        row.start = job.timestart().value();
        row.duty = std::move(duty);
        rows_->push_back(std::move(row));
    }

private:
    std::vector<RunningInstanceModel::Row>* rows_;
    VnTime now_;
};

}  // namespace

bool RunningInstanceModel::queryRows(std::vector<Row>* rows) {
    RowsOfDuties sink(rows);
    if (!vndutyinfo(sink)) {
        rows->clear();
        return false;
    }
    return true;
}

QString RunningInstanceModel::runTimeText(qint64 start, qint64 now) {
    if (start <= 0) {
        return QString();
    }
    return ::util::durationText(static_cast<double>(std::max<qint64>(0, now - start)));
}

void RunningInstanceModel::update() {
    // The answer on the way is at most one query old: a request meanwhile
    // joins it instead of asking the farm once more.
    if (loading_) {
        return;
    }
    loading_ = true;
    struct Answer {
        bool ok = false;
        std::vector<Row> rows;
    };
    // A newer load supersedes this one; the answer reaches this model only
    // while it lives.
    logging::runGuardedTask(
        this, QStringLiteral("running instances"),
        [] {
            auto answer = std::make_shared<Answer>();
            answer->ok = queryRows(&answer->rows);
            return answer;
        },
        [this](std::shared_ptr<Answer> answer) {
            loading_ = false;
            // A failed or refused query leaves no rows: the old ones would
            // be shown as the farm's current instances.
            if (!answer->ok) {
                failures_.failed(
                    QStringLiteral("The running instances could not be read from the farm; "
                                   "the list is empty"),
                    QStringLiteral(__FILE__), __LINE__);
                answer->rows.clear();
            } else {
                failures_.succeeded(QStringLiteral(__FILE__), __LINE__);
            }
            beginResetModel();
            root_->clear();
            setupModelData(root_, answer->rows);
            endResetModel();
            populateModelDataMap();
            bool running = false;
            for (int row = 0; row < root_->childCount() && !running; ++row) {
                running = root_->child(row)->start() > 0;
            }
            ticker_.setRunningRows(running);
            // The rows replaced are gone once this turn ends: a busy farm's
            // instances are a reply of hundreds of megabytes at every load.
            ::util::FreedMemory::giveBackSoon();
            emit loaded(answer->ok);
        },
        // The task's failure is logged where it is caught.
        [this](const QString&) {
            loading_ = false;
            emit loaded(false);
        });
}

bool RunningInstanceModel::freshen(RunningInstanceItem& item) const {
    return ticker_.freshen(item, kRunTimeColumn, item.start() > 0, [&] {
        return runTimeText(item.start(), ticker_.beatNow().toSecsSinceEpoch() - VnTime::kEpoch);
    });
}

void RunningInstanceModel::tickElapsed() {
    ticker_.tickShown(
        this, kRunTimeColumn, [&](int row) { return freshen(*root_->child(row)); },
        [&](int first, int last) {
            emit dataChanged(index(first, kRunTimeColumn), index(last, kRunTimeColumn),
                             {Qt::DisplayRole, Qt::EditRole});
        });
}

void RunningInstanceModel::setupModelData(const std::shared_ptr<RunningInstanceItem>& root,
                                          const std::vector<Row>& rows) {
    VN_ASSERT(root != nullptr, QStringLiteral("Invalid parent runningInstance item"));
    for (const Row& row : rows) {
        auto item = std::make_shared<RunningInstanceItem>(row.values, row.duty, root);
        // The run time was counted when the farm was asked.
        item->setStart(row.start);
        item->setElapsedBeat(ticker_.beat());
        root->appendChild(item);
    }
}

VnString RunningInstanceModel::getRunningInstanceState(const QStringList& counts,
                                                       const VnHost* host) const {
    VN_ASSERT(host != nullptr, QStringLiteral("Invalid worker"));
    VN_ASSERT(counts.size() >= 2, QStringLiteral("Invalid counts"));
    const VnString state = host->state().value();
    if (farm::toQString(state) != QLatin1String("active")) {
        return state;
    }
    if (counts.at(1) == QLatin1String("0")) {
        return VnString("locked");
    }
    if (counts.at(0) == QLatin1String("0")) {
        return VnString("idle");
    }
    return VnString("running");
}

bool RunningInstanceModel::applyStatusFilters(const QStringList& statuses) {
    statusFilter_ = statuses;
    if (statuses.isEmpty()) {
        return !referenceStatuses_.isEmpty();
    }
    if (referenceStatuses_.isEmpty()) {
        return false;
    }
    for (const QString& status : statuses) {
        if (!referenceStatuses_.contains(status, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

void RunningInstanceModel::populateModelDataMap() {
    modelDataMap_.clear();
    traverseModel(this, QModelIndex());
}

void RunningInstanceModel::traverseModel(const RunningInstanceModel* model,
                                         const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex job = model->index(row, 0, parent);
        modelDataMap_.insert(job.data().toString(), QPersistentModelIndex(job));
    }
}

QModelIndex RunningInstanceModel::persistentIndex(const QString& jobId) {
    const auto found = modelDataMap_.constFind(jobId);
    return found != modelDataMap_.cend() && found.value().isValid() ? QModelIndex(found.value())
                                                                    : QModelIndex();
}

QModelIndex RunningInstanceModel::index(int row, int column, const QModelIndex& parent) const {
    return helper_->index(row, column, parent);
}

QModelIndex RunningInstanceModel::parent(const QModelIndex& index) const {
    return helper_->parent(index);
}

int RunningInstanceModel::rowCount(const QModelIndex& parent) const {
    return helper_->rowCount(parent);
}

int RunningInstanceModel::columnCount(const QModelIndex& parent) const {
    return helper_->columnCount(parent);
}

QVariant RunningInstanceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    auto* item = static_cast<RunningInstanceItem*>(index.internalPointer());
    if (index.column() == kRunTimeColumn) {
        // A row off the screen is told of no beat: counted on as it is read.
        freshen(*item);
    }
    const QVariant value = item->data(index.column());
    if (role == Qt::DisplayRole && value.userType() == QMetaType::QString) {
        // A view fitting its columns lays out every shown text whole: a job
        // name of a megabyte held the window for seconds at each load.
        return ui::boundedLines(value.toString());
    }
    return value;
}

QVariant RunningInstanceModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    return helper_->headerData(section, orientation, role);
}

Qt::ItemFlags RunningInstanceModel::flags(const QModelIndex& index) const {
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::ItemFlags();
}

}  // namespace model
