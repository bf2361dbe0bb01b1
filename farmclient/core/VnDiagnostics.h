#pragma once

#include <functional>
#include <string>

// Where the library's own messages go: warnings and errors it reports on
// its own ("ERROR: _socket_ready(): select() timeout expired") and the text
// of its display helpers (VnConfig::display(), VnPackage::_display()).
//
// Every message passes through one sink. Until a program sets one, errors
// are written to standard error and display text to standard output, each
// message at once and flushed, exactly as the library always wrote them. A
// program with a log of its own sets a sink that writes there.
//
// Threads: messages may come from any thread, and the sink may be replaced
// while they do. A message already being delivered finishes with the sink
// it started with, so the sink must itself be safe to call from several
// threads at once. Setting a sink from within a sink is not allowed.
class VnDiagnostics {
public:
    enum Channel {
        kError = 0,   // warnings and errors (by default standard error)
        kDisplay = 1  // display helpers (by default standard output)
    };

    // A message: its complete text, line ends included as written.
    using Sink = std::function<void(Channel channel, const std::string& text)>;

    // Sends one message through the current sink.
    static void write(Channel channel, const std::string& text);
    // printf-style formatting of one message.
    static void format(Channel channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Replaces the sink; an empty function restores the default.
    static void setSink(Sink sink);
    // The default's delivery: the text to standard error or output, flushed.
    static void writeStandard(Channel channel, const std::string& text);
};
