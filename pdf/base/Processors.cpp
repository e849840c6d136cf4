#include "pdf/base/Processors.h"

#include <sched.h>
#include <thread>

unsigned UsableProcessorCount()
{
    // std::thread::hardware_concurrency counts every online processor,
    // also those a "taskset -c 0,1" keeps the process off.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const unsigned online = std::thread::hardware_concurrency();
    return online > 0 ? online : 1;
}
