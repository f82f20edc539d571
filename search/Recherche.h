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

    // Runs the whole search. It has two forms, chosen when the program is
    // built: the level loop below, which reads every line at every level
    // (the reference build), and the indexed search of RechercheIndexee.h,
    // which must leave every field above exactly as the level loop does.
    explicit Recherche(Requete& requete_);
    Recherche(const Recherche&) = delete;
    Recherche& operator=(const Recherche&) = delete;

    // The level loop: one level at distance 1 or 2, two at 3 or 4 (with
    // output metabolites; without them one per unit of distance).
    void recherche();
    // One pass over the reactions text for level L: appends forward level L
    // and backward level L.
    void rechercheReactions(int L);
    // Names of level L: the query's inputs and outputs at level 0, else the
    // names reached at level L-1, which are also recorded as Metabolite
    // records (products forward; substrates and inhibitor names backward).
    void rechercheSubstratsProduits(int L, std::set<std::string>& nomsEntrees, std::set<std::string>& nomsSorties);
    // The line handlers: the line's reaction enters the level when one of
    // its substrates (forward) or products (backward) is a name of the
    // level, ignoring letter case, and it passes reactionValide; it is then
    // linked to the reactions recorded under those names.
    void rechercheReactionEntrees(const std::vector<std::string>& champs, const std::set<std::string>& noms,
                                  std::vector<Reaction>& niveau);
    void rechercheReactionSorties(const std::vector<std::string>& champs, const std::set<std::string>& noms,
                                  std::vector<Reaction>& niveau);
    // The names by which a backward reaction is reached from the next level,
    // in the order they are recorded: its substrates, then the names of its
    // inhibitors with its qualifier, then of the others.
    template <typename F>
    static void pourChaqueNomSortie(const Reaction& r, F&& f)
    {
        for (const Nom& s : r.substrats)
            f(s);
        for (const Inhibiteur& i : r.inhibiteursS)
            f(i.nom);
        for (const Inhibiteur& i : r.inhibiteursNS)
            f(i.nom);
    }
    // Addresses of the reactions recorded under any of the names (ignoring
    // letter case), in address order.
    std::set<Reaction*> rechercheAmont(const ListeNoms& noms, const std::vector<Metabolite>& metabolites);
    // No output metabolite among the substrates, no input among the
    // products, no "?" name, Km, kcat and pH inside the active intervals.
    bool reactionValide(const Reaction& r);
    // The last three conditions of reactionValide: Km, kcat and pH.
    bool constantesValides(const Reaction& r) const;
    bool constantesValides(const ListeValeurs& km, const ListeValeurs& kcat, const ListeValeurs& ph) const;

    // Inhibition steps (only with an inhibitions file).
    // Forward scan of level L: the inhibitions whose inhibitor is an input
    // (level 0) or a product of forward level L-1.
    void rechercheInhibitions(int L);
    void rechercheInhibitions_2(int L, const std::set<std::string>& noms);
    // Backward scan of level L: the inhibitions on the EC numbers of
    // backward level L are attached to its reactions.
    void rechercheInhibiteursSorties_2(int L, const std::set<std::string>& numerosEC);
    // Stores the line's reaction when its EC number carries records of the
    // forward inhibition list of level L, with those records as inhibitors.
    void rechercheReactionsInhibees(int L, const std::vector<std::string>& champs, std::vector<Reaction>& niveau);
    // From level 1 on, stores the line's reaction when a raw product token
    // names an inhibitor of the backward inhibition list of level L-1.
    void rechercheReactionsProduisantInhibiteur(int L, const std::vector<std::string>& champs,
                                                std::vector<Reaction>& niveau);
    // Ki and IC50 inside the active intervals.
    bool inhibiteurValide(const Inhibiteur& i) const;

    // What the scans select lines by: the EC numbers of backward level L,
    // and the names of the forward scan (inputs at level 0, else the products
    // of forward level L-1).
    void rechercheEnzymesSortieAInhiber(int L, std::set<std::string>& numerosEC);
    void recherchePotentielsInhibiteurs(int L, std::set<std::string>& noms);
    // The backward scan as the level loop calls it: the EC numbers, then
    // rechercheInhibiteursSorties_2.
    void rechercheInhibiteursSorties(int L);
    // Prints the levels on standard error. No stage of a run calls it (uncalled/operations.cpp).
    void affichage();
};
