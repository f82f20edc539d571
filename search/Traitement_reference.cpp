// The reference form of the processing (see Traitement.h): its two steps.
#include "search/Traitement.h"

Traitement::Traitement(Recherche& recherche) : rechercheTraitee(&recherche)
{
    connexion();
    rechercheInhibition();
}
