#pragma once

#include <QString>
#include <utility>

/// A user's own grouping level of a list: its name, the kind of list ("job"
/// or "worker"), its owner and the Python code that computes a row's key.
struct TreeModelLevelFunction {
    QString name;
    QString type;
    QString username;
    QString python;

    TreeModelLevelFunction() = default;
    TreeModelLevelFunction(QString name_, QString type_, QString username_, QString python_)
        : name(std::move(name_)),
          type(std::move(type_)),
          username(std::move(username_)),
          python(std::move(python_)) {}
};
