/*
 * Builds inhibitor records from the five tab-separated fields of an inhibitions line: fields 0 to
 * 2 go to numeroEC, contexte and nom, and fields 3 and 4 are the Ki and IC50 values. The
 * constructors leave a record at its defaults when the field count is not 5, whereas lireLigne
 * throws ErreurLecture for that case. estInhibee splits the inhibitors of one EC number by whether
 * their context matches.
 */
#include "records/Inhibiteur.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"

using std::string;
using std::vector;

namespace {

double lireConstante(std::string_view champ, const char* quoi)
{
    // "?" gives VALEUR_MANQUANTE without parsing. Any other text goes to lireValeur, with quoi
    // naming the column.
    if (champ == "?")
        return Inhibiteur::VALEUR_MANQUANTE;
    return lireValeur(champ, quoi);
}

} // namespace

Inhibiteur::Inhibiteur(const vector<string>& champs) : Inhibiteur(champsDe(champs)) {}

Inhibiteur::Inhibiteur(const ChampsLigne& champs)
{
    // With a wrong count, the record keeps the default values of its members.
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
    // The count is checked here, so a caller gets an error rather than a default record. With 4
    // fields the message reads "expected 5 tab-separated fields, found 4".
    if (champs.nombre != 5)
        throw ErreurLecture("expected 5 tab-separated fields, found " + std::to_string(champs.nombre));
    return Inhibiteur(champs);
}

void estInhibee(const string& numeroEC, const string& contexte, const vector<Inhibiteur>& inhibiteurs,
                vector<Inhibiteur>& inhibiteursMemeContexte, vector<Inhibiteur>& inhibiteursAutreContexte)
{
    // Copies are appended in the order of inhibiteurs. The two output vectors are not cleared
    // first, and inhibitors with another EC number are skipped.
    for (const Inhibiteur& i : inhibiteurs) {
        if (i.numeroEC != numeroEC)
            continue;
        if (i.contexte == contexte)
            inhibiteursMemeContexte.push_back(i);
        else
            inhibiteursAutreContexte.push_back(i);
    }
}
