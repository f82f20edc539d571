// The -mto writer in its plain form: each piece of an equation inserted
// into the stream, the names joined by ajout_vecteur_flux (ecritureListe.cpp).
// The reference build writes the network file with it; the buffered writer
// of TexteTampon.cpp must write the same bytes.
#include "output/ecritureReseau.h"

#include "files/FichierSortie.h"
#include "output/RapportsSortie.h"

#include "records/Reaction.h"

using std::string;
using std::vector;

void ecritureReseau_mto_flux(const vector<Reaction*>& reactions, const string& fichier)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert())
        ouvertureImpossible(fichier);
    std::ostream& flux = sortie.flux();
    for (const Reaction* r : reactions) {
        flux << r->numeroEC << " : ";
        ajout_vecteur_flux(r->substrats, flux, " + ");
        flux << (r->reversible ? " = " : " => ");
        ajout_vecteur_flux(r->produits, flux, " + ");
        flux << '\n';
    }
    if (!sortie.achever())
        ecritureImpossible(fichier);
}
