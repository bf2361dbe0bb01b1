#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

/// A saved window layout: its name and the Base64 texts of the window's
/// geometry and state, as the layout manager makes them.
struct Layout {
    QString name;
    QByteArray geometry;
    QByteArray state;

    Layout() = default;
    Layout(QString name_, QByteArray geometry_, QByteArray state_)
        : name(std::move(name_)), geometry(std::move(geometry_)), state(std::move(state_)) {}
};
