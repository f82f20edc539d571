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
