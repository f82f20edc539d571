#include "records/Inhibiteur.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"

using std::string;
using std::vector;

namespace {

double lireConstante(std::string_view champ, const char* quoi)
{
    if (champ == "?")
        return Inhibiteur::VALEUR_MANQUANTE;
    // A copy of its own, so that the conversion stops where the field does.
    const string texte(champ);
    float valeur;
    if (!convertirFloat(texte, valeur))
        throw ErreurLecture(string("invalid ") + quoi + " value '" + texte + "'");
    return valeur;
}

ChampsLigne champsDe(const vector<string>& champs)
{
    ChampsLigne c;
    for (size_t k = 0; k < champs.size() && k < ChampsLigne::LUS; ++k)
        c.champs[k] = champs[k];
    c.nombre = champs.size();
    return c;
}

} // namespace

Inhibiteur::Inhibiteur(const vector<string>& champs) : Inhibiteur(champsDe(champs)) {}

Inhibiteur::Inhibiteur(const ChampsLigne& champs)
{
    if (champs.nombre != 5)
        return;
    const double k = lireConstante(champs.champs[3], "Ki");
    const double i = lireConstante(champs.champs[4], "IC50");
    numeroEC = Nom(champs.champs[0]);
    contexte = Nom(champs.champs[1]);
    nom = Nom(champs.champs[2]);
    ki = k;
    ic50 = i;
}

Inhibiteur Inhibiteur::lireLigne(const vector<string>& champs)
{
    return lireLigne(champsDe(champs));
}

Inhibiteur Inhibiteur::lireLigne(const ChampsLigne& champs)
{
    if (champs.nombre != 5)
        throw ErreurLecture("expected 5 tab-separated fields, found " + std::to_string(champs.nombre));
    return Inhibiteur(champs);
}

