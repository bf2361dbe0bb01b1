#include "core/VnDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// Null while the default is in force. Replaced, never changed in place: a
// writer keeps the sink it took alive until its message is delivered.
std::shared_ptr<const VnDiagnostics::Sink>& currentSink() {
    static std::shared_ptr<const VnDiagnostics::Sink> sink;
    return sink;
}

}  // namespace

void VnDiagnostics::write(Channel channel, const std::string& text) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        (*sink)(channel, text);
    } else {
        writeStandard(channel, text);
    }
}

void VnDiagnostics::format(Channel channel, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&text[0], text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    write(channel, text);
}

void VnDiagnostics::setSink(Sink sink) {
    std::shared_ptr<const Sink> next;
    if (sink) {
        next = std::make_shared<const Sink>(std::move(sink));
    }
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink().swap(next);
    // The old sink is released here, after the swap, or by the last writer
    // still using it.
}

void VnDiagnostics::writeStandard(Channel channel, const std::string& text) {
    std::FILE* out = channel == kDisplay ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}
