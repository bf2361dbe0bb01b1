#pragma once
// Python.h declares a struct member called "slots", which Qt defines as a
// keyword macro. Every unit of the layer includes Python through this header
// so the macro is out of the way exactly while Python's headers are read.
#pragma push_macro("slots")
#undef slots
#include <Python.h>
#pragma pop_macro("slots")
