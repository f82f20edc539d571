// A metabolite or inhibitor name with the reactions under which the search
// met it.
#pragma once

#include "records/Nom.h"

#include <set>
#include <string>
#include <vector>

class Reaction;

struct Metabolite {
    Nom nom;
    std::set<Reaction*> reactionsImpliquees; // ordered by address
};

// Merges m into v by exact name: the reactions of m join the record of the
// same name, or m is appended when there is none.
void ajoutMetabolite(std::vector<Metabolite>& v, const Metabolite& m);
