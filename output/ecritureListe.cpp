// The -l writer in its plain form: each piece of a line inserted into the
// stream. The reference build writes the list with it; the buffered writer
// of TexteTampon.cpp must write the same bytes. Here too ajout_vecteur_flux,
// which joins a list into the stream, for the -mto writer as well.
#include "output/ecritureReseau.h"

#include "files/FichierSortie.h"
#include "output/RapportsSortie.h"

#include "records/Reaction.h"

using std::string;
using std::vector;

namespace {

template <typename Liste, typename Ecrire>
void joindre(const Liste& valeurs, std::ostream& flux, const string& separateur, Ecrire ecrire)
{
    for (size_t k = 0; k < valeurs.size(); ++k) {
        if (k > 0)
            flux << separateur;
        ecrire(valeurs[k]);
    }
}

// A kinetic value: "?" for a missing one, else six significant digits.
void ecrireValeur(std::ostream& flux, float v)
{
    if (v == Reaction::VALEUR_MANQUANTE)
        flux << '?';
    else
        flux << static_cast<double>(v);
}

} // namespace

void ajout_vecteur_flux(const vector<string>& valeurs, std::ostream& flux, string separateur)
{
    joindre(valeurs, flux, separateur, [&](const string& v) { flux << v; });
}

void ajout_vecteur_flux(const ListeNoms& valeurs, std::ostream& flux, string separateur)
{
    joindre(valeurs, flux, separateur, [&](const Nom& v) { flux << v; });
}

void ajout_vecteur_flux(const ListeValeurs& valeurs, std::ostream& flux, string separateur)
{
    joindre(valeurs, flux, separateur, [&](float v) { ecrireValeur(flux, v); });
}

void ajout_vecteur_flux(const vector<float>& valeurs, std::ostream& flux, string separateur)
{
    joindre(valeurs, flux, separateur, [&](float v) { ecrireValeur(flux, v); });
}

namespace {

// A name as a term of a reactions-file column. An empty name, or one that
// holds "|", would read back as no name or as a coefficient: it is written
// behind the coefficient 1, which reads back as the same name.
void ajout_noms_relisibles(const ListeNoms& noms, std::ostream& flux)
{
    joindre(noms, flux, "-+-", [&](const Nom& n) {
        if (n.empty() || n.texte().find('|') != string::npos)
            flux << "1|";
        flux << n;
    });
}

} // namespace

bool ecritureListeReaction_flux(const vector<Reaction*>& reactions, const string& fichier)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert()) {
        signalerEcritureImpossible(fichier);
        return false;
    }
    std::ostream& flux = sortie.flux();
    for (const Reaction* r : reactions) {
        flux << r->numeroEC << '\t' << r->nomEnzyme << '\t' << r->contexte << '\t';
        ajout_noms_relisibles(r->substrats, flux);
        flux << '\t';
        ajout_noms_relisibles(r->produits, flux);
        flux << '\t' << (r->reversible ? "r" : "?") << '\t';
        ajout_vecteur_flux(r->km, flux, ";");
        flux << '\t';
        ajout_vecteur_flux(r->kcat, flux, ";");
        flux << '\t';
        ajout_vecteur_flux(r->ph, flux, "-");
        flux << '\n';
    }
    if (!sortie.achever()) {
        signalerEcritureImpossible(fichier);
        return false;
    }
    return true;
}
