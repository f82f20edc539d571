/*
 * Prints a one-line report of a failed output on standard error; the open and write failures then
 * call terminer(1), and their declarations mark them as never returning.
 */
#include "output/RapportsSortie.h"

#include "query/FinExecution.h"

#include <iostream>

using std::string;

void signalerEcritureImpossible(const string& fichier)
{
    std::cerr << "Unable to write to file " << fichier << std::endl;
}

void ouvertureImpossible(const string& fichier)
{
    std::cerr << "Unable to open " << fichier << std::endl;
    terminer(1);
}

void ecritureImpossible(const string& fichier)
{
    // Reuses the report that the run survives, so both failures print the same message.
    signalerEcritureImpossible(fichier);
    terminer(1);
}
