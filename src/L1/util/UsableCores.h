#pragma once

namespace util {

/// The number of processors the calling thread may run on: its affinity
/// mask, which taskset, numactl and a container's cpuset narrow. Qt 5's
/// QThread::idealThreadCount() counts the machine's processors instead, so
/// that a pool sized by it on two allowed cores of a large machine runs a
/// dozen threads taking turns on two, and the GUI thread waits behind them
/// for a core. Falls back to idealThreadCount() where the mask cannot be
/// read; at least 1.
int usableCores();

/// Sizes Qt's global thread pool to usableCores(); called once at start-up,
/// before the first task is started.
void sizeGlobalThreadPool();

}  // namespace util
