/*
 * Turns reaction lines into Reaction records and compares them. Both vector constructors check the
 * field count, then go through lire and the header's lireAvec, which splits terms with lireTerme
 * and values with lireConstantes and lirePH. Inhibitor records are appended only when their name
 * is new to the list. The comparisons sort this reaction's name lists in place. Fingerprints are
 * cached in mutable fields until lireAvec clears the flag, and liens builds the linked reactions
 * from a recipe or from the stored list.
 */
#include "records/Reaction.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"

#include <algorithm>

using std::string;
using std::vector;

namespace {

void neufChamps(size_t nombre)
{
    // More than nine fields pass; only fewer throw.
    if (nombre < 9)
        throw ErreurLecture("expected 9 tab-separated fields, found " + std::to_string(nombre));
}

void ajoutSiNouveau(ListeInhibiteurs& liste, Inhibiteur&& i)
{
    // A linear scan by name: the first record of a name stays, and a later record with the same
    // name is dropped, whatever its other fields.
    for (const Inhibiteur& present : liste)
        if (present.nom == i.nom)
            return;
    liste.push_back(std::move(i));
}

} // namespace

void Reaction::verifierChamps(const vector<string>& champs)
{
    neufChamps(champs.size());
}

Reaction::Reaction(const vector<string>& c)
{
    // The vector is checked before champsDe converts it, so a short line throws here and never
    // reaches lire.
    verifierChamps(c);
    lire(champsDe(c));
}

Reaction::Reaction(const vector<string>& champs, const vector<Inhibiteur>& inhibiteursNS_,
                   const vector<Inhibiteur>& inhibiteursS_)
    : Reaction(champs)
{
    // These copies must come after reading, because lireAvec clears both inhibitor lists.
    inhibiteursNS = inhibiteursNS_;
    inhibiteursS = inhibiteursS_;
}

Reaction::Reaction(const ChampsLigne& champs)
{
    lire(champs);
}

void Reaction::verifierNombre(const ChampsLigne& c)
{
    neufChamps(c.nombre);
}

void Reaction::lire(const ChampsLigne& c)
{
    // Each name goes into the process-wide table, so this must run on the thread that holds it.
    lireAvec(c, [](std::string_view texte) { return Nom(texte); });
}

void Reaction::StockageMetabolite(const vector<string>& termes, const string& type)
{
    // Only the exact type "substrats" gives substrates; any other string, misspellings included,
    // stores products.
    const bool substrat = type == "substrats";
    for (const string& terme : termes)
        ajouterTerme(terme, substrat);
}

bool Reaction::lireTerme(std::string_view terme, std::string_view& nom, int& coef)
{
    // With no bar the whole term is the name, with coefficient 1, and it is kept even when it is
    // "H2O". Only "n|H2O" is dropped.
    const size_t barre = terme.find('|');
    if (barre == std::string_view::npos) {
        nom = terme;
        coef = 1;
        return true;
    }
    const string texteCoef(terme.substr(0, barre));
    // For example "2|ATP" gives coef 2 and name "ATP", while "x|ATP" throws with "x" in the
    // message.
    if (!convertirEntier(texteCoef, coef))
        throw ErreurLecture("invalid stoichiometric coefficient '" + texteCoef + "'");
    nom = terme.substr(barre + 1);
    return nom != EAU;
}

void Reaction::ajouterTerme(std::string_view terme, bool substrat)
{
    std::string_view nom;
    int coef;
    if (!lireTerme(terme, nom, coef))
        return;
    (substrat ? substrats : produits).emplace_back(nom);
    (substrat ? coefSubstrats : coefProduits).push_back(coef);
}

void Reaction::remplissageConstante(vector<float>& valeurs, string texte, char separateur, const char* quoi)
{
    lireConstantes(valeurs, texte, separateur, quoi);
}

// The template is defined in this file, so these two instantiations are what other files link to:
// plain vectors, and the inline lists that lireAvec and parcourir fill.
template void Reaction::lireConstantes(vector<float>&, std::string_view, char, const char*);
template void Reaction::lireConstantes(ListeValeurs&, std::string_view, char, const char*);

template <typename Valeurs>
void Reaction::lireConstantes(Valeurs& valeurs, std::string_view texte, char separateur, const char* quoi)
{
    // For example "0.5;?" with ';' gives 0.5 then 100000.
    pourChaquePiece(texte, std::string_view(&separateur, 1), [&](std::string_view piece) {
        valeurs.push_back(piece == "?" ? VALEUR_MANQUANTE : lireValeur(piece, quoi));
    });
}

void Reaction::remplissage_pH(string texte, char separateur)
{
    lirePH(ph, texte, separateur);
}

