#pragma once

namespace type {

/// The 32-bit floating-point type of progress fractions (1 stands for
/// complete).
using float32 = float;
static_assert(sizeof(float32) == 4, "float32 must be 32 bits wide");

}  // namespace type
