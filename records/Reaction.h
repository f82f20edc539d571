// One enzymatic reaction, read from a nine-column reactions line.
#pragma once

#include "records/Inhibiteur.h"
#include "records/ListeInhibiteurs.h"
#include "records/Liens.h"
#include "records/Nom.h"
#include "records/PetitVecteur.h"
#include "records/fonctions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The name of water: a term that gives it a coefficient is dropped when a
// reaction is read, the joins skip it wherever they read a name, and the
// statistics do not count it. Compared exactly, so "h2o" is another name.
inline const std::string EAU = "H2O";

// The lists of a reaction, held within it while they are short.
using ListeNoms = PetitVecteur<Nom, 4>;
using ListeValeurs = PetitVecteur<float, 4>;

class Reaction {
public:
    Nom numeroEC;
    Nom nomEnzyme;
    Nom contexte;
    ListeNoms substrats;
    ListeNoms produits;
    PetitVecteur<int, 4> coefSubstrats;
    PetitVecteur<int, 4> coefProduits;
    bool reversible = false;
    ListeValeurs km;
    ListeValeurs kcat;
    ListeValeurs ph;
    ListeInhibiteurs inhibiteursNS; // records whose qualifier differs from the reaction's
    ListeInhibiteurs inhibiteursS;  // records with the reaction's qualifier
    // Reactions of the previous level of the same side, not owned: given as
    // a list, or by the search as a recipe (which then takes precedence).
    std::vector<Reaction*> reactionsLiees;
    std::shared_ptr<const RecetteLiens> recetteLiens;

    static constexpr float VALEUR_MANQUANTE = 100000.0f;

    // From the tab-split fields of one reactions line. A line that cannot be
    // read throws ErreurLecture.
    explicit Reaction(const std::vector<std::string>& champs);
    // From the fields of a line that decouperLigne split: the same reading,
    // without a copy of each field.
    explicit Reaction(const ChampsLigne& champs);
    Reaction() = default;
    // Reads the line into this reaction, as the constructor does; every
    // field is replaced (a reaction read again keeps its allocations).
    void lire(const ChampsLigne& champs);
    // The same, each name made by nommer(text) (a Nom of that text), in the
    // order pourChaqueNom gives the texts.
    template <typename Nommer>
    void lireAvec(const ChampsLigne& champs, Nommer&& nommer);
    // The texts that lire makes names of, in the order it makes them: EC
    // number, enzyme, qualifier, then the names of the kept substrate and
    // product terms. A term that cannot be read throws as lire does.
    template <typename F>
    static void pourChaqueNom(const ChampsLigne& c, F&& f)
    {
        f(c.champs[0]);
        f(c.champs[1]);
        f(c.champs[2]);
        std::string_view nom;
        int coef;
        for (const std::string_view colonne : {c.champs[3], c.champs[4]})
            pourChaquePiece(colonne, "-+-", [&](std::string_view t) {
                if (lireTerme(t, nom, coef))
                    f(nom);
            });
    }
    // The same, then copies of the two inhibitor lists.
    Reaction(const std::vector<std::string>& champs, const std::vector<Inhibiteur>& inhibiteursNS_,
             const std::vector<Inhibiteur>& inhibiteursS_);
    // From the columns given one by one, and the inhibition records of its
    // EC number (StockageInhibiteur). No stage of a run calls it (uncalled/operations.cpp).
    Reaction(const std::string& numeroEC_, const std::string& nomEnzyme_, const std::string& contexte_,
             const std::vector<std::string>& termesSubstrats, const std::vector<std::string>& termesProduits,
             const std::vector<float>& km_, const std::vector<float>& kcat_, const std::string& sens,
             const std::vector<Inhibiteur>& inhibiteurs);

    // Stores substrate terms (type "substrats") or product terms (any other
    // type): "n|name" gives coefficient n; a coefficient term named exactly
    // "H2O" is dropped.
    void StockageMetabolite(const std::vector<std::string>& termes, const std::string& type);
    // Appends one value per piece of texte ("?" gives 100000); quoi names the
    // column in a read failure ("Km", "kcat").
    void remplissageConstante(std::vector<float>& valeurs, std::string texte, char separateur,
                              const char* quoi);
    // Appends the pH: one value, or the midpoint of a range of two.
    void remplissage_pH(std::string texte, char separateur);
    // The same three without a copy of the text.
    void ajouterTerme(std::string_view terme, bool substrat);
    template <typename Valeurs>
    static void lireConstantes(Valeurs& valeurs, std::string_view texte, char separateur, const char* quoi);
    static void lirePH(ListeValeurs& ph, std::string_view texte, char separateur);
    // The name and coefficient of a term; false for a term that is left out
    // (a coefficient and the name "H2O").
    static bool lireTerme(std::string_view terme, std::string_view& nom, int& coef);
    static void verifierNombre(const ChampsLigne& champs);

