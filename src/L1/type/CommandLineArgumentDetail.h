#pragma once

#include <QString>
#include <utility>

namespace type {

/// One command-line option: its long and one-letter names, its help text
/// and the name of its value in the help text (empty for a flag).
struct CommandLineArgumentDetail {
    QString longName;
    QString shortName;
    QString description;
    QString valueName;

    CommandLineArgumentDetail(QString longName_, QString shortName_, QString description_,
                              QString valueName_)
        : longName(std::move(longName_)),
          shortName(std::move(shortName_)),
          description(std::move(description_)),
          valueName(std::move(valueName_)) {}

    bool isFlag() const { return valueName.isEmpty(); }
};

}  // namespace type
