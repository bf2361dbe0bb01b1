#include "util/UsableCores.h"

#include <QThread>
#include <QThreadPool>

#if defined(__linux__)
#include <sched.h>

#include <cerrno>
#endif

namespace util {

int usableCores() {
#if defined(__linux__)
    // The kernel refuses a mask smaller than its own (EINVAL): machines with
    // more than CPU_SETSIZE processors need a larger one.
    for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
        cpu_set_t* mask = CPU_ALLOC(processors);
        if (!mask) {
            break;
        }
        const size_t bytes = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(bytes, mask);
        const int rc = ::sched_getaffinity(0, bytes, mask);
        const int count = rc == 0 ? CPU_COUNT_S(bytes, mask) : 0;
        const int error = errno;
        CPU_FREE(mask);
        if (rc == 0) {
            if (count > 0) {
                return count;
            }
            break;
        }
        if (error != EINVAL) {
            break;
        }
    }
#endif
    return qMax(1, QThread::idealThreadCount());
}

void sizeGlobalThreadPool() {
    QThreadPool::globalInstance()->setMaxThreadCount(usableCores());
}

}  // namespace util
