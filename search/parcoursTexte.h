// Line-by-line reading of a loaded data text.
#pragma once

#include "records/ErreurLecture.h"
#include "records/fonctions.h"
#include "search/FinExecution.h"

#include <iostream>
#include <sstream>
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

// Gives the split fields of every line of a text, from its start to its
// end, to traiter, then rewinds the text. A line that cannot be read ends
// the run with its file line number.
template <typename Traiter>
void parcoursTexte(std::stringstream& flux, const std::string& chemin, const std::vector<int>& lignes,
                   Traiter traiter)
{
    flux.clear();
    flux.seekg(0, std::ios::beg);
    std::string ligne;
    for (size_t rang = 0; std::getline(flux, ligne); ++rang) {
        try {
            traiter(split(ligne, '\t'));
        } catch (const ErreurLecture& e) {
            ligneIllisible(chemin, lignes, rang, e);
        }
    }
    flux.clear();
    flux.seekg(0, std::ios::beg);
}
