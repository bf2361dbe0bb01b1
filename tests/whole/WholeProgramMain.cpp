// GoogleTest main of the whole-program tests. The binary runs itself again
// inside a network namespace of its own (unshare -n as root, unshare -rn
// otherwise) with loopback up, so that the program's fixed ports and the
// farm it talks to meet nothing else on the machine. Listing the tests
// (CTest's discovery) needs no namespace.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool listing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0 ||
            std::strcmp(argv[i], "--help") == 0) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void enterPrivateNetwork(int argc, char** argv) {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        std::perror("whole-program tests: /proc/self/exe");
        std::exit(1);
    }
    exe[n] = '\0';
    ::setenv("VN_PRIVATE_NETWORK", "1", 1);
    std::vector<std::string> args = {
        "unshare", ::geteuid() == 0 ? "-n" : "-rn",           "--", "/bin/sh",
        "-c",      "ip link set lo up && exec \"$0\" \"$@\"", exe};
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    std::vector<char*> raw;
    for (std::string& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    std::fflush(nullptr);
    ::execvp("unshare", raw.data());
    std::perror("whole-program tests: unshare");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!listing(argc, argv) && std::getenv("VN_PRIVATE_NETWORK") == nullptr) {
        enterPrivateNetwork(argc, argv);
    }
    qputenv("TZ", "UTC");
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
