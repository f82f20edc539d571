// How many threads a pass of the search may keep busy.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// The CPUs that the process may run on (its affinity mask, which taskset and
// container limits narrow), at least one. Where the mask cannot be read, the
// CPUs of the machine.
inline unsigned processeursUtilisables()
{
    // The mask is as large as the kernel's: grow the set until it fits.
    for (int taille = 1024; taille <= (1 << 20); taille *= 2) {
        cpu_set_t* ensemble = CPU_ALLOC(taille);
        if (ensemble == nullptr)
            break;
        const size_t octets = CPU_ALLOC_SIZE(taille);
        CPU_ZERO_S(octets, ensemble);
        const bool lu = sched_getaffinity(0, octets, ensemble) == 0;
        const int nombre = lu ? CPU_COUNT_S(octets, ensemble) : 0;
        CPU_FREE(ensemble);
        if (lu)
            return static_cast<unsigned>(std::max(nombre, 1));
        if (errno != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}
