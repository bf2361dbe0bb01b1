#pragma once
// A list dock's model pair (flat model under the grouping model) with
// testers on both, and a compact text form of the grouping tree.
#include <QString>
#include <memory>

#include "ModelTestSupport.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"

namespace modeltest {

// Column numbers of jobTitles().
constexpr int kStatus = 2;
constexpr int kPriority = 3;
constexpr int kUser = 5;

inline model::GetLevelKeyFunction byColumn(int column) {
    return model::GetLevelKeyFunction(
        [column](const std::shared_ptr<type::VornItem>& node) { return node->data(column); });
}

// "key (n){...}" for level rows, the id for item rows, children in braces.
inline QString treeText(const QAbstractItemModel& model,
                        const QModelIndex& parent = QModelIndex()) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString text = index.data().toString();
        if (model.rowCount(index) > 0) {
            text += "{" + treeText(model, index) + "}";
        }
        parts.append(text);
    }
    return parts.join(' ');
}

struct ModelPair {
    ModelPair() { grouping.setSourceModel(&flat); }
    // A full reload as the list dock does it.
    void reload(const type::UpdateDetail& batch) {
        grouping.reset();
        flat.update(batch);
        grouping.update(batch);
    }
    // A pushed batch as the list dock hands it on.
    void push(const type::UpdateDetail& batch) {
        grouping.update(batch);
        flat.update(batch);
    }
    void remove(const QList<QVariant>& ids) {
        grouping.removeIds(ids);
        flat.removeIds(ids);
    }
    void group(std::initializer_list<int> columns) {
        grouping.resetLevels();
        for (int column : columns) {
            grouping.addLevel(byColumn(column), model::defaultLevelOrderFunction());
        }
        grouping.build();
    }
    QString text() const { return treeText(grouping); }

    model::VornItemModel flat{jobTitles()};
    model::VornItemCustomTreeProxyModel grouping;
    std::unique_ptr<QAbstractItemModelTester> flatChecker = tester(&flat);
    std::unique_ptr<QAbstractItemModelTester> groupingChecker = tester(&grouping);
};

inline JobFields job(int id, const QString& status, const QString& user = "ann", int pgrp = 0) {
    JobFields fields{id};
    fields.status = status;
    fields.user = user;
    fields.pgrp = pgrp;
    return fields;
}

}  // namespace modeltest
