#include "plugin/integration/Package.h"
