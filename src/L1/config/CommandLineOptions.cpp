/*
 * Fills a Qt command-line parser from the option table in the constants.
 */
#include "config/CommandLineOptions.h"

#include <QCommandLineParser>

#include "config/Constants.h"

namespace config {

void setupCommandLineParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(constants::applicationDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const type::CommandLineArgumentDetail& detail : constants::argumentCommandLineArguments) {
        // An empty value name makes the option a plain switch, as for nostate; config expects a
        // value.
        parser.addOption(QCommandLineOption(QStringList{detail.shortName, detail.longName},
                                            detail.description, detail.valueName, QString()));
    }
}

}  // namespace config
