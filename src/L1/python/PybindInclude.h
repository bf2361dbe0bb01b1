#pragma once
// pybind11 for the layer's own units (see PythonInclude.h for the macro dance).
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#include <pybind11/pybind11.h>
#pragma pop_macro("slots")
