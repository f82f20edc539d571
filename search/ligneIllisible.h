// The report of a data line that cannot be read.
#pragma once

#include "records/ErreurLecture.h"
#include "query/FinExecution.h"

#include <iostream>
#include <string>
#include <vector>

// Reports a data line that cannot be read, naming its file and line, and
// ends the run. lignes holds the file line number of each line of the text.
[[noreturn]] inline void ligneIllisible(const std::string& chemin, const std::vector<int>& lignes, size_t rang,
                                        const ErreurLecture& e)
{
    if (e.messageComplet()) {
        std::cerr << e.what() << std::endl;
    } else {
        const int numero = rang < lignes.size() ? lignes[rang] : static_cast<int>(rang) + 1;
        std::cerr << "/!\\ Line " << numero << " of " << chemin << ": " << e.what() << std::endl;
    }
    terminer(1);
}
