#include "image/ReaderPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace image {

void lowerReaderThreadPriority() {
    thread_local bool lowered = false;
    if (lowered) {
        return;
    }
    lowered = true;
    // On Linux the nice value belongs to the thread; failing leaves the
    // thread as it was, which is only slower to give way.
    const id_t thread = id_t(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (current < 10) {
        (void)::setpriority(PRIO_PROCESS, thread, 10);
    }
}

}  // namespace image
