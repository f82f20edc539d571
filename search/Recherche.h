// The level search: forward levels grow from the input metabolites, backward
// levels towards the output metabolites. The whole search runs in the
// constructor; the object then owns every Reaction of the run.
#pragma once

#include "records/Inhibiteur.h"
#include "records/Metabolite.h"
#include "records/Reaction.h"

#include <set>
#include <string>
#include <vector>

class Requete;

class Recherche {
public:
    Requete& requete;
    // A stored level never gains or loses a reaction, and growing the outer
    // vector moves the per-level vectors without moving their reactions, so
    // pointers into the levels stay valid while the Recherche lives.
    std::vector<std::vector<Reaction>> niveauxEntrees;
    std::vector<std::vector<Reaction>> niveauxSorties;
    std::vector<std::vector<Inhibiteur>> inhibitionsEntrees;
    std::vector<std::vector<Inhibiteur>> inhibitionsSorties;
    std::vector<Metabolite> metabolitesEntrees;
    std::vector<Metabolite> metabolitesSorties;

    explicit Recherche(Requete& requete_);
    Recherche(const Recherche&) = delete;
    Recherche& operator=(const Recherche&) = delete;

    // The level loop.
    void recherche();
    // One pass over the reactions text for level L.
    void rechercheReactions(int L);
    // Names of level L (inputs/outputs at level 0, else the names reached at
    // level L-1, which are also recorded as Metabolite records).
    void rechercheSubstratsProduits(int L, std::set<std::string>& nomsEntrees, std::set<std::string>& nomsSorties);
    void rechercheReactionEntrees(const std::vector<std::string>& champs, const std::set<std::string>& noms,
                                  std::vector<Reaction>& niveau);
    void rechercheReactionSorties(const std::vector<std::string>& champs, const std::set<std::string>& noms,
                                  std::vector<Reaction>& niveau);
    // Addresses of the reactions recorded under any of the names (ignoring
    // letter case), in address order.
    std::set<Reaction*> rechercheAmont(const std::vector<std::string>& noms, const std::vector<Metabolite>& metabolites);
    // No output metabolite among the substrates, no input among the
    // products, no "?" name, Km, kcat and pH inside the active intervals.
    bool reactionValide(const Reaction& r);

    // Inhibition steps (only with an inhibitions file).
    void rechercheInhibitions(int L);
    void rechercheInhibitions_2(int L, const std::set<std::string>& noms);
    void rechercheInhibiteursSorties_2(int L, const std::set<std::string>& numerosEC);
    void rechercheReactionsInhibees(int L, const std::vector<std::string>& champs, std::vector<Reaction>& niveau);
    void rechercheReactionsProduisantInhibiteur(int L, const std::vector<std::string>& champs,
                                                std::vector<Reaction>& niveau);
    // Ki and IC50 inside the active intervals.
    bool inhibiteurValide(const Inhibiteur& i) const;

    // Operations the run itself does not need.
    void affichage();
    void rechercheEnzymesSortieAInhiber(int L, std::set<std::string>& numerosEC);
    void recherchePotentielsInhibiteurs(int L, std::set<std::string>& noms);
    void rechercheInhibiteursSorties(int L);

private:
    // Reads every line of the inhibitions text, from its start, through
    // traiter (given the split fields), then rewinds the text.
    template <typename Traiter>
    void parcoursInhibitions(Traiter traiter);
};
