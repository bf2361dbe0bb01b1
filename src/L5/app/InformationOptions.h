#pragma once

// The options that only tell something (--help, --help-all, --version) are
// answered before the window's application object is made: they print
// their text and end the program without a display, so that `vornui --help`
// works in a terminal without X as well as in a desktop session.

namespace app {

/// True when the command line asks for the help or the version text.
bool asksForInformationOnly(int argc, char** argv);

/// Prints the help or the version text, as the full program would, and
/// returns the process's exit status. Makes a QCoreApplication of its own:
/// call it only when no application object exists.
int answerInformationOptions(int argc, char** argv);

}  // namespace app
