// The program: the allocator told to keep freed memory, high-resolution
// scaling, the application object, then the start-up sequence until the user
// quits.
#include <malloc.h>

#include "app/Startup.h"
#include "app/VornUIApplication.h"

int main(int argc, char** argv) {
    // A reload of a big job list frees hundreds of megabytes of records and
    // makes them again at once: the allocator keeps up to 512 MiB of freed
    // memory for the next reload instead of giving it back and faulting it
    // in afresh (blocks of 32 MiB and more still come and go as mappings).
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    VornUIApplication application(argc, argv);
    const int status = app::run(application);
    app::releaseServices();
    return status;
}
