#pragma once

namespace type {

// The names under which the number widgets' signals and slots spell their
// values.
using int32 = int;
using float64 = double;

}  // namespace type
