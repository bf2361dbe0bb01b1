#pragma once
// The graphics driver's shader cache, kept off the disk. The previewer draws
// with OpenGL, and a window holding it is composed by OpenGL as a whole;
// Mesa then compiles its shaders and writes them to a cache under
// XDG_CACHE_HOME through a memory-mapped file. On a full home disk or quota
// a write to that mapping ends the program with SIGBUS as soon as a job is
// chosen. Compiling the few shaders again at each start costs milliseconds.

namespace platform {

/// Turns Mesa's shader disk cache off for this process (MESA_SHADER_CACHE_DISABLE and,
/// for older drivers, MESA_GLSL_CACHE_DISABLE), unless the user set either
/// of them or named a cache folder of their own (MESA_SHADER_CACHE_DIR,
/// MESA_GLSL_CACHE_DIR): their choice stands. Call before the first window.
/// True when it turned the cache off.
bool keepShaderCacheOffTheDisk();

}  // namespace platform
