// The buffered -mto and -l writers: the fast form of ecritureReseau_mto and
// ecritureListeReaction (see ecritureReseau.h). They must write the bytes
// that ecritureReseau_mto_flux and ecritureListeReaction_flux write, with
// one copy into a large buffer per piece instead of a stream insertion;
// the differential families write both outputs (-mto, -l) in many cases.
#include "output/ecritureReseau.h"

#include "files/FichierSortie.h"
#include "output/RapportsSortie.h"
#include "output/TamponSortie.h"

#include "records/Reaction.h"

#include <charconv>
#include <string_view>

using std::string;
using std::vector;

namespace {

// The widest kinetic value in six significant digits ("-1.23457e-308"),
// with room to spare.
constexpr size_t VALEUR_MAX = 32;

size_t tailleNoms(const ListeNoms& noms)
{
    size_t taille = 0;
    for (const Nom& n : noms)
        taille += n.size();
    return taille;
}

char* copierNoms(char* p, const ListeNoms& noms, std::string_view separateur)
{
    for (size_t k = 0; k < noms.size(); ++k) {
        if (k > 0)
            p = copier(p, separateur);
        p = copier(p, noms[k].vue());
    }
    return p;
}

// As ajout_noms_relisibles of the plain writer writes them.
char* copierNomsRelisibles(char* p, const ListeNoms& noms)
{
    for (size_t k = 0; k < noms.size(); ++k) {
        if (k > 0)
            p = copier(p, "-+-");
        const Nom& n = noms[k];
        if (n.empty() || n.vue().find('|') != std::string_view::npos)
            p = copier(p, "1|");
        p = copier(p, n.vue());
    }
    return p;
}

// As ecrireValeur writes them: the stream's default format of a double is
// printf's %g with six significant digits, which to_chars writes too.
char* copierValeurs(char* p, const ListeValeurs& valeurs, char separateur)
{
    for (size_t k = 0; k < valeurs.size(); ++k) {
        if (k > 0)
            *p++ = separateur;
        const float v = valeurs[k];
        if (v == Reaction::VALEUR_MANQUANTE)
            *p++ = '?';
        else
            p = std::to_chars(p, p + VALEUR_MAX, static_cast<double>(v), std::chars_format::general, 6).ptr;
    }
    return p;
}

} // namespace

void ecritureReseau_mto(const vector<Reaction*>& reactions, const string& fichier)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert())
        ouvertureImpossible(fichier);
    TamponSortie tampon(sortie.flux());
    for (const Reaction* r : reactions) {
        const size_t taille = r->numeroEC.size() + tailleNoms(r->substrats) + tailleNoms(r->produits)
                            + 3 * (r->substrats.size() + r->produits.size()) + 8;
        char* p = tampon.reserver(taille);
        p = copier(p, r->numeroEC.vue());
        p = copier(p, " : ");
        p = copierNoms(p, r->substrats, " + ");
        p = copier(p, r->reversible ? " = " : " => ");
        p = copierNoms(p, r->produits, " + ");
        p = copier(p, '\n');
        tampon.avancer(p);
    }
    tampon.vider();
    if (!sortie.achever())
        ecritureImpossible(fichier);
}

bool ecritureListeReaction(const vector<Reaction*>& reactions, string& fichier)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert()) {
        signalerEcritureImpossible(fichier);
        return false;
    }
    TamponSortie tampon(sortie.flux());
    for (const Reaction* r : reactions) {
        const size_t taille = r->numeroEC.size() + r->nomEnzyme.size() + r->contexte.size()
                            + tailleNoms(r->substrats) + tailleNoms(r->produits)
                            + 5 * (r->substrats.size() + r->produits.size())
                            + (VALEUR_MAX + 1) * (r->km.size() + r->kcat.size() + r->ph.size()) + 16;
        char* p = tampon.reserver(taille);
        p = copier(p, r->numeroEC.vue());
        p = copier(p, '\t');
        p = copier(p, r->nomEnzyme.vue());
        p = copier(p, '\t');
        p = copier(p, r->contexte.vue());
        p = copier(p, '\t');
        p = copierNomsRelisibles(p, r->substrats);
        p = copier(p, '\t');
        p = copierNomsRelisibles(p, r->produits);
        p = copier(p, r->reversible ? "\tr\t" : "\t?\t");
        p = copierValeurs(p, r->km, ';');
        p = copier(p, '\t');
        p = copierValeurs(p, r->kcat, ';');
        p = copier(p, '\t');
        p = copierValeurs(p, r->ph, '-');
        p = copier(p, '\n');
        tampon.avancer(p);
    }
    tampon.vider();
    if (!sortie.achever()) {
        signalerEcritureImpossible(fichier);
        return false;
    }
    return true;
}
