// Temporary file names for tests. CTest runs tests in parallel processes,
// so every name carries the process id.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

inline std::string cheminTemporaire(const std::string& nom)
{
    return testing::TempDir() + "quorvane_" + std::to_string(getpid()) + "_" + nom;
}

// A symbolic link to cible under a temporary name. Tests reach devices
// (/dev/full, /dev/null) and /proc/self/fd/N only through such a link, never
// by their own name: CI runs as root, and an output fault that replaced the
// name given would then replace the device itself.
inline std::string lienTemporaire(const std::string& nom, const std::string& cible)
{
    const std::string chemin = cheminTemporaire(nom);
    unlink(chemin.c_str());
    if (symlink(cible.c_str(), chemin.c_str()) != 0)
        ADD_FAILURE() << "cannot make the link " << chemin;
    return chemin;
}
