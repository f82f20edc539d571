// The reference form of the -mto and -l writers' entries (see
// ecritureReseau.h): every piece inserted into the output stream.
#include "output/ecritureReseau.h"

void ecritureReseau_mto(const std::vector<Reaction*>& reactions, const std::string& fichier)
{
    ecritureReseau_mto_flux(reactions, fichier);
}

bool ecritureListeReaction(const std::vector<Reaction*>& reactions, std::string& fichier)
{
    return ecritureListeReaction_flux(reactions, fichier);
}