void Reaction::lirePH(ListeValeurs& ph, std::string_view texte, char separateur)
{
    std::string_view pieces[2];
    size_t nombre = 0;
    pourChaquePiece(texte, std::string_view(&separateur, 1), [&](std::string_view piece) {
        // Only the first two pieces are kept, but all are counted, so a third piece sends the call
        // to the throw below.
        if (nombre < 2)
            pieces[nombre] = piece;
        ++nombre;
    });
    // A single "?" is missing. In a range each bound goes through lireValeur, so "7-8" gives 7.5.
    if (nombre == 1) {
        ph.push_back(pieces[0] == "?" ? VALEUR_MANQUANTE : lireValeur(pieces[0], "pH"));
    } else if (nombre == 2) {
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
    // memeContenu sorts this reaction's substrates in place. Products are sorted only when the
    // substrates already match, since && stops at the first false.
    return memeContenu(substrats, o.substrats) && memeContenu(produits, o.produits);
}

bool Reaction::operator!=(const Reaction& o)
{
    // Through memeReaction, this also sorts this reaction's lists whenever EC number and qualifier
    // match.
    return !(numeroEC == o.numeroEC && contexte == o.contexte && memeReaction(o));
}

bool Reaction::operator<(const Reaction& o)
{
    // Nom::compare orders by the eight-byte prefix and then by bytes, so this is byte order of the
    // texts, case included.
    if (const int c = numeroEC.compare(o.numeroEC); c != 0)
        return c < 0;
    if (const int c = contexte.compare(o.contexte); c != 0)
        return c < 0;
    if (substrats.size() != o.substrats.size())
        return substrats.size() < o.substrats.size();
    if (produits.size() != o.produits.size())
        return produits.size() < o.produits.size();
    // When the keys tie but the lists differ, this returns false in both directions.
    return memeReaction(o);
}

bool Reaction::memeInhibiteurs(Reaction* o)
{
    // Equal sizes are checked first, so the index loop below stays within both lists.
    if (inhibiteursNS.size() != o->inhibiteursNS.size() || inhibiteursS.size() != o->inhibiteursS.size())
        return false;
    // The four lists are sorted by Inhibiteur's own ordering before names are compared position by
    // position.
    for (ListeInhibiteurs* liste : {&inhibiteursNS, &inhibiteursS, &o->inhibiteursNS, &o->inhibiteursS}) {
        vector<Inhibiteur>& v = liste->modifiable();
        std::sort(v.begin(), v.end());
    }
    auto memesNoms = [](const ListeInhibiteurs& a, const ListeInhibiteurs& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].nom != b[i].nom)
                return false;
        return true;
    };
    return memesNoms(inhibiteursNS, o->inhibiteursNS) && memesNoms(inhibiteursS, o->inhibiteursS);
}

namespace {

// The names in byte order of their texts, as memeContenu sorts them.
void trierParTexte(ListeNoms& noms)
{
    // Uses Nom's ordering: prefix first, then the full bytes.
    std::sort(noms.begin(), noms.end());
}

} // namespace

void Reaction::calculerEmpreintes() const
{
    // The list is taken by copy, so sorting it leaves the reaction's order untouched. The seed
    // mixes in the count and the loop mixes in folded numbers.
    auto empreinte = [](ListeNoms noms) {
        trierParTexte(noms);
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ noms.size();
        for (const Nom& n : noms)
            h = (h ^ n.replie()) * 0x100000001b3ULL + (h >> 29);
        return h;
    };
    empreinteSubstrats_ = empreinte(substrats);
    empreinteProduits_ = empreinte(produits);
    empreintesCalculees_ = true;
}

std::uint64_t Reaction::empreinteSubstrats() const
{
    // Computed on first call. lireAvec clears the flag, so a reaction that is read again
    // recomputes.
    if (!empreintesCalculees_)
        calculerEmpreintes();
    return empreinteSubstrats_;
}

std::uint64_t Reaction::empreinteProduits() const
{
    if (!empreintesCalculees_)
        calculerEmpreintes();
    return empreinteProduits_;
}

bool Reaction::memesNoms(const ListeNoms& a, const ListeNoms& b)
{
    if (a.size() != b.size())
        return false;
    // Both lists are copied so that neither argument is reordered.
    ListeNoms x = a;
    ListeNoms y = b;
    trierParTexte(x);
    trierParTexte(y);
    for (size_t k = 0; k < x.size(); ++k)
        if (x[k].replie() != y[k].replie())
            return false;
    return true;
}

std::vector<Reaction*> Reaction::liens() const
{
    // When a recipe is set it wins over reactionsLiees. Each call builds a fresh vector.
    return recetteLiens ? recetteLiens->materialiser() : reactionsLiees;
}

std::vector<Reaction*> RecetteLiens::materialiser() const
{
    vector<std::uint32_t> positions;
    // The positions of each listed list of the source are joined in the recipe's order.
    for (std::uint32_t l : listes)
        positions.insert(positions.end(), source->listes[l].begin(), source->listes[l].end());
    // Without sequence, repeats are merged in ascending order. For example, lists [3,1] and [1,5]
    // give 1,3,5, but with sequence they give 3,1,1,5.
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
