// The reference form of the search (see Recherche.h): the level loop itself.
#include "search/Recherche.h"

Recherche::Recherche(Requete& requete_) : requete(requete_)
{
    recherche();
}
