// The processing of the search: the result network, as addresses of
// reactions owned by the Recherche.
#pragma once

#include "records/Reaction.h"

#include <vector>

class Traitement {
public:
    // The result list that every writer receives; it owns nothing.
    std::vector<Reaction*> reactionsReseau;

    Traitement() = default;
};
