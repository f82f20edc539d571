// The processing: joins the forward and backward levels of the search into
// the result network and attaches the inhibitors of its reactions.
#pragma once

#include "records/Reaction.h"

#include <set>
#include <string>
#include <vector>

class Recherche;

class Traitement {
public:
    Recherche* rechercheTraitee = nullptr; // not owned
    // The result list that every writer receives: addresses of reactions
    // owned by the Recherche; it owns nothing.
    std::vector<Reaction*> reactionsReseau;
    std::vector<Reaction*> reactionsEntree;
    std::vector<Reaction*> reactionsSortie;
    std::set<std::string> metabolitesCommuns;

    Traitement() = default;
    // Runs the whole processing: connexion, then rechercheInhibition. It has
    // two forms, chosen when the program is built: the steps below, whose
    // insertions walk the lists from their start (the reference build), and
    // the fast processing of TraitementRapide.h, which must leave the four
    // containers and the reactions exactly as the steps below do.
    explicit Traitement(Recherche& recherche);

    // Joins the levels for the query's distance, and with -sd for every
    // smaller distance too.
    void connexion();
    // Joins forward level e and backward level s through names (a forward
    // product that is a backward substrate or inhibitor); returns the sum of
    // the insertions into the result list.
    int connexionEntreNiveau(int e, int s);
    // Attaches the inhibitions lines on the network's EC numbers whose
    // inhibitor is one of the network's metabolites.
    void rechercheInhibition();

    // The levels that the join of a distance of 2, 3 or 4 takes: forward
    // level e and backward level s.
    struct Niveaux {
        int e;
        int s;
    };
    static Niveaux niveauxDistance(int distance);
    // Under -v, the distance whose join starts, and the sizes of the three
    // name sets of a join.
    static void afficherDistance(int distance);
    static void afficherComptes(size_t produitsEntree, size_t substratsSortie, size_t inhibiteursSortie);

    // The rows of the distance switch.
    void prodondeur1();
    void prodondeur2();
    void prodondeur3();
    void prodondeur4();

private:
    // One row of the switch above distance 1.
    void joindreDistance(int distance);
};
