#pragma once

#include <QString>
#include <QStringList>
#include <utility>

/// A named level structure of a list ("job" or "worker"): the level names
/// in order.
struct TreeModelPreset {
    QString name;
    QString type;
    QStringList state;

    TreeModelPreset() = default;
    TreeModelPreset(QString name_, QString type_, QStringList state_)
        : name(std::move(name_)), type(std::move(type_)), state(std::move(state_)) {}
};
