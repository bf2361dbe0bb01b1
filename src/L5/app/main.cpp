// The program: --help and --version answered without a window, the allocator told to keep freed
// memory, the graphics driver's shader cache kept off the disk, high-resolution scaling, the
// application object, the shared thread pool sized to the processors the process may use, then the
// start-up sequence until the user quits.
#include "app/InformationOptions.h"
#include "app/Startup.h"
#include "app/VornUIApplication.h"
#include "platform/GraphicsCache.h"
#include "util/FreedMemory.h"
#include "util/UsableCores.h"

int main(int argc, char** argv) {
    if (app::asksForInformationOnly(argc, argv)) {
        return app::answerInformationOptions(argc, argv);
    }
    // A reload of a big job list frees hundreds of megabytes of records and
    // makes them again at once: the allocator keeps one reload's worth of
    // freed memory for the next reload instead of giving it back and
    // faulting it in afresh; the lists give back what is beyond it.
    util::FreedMemory::keepAtStart();
    // Before the first window: the previewer's OpenGL has the whole window
    // composed by OpenGL, and Mesa's shader cache on a full home disk ended
    // the program with SIGBUS when a job was chosen.
    platform::keepShaderCacheOffTheDisk();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    VornUIApplication application(argc, argv);
    // Qt counts the machine's processors, not those the process may use
    // (taskset, a container's share): the shared pool gets one thread per
    // usable one, so that its tasks do not take turns with the GUI thread.
    util::sizeGlobalThreadPool();
    const int status = app::run(application);
    app::releaseServices();
    return status;
}
