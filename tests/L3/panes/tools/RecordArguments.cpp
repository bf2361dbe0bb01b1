// A stand-in image viewer for the tests: writes the arguments it was
// started with, NUL-separated, into "<VN_ARGV_RECORD_DIR>/argv-<pid>" (made
// under another name first and renamed, so a reader never sees half a
// file), then ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* dir = std::getenv("VN_ARGV_RECORD_DIR");
    if (dir == nullptr || *dir == '\0') {
        return 2;
    }
    const std::string base = std::string(dir) + "/argv-" + std::to_string(getpid());
    const std::string partial = base + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        return 3;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::fwrite(arg.data(), 1, arg.size(), out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0) {
        return 4;
    }
    return std::rename(partial.c_str(), base.c_str()) == 0 ? 0 : 5;
}
