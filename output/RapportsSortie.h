// The reports of an output that fails, one line on standard error each.
#pragma once

#include <string>

// "Unable to write to file NAME": the -l list, which the run survives, and
// a network file that could not be written.
void signalerEcritureImpossible(const std::string& fichier);
// The network file (SBML or -mto): reported, and the run ends.
[[noreturn]] void ouvertureImpossible(const std::string& fichier);
[[noreturn]] void ecritureImpossible(const std::string& fichier);
