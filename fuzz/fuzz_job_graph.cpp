// A job graph as a peer sends it: the binary object stream, or the XML form
// of a graph file. Whatever it holds must decode without running past the
// input or the stack, pack again, and compile into plain jobs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/VnJobGraph.h"
#include "model/VnJobList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) {
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const int n = static_cast<int>(size - 1);
    VnJobGraph graph;
    if ((data[0] & 1) == 0) {
        graph.unpack(bytes, n);
    } else {
        graph.unpackXML(bytes, n);
    }
    graph.pack();
    VnJobGraph again;
    if (again.unpack(graph.packContents(), graph.packSize()) != 0) {
        std::abort();  // what the library writes it must read
    }
    if (again.jobs().length() != graph.jobs().length() ||
        again.links().length() != graph.links().length()) {
        std::abort();
    }
    VnJobList jobs;
    if (!graph.compile(jobs) || jobs.length() != graph.jobs().length()) {
        std::abort();
    }
    return 0;
}
