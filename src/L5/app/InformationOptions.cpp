#include "app/InformationOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstring>

#include "config/CommandLineOptions.h"
#include "config/Constants.h"
#include "version/Version.h"

namespace app {

bool asksForInformationOnly(int argc, char** argv) {
    static const char* const informationOptions[] = {"-h", "--help", "--help-all", "-v",
                                                     "--version"};
    for (int i = 1; i < argc; ++i) {
        // "--" ends the options: what follows is no option of ours.
        if (std::strcmp(argv[i], "--") == 0) {
            return false;
        }
        for (const char* option : informationOptions) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

int answerInformationOptions(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(config::constants::applicationName);
    QCoreApplication::setApplicationVersion(version::programVersion());
    QCommandLineParser parser;
    config::setupCommandLineParser(parser);
    // Prints the text asked for and ends the process (status 0); a command
    // line it cannot read ends it with the parser's message (status 1).
    parser.process(application);
    return 0;
}

}  // namespace app
