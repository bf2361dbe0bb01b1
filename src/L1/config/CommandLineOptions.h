#pragma once

class QCommandLineParser;

namespace config {

/// Prepares a parser for the program's command line: the description, Qt's
/// standard --help and --version, then the program's six options in their
/// table order.
void setupCommandLineParser(QCommandLineParser& parser);

}  // namespace config