    // Reads a line as lire does, with the same checks in the same order,
    // but keeps nothing: each name kept is given to nommer(name, substrat),
    // then the Km, kcat and pH values to valeurs(km, kcat, ph).
    template <typename Nommer>
    static void parcourir(const ChampsLigne& c, Nommer&& nommer)
    {
        parcourir(c, nommer, [](const ListeValeurs&, const ListeValeurs&, const ListeValeurs&) {});
    }
    template <typename Nommer, typename Valeurs>
    static void parcourir(const ChampsLigne& c, Nommer&& nommer, Valeurs&& valeurs)
    {
        verifierNombre(c);
        std::string_view nom;
        int coef;
        pourChaquePiece(c.champs[3], "-+-", [&](std::string_view t) {
            if (lireTerme(t, nom, coef))
                nommer(nom, true);
        });
        pourChaquePiece(c.champs[4], "-+-", [&](std::string_view t) {
            if (lireTerme(t, nom, coef))
                nommer(nom, false);
        });
        ListeValeurs km;
        ListeValeurs kcat;
        ListeValeurs ph;
        lireConstantes(km, c.champs[6], ';', "Km");
        lireConstantes(kcat, c.champs[7], ';', "kcat");
        lirePH(ph, c.champs[8], '-');
        valeurs(km, kcat, ph);
    }

    void ajoutInhibitions_S(Inhibiteur i);
    void ajoutInhibitions_NS(Inhibiteur i);
    // Attaches the records of the reaction's EC number, each name once per
    // list; only the constructor above calls it.
    void StockageInhibiteur(const std::vector<Inhibiteur>& inhibiteurs);

    // Throws ErreurLecture when a split line has fewer than nine fields.
    static void verifierChamps(const std::vector<std::string>& champs);

    // Comparisons. They are not read-only: each sorts name lists of this
    // reaction in place (memeInhibiteurs those of both), and the writers show
    // names in the order that results. Callers call them on the stored or
    // earlier reaction, with the new or later one as the argument.

    // Same substrates, then same products (memeContenu).
    bool memeReaction(const Reaction* o);
    bool memeReaction(const Reaction& o);
    // False exactly when EC number and qualifier are equal and the substrate
    // and product lists are equal by memeContenu.
    bool operator!=(const Reaction& o);
    // By EC number, qualifier, substrate count, product count; on equal keys,
    // true when the lists are equal (so two equal reactions are each "less"
    // than the other, and the ordered insertion relies on it).
    bool operator<(const Reaction& o);
    // Same inhibitor names in each of the two lists; sorts the four lists.
    bool memeInhibiteurs(Reaction* o);

    // Fingerprints of the substrate and product lists: lists equal by
    // memeContenu have equal fingerprints (memesNoms tells whether two with
    // equal fingerprints are). They do not depend on the current order of
    // the lists, so sorting them in place keeps them valid; computed at
    // first use.
    std::uint64_t empreinteSubstrats() const;
    std::uint64_t empreinteProduits() const;
    // Whether two name lists are equal by memeContenu, sorting neither.
    static bool memesNoms(const ListeNoms& a, const ListeNoms& b);

    // The linked reactions, in their order.
    std::vector<Reaction*> liens() const;

private:
    template <typename Nommer>
    void ajouterTermeNomme(std::string_view terme, bool substrat, Nommer& nommer)
    {
        std::string_view nom;
        int coef;
        if (!lireTerme(terme, nom, coef))
            return;
        (substrat ? substrats : produits).push_back(nommer(nom));
        (substrat ? coefSubstrats : coefProduits).push_back(coef);
    }

    mutable std::uint64_t empreinteSubstrats_ = 0;
    mutable std::uint64_t empreinteProduits_ = 0;
    mutable bool empreintesCalculees_ = false;
    void calculerEmpreintes() const;
};

template <typename Nommer>
void Reaction::lireAvec(const ChampsLigne& c, Nommer&& nommer)
{
    verifierNombre(c);
    numeroEC = nommer(c.champs[0]);
    nomEnzyme = nommer(c.champs[1]);
    contexte = nommer(c.champs[2]);
    reversible = c.champs[5] == "r";
    substrats.clear();
    produits.clear();
    coefSubstrats.clear();
    coefProduits.clear();
    km.clear();
    kcat.clear();
    ph.clear();
    inhibiteursNS.clear();
    inhibiteursS.clear();
    reactionsLiees.clear();
    recetteLiens.reset();
    empreintesCalculees_ = false;
    pourChaquePiece(c.champs[3], "-+-", [&](std::string_view terme) { ajouterTermeNomme(terme, true, nommer); });
    pourChaquePiece(c.champs[4], "-+-", [&](std::string_view terme) { ajouterTermeNomme(terme, false, nommer); });
    lireConstantes(km, c.champs[6], ';', "Km");
    lireConstantes(kcat, c.champs[7], ';', "kcat");
    lirePH(ph, c.champs[8], '-');
}

// Whether the two name lists hold the same names: a is sorted in place and
// b, a copy, too (byte order), then compared ignoring letter case.
// The lists hold texts, or names (Nom) as in a reaction.
template <typename Liste>
bool memeContenu(Liste& a, Liste b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (size_t i = 0; i < a.size(); ++i)
        if (ci_string_compare(a[i], b[i]) != 0)
            return false;
    return true;
}
