#include "records/Reaction.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"

#include <algorithm>

using std::string;
using std::vector;

namespace {

float lireValeur(const string& piece, const char* quoi)
{
    float valeur;
    if (!convertirFloat(piece, valeur))
        throw ErreurLecture(string("invalid ") + quoi + " value '" + piece + "'");
    return valeur;
}

void ajoutSiNouveau(ListeInhibiteurs& liste, Inhibiteur&& i)
{
    for (const Inhibiteur& present : liste)
        if (present.nom == i.nom)
            return;
    liste.push_back(std::move(i));
}

} // namespace

void Reaction::verifierChamps(const vector<string>& champs)
{
    if (champs.size() < 9)
        throw ErreurLecture("expected 9 tab-separated fields, found " + std::to_string(champs.size()));
}

Reaction::Reaction(const vector<string>& c)
{
    verifierChamps(c);
    numeroEC = Nom(c[0]);
    nomEnzyme = Nom(c[1]);
    contexte = Nom(c[2]);
    reversible = c[5] == "r";
    StockageMetabolite(split(c[3], string("-+-")), "substrats");
    StockageMetabolite(split(c[4], string("-+-")), "produits");
    remplissageConstante(km, c[6], ';', "Km");
    remplissageConstante(kcat, c[7], ';', "kcat");
    remplissage_pH(c[8], '-');
}

Reaction::Reaction(const vector<string>& champs, const vector<Inhibiteur>& inhibiteursNS_,
                   const vector<Inhibiteur>& inhibiteursS_)
    : Reaction(champs)
{
    inhibiteursNS = inhibiteursNS_;
    inhibiteursS = inhibiteursS_;
}

void Reaction::StockageMetabolite(const vector<string>& termes, const string& type)
{
    const bool substrat = type == "substrats";
    vector<Nom>& noms = substrat ? substrats : produits;
    vector<int>& coefs = substrat ? coefSubstrats : coefProduits;
    for (const string& terme : termes) {
        const string::size_type barre = terme.find('|');
        if (barre == string::npos) {
            noms.emplace_back(terme);
            coefs.push_back(1);
            continue;
        }
        const string texteCoef = terme.substr(0, barre);
        int coef;
        if (!convertirEntier(texteCoef, coef))
            throw ErreurLecture("invalid stoichiometric coefficient '" + texteCoef + "'");
        const std::string_view nom = std::string_view(terme).substr(barre + 1);
        if (nom == "H2O")
            continue;
        noms.emplace_back(nom);
        coefs.push_back(coef);
    }
}

void Reaction::remplissageConstante(vector<float>& valeurs, string texte, char separateur, const char* quoi)
{
    for (const string& piece : split(texte, separateur))
        valeurs.push_back(piece == "?" ? VALEUR_MANQUANTE : lireValeur(piece, quoi));
}

void Reaction::remplissage_pH(string texte, char separateur)
{
    const vector<string> pieces = split(texte, separateur);
    if (pieces.size() == 1) {
        ph.push_back(pieces[0] == "?" ? VALEUR_MANQUANTE : lireValeur(pieces[0], "pH"));
    } else if (pieces.size() == 2) {
        const float bas = lireValeur(pieces[0], "pH");
        const float haut = lireValeur(pieces[1], "pH");
        // The sum is taken in double precision: two large bounds do not
        // overflow, and any other mean is the same as in single precision.
        ph.push_back(static_cast<float>((static_cast<double>(bas) + haut) * 0.5));
    } else {
        throw ErreurLecture("Problem with one of the pH values in the file containing enzymatic reactions", true);
    }
}

void Reaction::ajoutInhibitions_S(Inhibiteur i)
{
    ajoutSiNouveau(inhibiteursS, std::move(i));
}

void Reaction::ajoutInhibitions_NS(Inhibiteur i)
{
    ajoutSiNouveau(inhibiteursNS, std::move(i));
}

bool Reaction::memeReaction(const Reaction* o)
{
    return memeReaction(*o);
}

bool Reaction::memeReaction(const Reaction& o)
{
    return memeContenu(substrats, o.substrats) && memeContenu(produits, o.produits);
}

bool Reaction::operator!=(const Reaction& o)
{
    return !(numeroEC == o.numeroEC && contexte == o.contexte && memeReaction(o));
}

bool Reaction::operator<(const Reaction& o)
{
    if (const int c = numeroEC.compare(o.numeroEC); c != 0)
        return c < 0;
    if (const int c = contexte.compare(o.contexte); c != 0)
        return c < 0;
    if (substrats.size() != o.substrats.size())
        return substrats.size() < o.substrats.size();
    if (produits.size() != o.produits.size())
        return produits.size() < o.produits.size();
    return memeReaction(o);
}

bool Reaction::memeInhibiteurs(Reaction* o)
{
    if (inhibiteursNS.size() != o->inhibiteursNS.size() || inhibiteursS.size() != o->inhibiteursS.size())
        return false;
    for (ListeInhibiteurs* liste : {&inhibiteursNS, &inhibiteursS, &o->inhibiteursNS, &o->inhibiteursS})
        std::sort(liste->modifiable().begin(), liste->modifiable().end());
    auto memesNoms = [](const ListeInhibiteurs& a, const ListeInhibiteurs& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].nom != b[i].nom)
                return false;
        return true;
    };
    return memesNoms(inhibiteursNS, o->inhibiteursNS) && memesNoms(inhibiteursS, o->inhibiteursS);
}

std::string nomReplie(const string& nom)
{
    string replie(nom.c_str());
    for (char& c : replie)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return replie;
}

namespace {

string formeCanonique(vector<Nom> noms)
{
    std::sort(noms.begin(), noms.end());
    string forme;
    for (const Nom& n : noms) {
        forme += nomReplie(n);
        forme += '\t';
    }
    return forme;
}

} // namespace

void Reaction::calculerCles() const
{
    cleSubstrats_ = formeCanonique(substrats);
    cleProduits_ = formeCanonique(produits);
    clesCalculees_ = true;
}

const string& Reaction::cleSubstrats() const
{
    if (!clesCalculees_)
        calculerCles();
    return cleSubstrats_;
}

const string& Reaction::cleProduits() const
{
    if (!clesCalculees_)
        calculerCles();
    return cleProduits_;
}

std::vector<Reaction*> Reaction::liens() const
{
    return recetteLiens ? recetteLiens->materialiser() : reactionsLiees;
}

std::vector<Reaction*> RecetteLiens::materialiser() const
{
    vector<std::uint32_t> positions;
    for (std::uint32_t l : listes)
        positions.insert(positions.end(), source->listes[l].begin(), source->listes[l].end());
    if (!sequence) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    vector<Reaction*> adresses;
    adresses.reserve(positions.size());
    for (std::uint32_t p : positions)
        adresses.push_back(source->base + p);
    return adresses;
}
