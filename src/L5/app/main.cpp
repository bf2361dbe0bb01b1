// The program: high-resolution scaling, the application object, then the
// start-up sequence until the user quits.
#include "app/Startup.h"
#include "app/VornUIApplication.h"

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    VornUIApplication application(argc, argv);
    const int status = app::run(application);
    app::releaseServices();
    return status;
}
