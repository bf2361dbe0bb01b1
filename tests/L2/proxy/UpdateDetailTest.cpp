// A batch of row updates: stamped when made and when its rows are replaced,
// copies keep the stamp and share the rows.
#include <gtest/gtest.h>

#include <QThread>

#include "farm/ListRows.h"
#include "proxy/UpdateDetail.h"

namespace {

type::VornItemModelData oneJob(int id) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    type::VornItemModelData rows;
    rows.insert(id, util::jobItemData(job));
    return rows;
}

TEST(UpdateDetail, StampsOnMakingAndReplacingAndCopiesKeepTheStamp) {
    const QDateTime before = QDateTime::currentDateTime();
    type::UpdateDetail batch(oneJob(1));
    EXPECT_GE(batch.time(), before);
    EXPECT_EQ(batch.details().size(), 1);

    const type::UpdateDetail copy = batch;
    QThread::msleep(5);
    batch.setDetails(oneJob(2));
    EXPECT_GT(batch.time(), copy.time());
    EXPECT_TRUE(batch.details().contains(2));
    EXPECT_TRUE(copy.details().contains(1));  // the copy is its own value

    type::UpdateDetail assigned;
    assigned = copy;
    EXPECT_EQ(assigned.time(), copy.time());
    EXPECT_TRUE(assigned.details().isSharedWith(copy.details()));
}

TEST(UpdateDetail, EmptyBatchIsValidAndSettingTheSameMapRestamps) {
    type::UpdateDetail empty;
    EXPECT_TRUE(empty.details().isEmpty());
    EXPECT_TRUE(empty.time().isValid());

    const type::VornItemModelData rows = oneJob(3);
    type::UpdateDetail batch(rows);
    const QDateTime first = batch.time();
    QThread::msleep(5);
    batch.setDetails(batch.details());
    EXPECT_GT(batch.time(), first);
    EXPECT_TRUE(batch.details().isSharedWith(rows));
}

}  // namespace
