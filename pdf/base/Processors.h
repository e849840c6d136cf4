#pragma once

// The processors this process may run on: those of its CPU affinity mask
// (taskset, cgroup cpusets), else those the system has online; at least 1.
unsigned UsableProcessorCount();
