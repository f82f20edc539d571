// One enzymatic reaction, read from a nine-column reactions line.
#pragma once

#include "records/Inhibiteur.h"

#include <string>
#include <vector>

class Reaction {
public:
    std::string numeroEC;
    std::string nomEnzyme;
    std::string contexte;
    std::vector<std::string> substrats;
    std::vector<std::string> produits;
    std::vector<int> coefSubstrats;
    std::vector<int> coefProduits;
    bool reversible = false;
    std::vector<float> km;
    std::vector<float> kcat;
    std::vector<float> ph;
    std::vector<Inhibiteur> inhibiteursNS; // records whose qualifier differs from the reaction's
    std::vector<Inhibiteur> inhibiteursS;  // records with the reaction's qualifier
    std::vector<Reaction*> reactionsLiees; // reactions of the previous level of the same side; not owned

    static constexpr float VALEUR_MANQUANTE = 100000.0f;

    // From the tab-split fields of one reactions line. A line that cannot be
    // read throws ErreurLecture.
    explicit Reaction(const std::vector<std::string>& champs);
    // The same, then copies of the two inhibitor lists.
    Reaction(const std::vector<std::string>& champs, const std::vector<Inhibiteur>& inhibiteursNS_,
             const std::vector<Inhibiteur>& inhibiteursS_);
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

    void ajoutInhibitions_S(Inhibiteur i);
    void ajoutInhibitions_NS(Inhibiteur i);
    void StockageInhibiteur(const std::vector<Inhibiteur>& inhibiteurs);
};
