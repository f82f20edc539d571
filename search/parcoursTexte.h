// Line-by-line reading of a loaded data text, as the straightforward search
// and processing read it.
#pragma once

#include "records/ErreurLecture.h"
#include "records/fonctions.h"
#include "search/ligneIllisible.h"

#include <sstream>
#include <string>
#include <vector>

// Gives the split fields of every line of a text, from its current position
// to its end, to traiter, then rewinds the text. A line that cannot be read
// ends the run with its file line number.
template <typename Traiter>
void parcoursTexte(std::stringstream& flux, const std::string& chemin, const std::vector<int>& lignes,
                   Traiter traiter)
{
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
