// The reference form of the processing (see Traitement.h): its two steps.
#include "join/Traitement.h"

Traitement::Traitement(Recherche& recherche) : rechercheTraitee(&recherche)
{
    connexion();
    rechercheInhibition();
}
