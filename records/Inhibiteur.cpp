#include "records/Inhibiteur.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"

using std::string;
using std::vector;

namespace {

double lireConstante(const string& champ, const char* quoi)
{
    if (champ == "?")
        return Inhibiteur::VALEUR_MANQUANTE;
    float valeur;
    if (!convertirFloat(champ, valeur))
        throw ErreurLecture(string("invalid ") + quoi + " value '" + champ + "'");
    return valeur;
}

} // namespace

Inhibiteur::Inhibiteur(const vector<string>& champs)
{
    if (champs.size() != 5)
        return;
    const double k = lireConstante(champs[3], "Ki");
    const double i = lireConstante(champs[4], "IC50");
    numeroEC = Nom(champs[0]);
    contexte = Nom(champs[1]);
    nom = Nom(champs[2]);
    ki = k;
    ic50 = i;
}

Inhibiteur Inhibiteur::lireLigne(const vector<string>& champs)
{
    if (champs.size() != 5)
        throw ErreurLecture("expected 5 tab-separated fields, found " + std::to_string(champs.size()));
    return Inhibiteur(champs);
}

