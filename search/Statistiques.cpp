/*
 * Prints the -stat report on standard error from the levels of a finished Recherche. Each block
 * walks the reactions of one level, feeds every name it reads into a Comptage, and prints the
 * distinct count and the total. The query's depth decides which levels are reported.
 */
#include "search/Statistiques.h"

#include "search/Recherche.h"
#include "query/Requete.h"

#include <iostream>
#include <set>
#include <string>
#include <vector>

using std::set;
using std::string;
using std::vector;

namespace {

// Different names and total occurrences of one group of names.
struct Comptage {
    // An ordered set of distinct names, so a name met in three reactions adds one here and three
    // to total.
    set<string> noms;
    long total = 0;

    void compter(const string& nom)
    {
        // The EAU name is left out of both counts, so a level whose only product is EAU reports 0
        // and 0.
        if (nom == EAU)
            return;
        noms.insert(nom);
        ++total;
    }
};

void ligne(const char* texte, size_t valeur)
{
    // std::endl flushes, so a failed write has set the stream's error state before the report's
    // result is taken.
    std::cerr << texte << valeur << std::endl;
}

void blocProduits(const vector<Reaction>& niveau, const char* differents, const char* total)
{
    Comptage produits;
    for (const Reaction& r : niveau)
        for (const string& p : r.produits)
            produits.compter(p);
    ligne(differents, produits.noms.size());
    ligne(total, static_cast<size_t>(produits.total));
    std::cerr << std::endl;
}

void blocSubstratsInhibiteurs(const vector<Reaction>& niveau, const char* const textes[4])
{
    Comptage substrats;
    Comptage inhibiteurs;
    for (const Reaction& r : niveau) {
        for (const string& s : r.substrats)
            substrats.compter(s);
        // Both inhibitor lists feed one Comptage, so a name in inhibiteursNS and inhibiteursS of
        // the same reaction counts once among different names and twice in the total.
        for (const Inhibiteur& i : r.inhibiteursNS)
            inhibiteurs.compter(i.nom);
        for (const Inhibiteur& i : r.inhibiteursS)
            inhibiteurs.compter(i.nom);
    }
    ligne(textes[0], substrats.noms.size());
    ligne(textes[1], static_cast<size_t>(substrats.total));
    ligne(textes[2], inhibiteurs.noms.size());
    ligne(textes[3], static_cast<size_t>(inhibiteurs.total));
    std::cerr << std::endl;
}

} // namespace

bool comptage_metabolites_intermediaires(Recherche& recherche)
{
    const int P = recherche.requete.profondeur;
    const auto& entrees = recherche.niveauxEntrees;
    const auto& sorties = recherche.niveauxSorties;

    blocProduits(entrees[0], "Number of different products of level 1 input reactions = ",
                 "Total number of products of the level 1 input reactions = ");
    // Forward level 2 is reported only at depth 4, backward level 1 from depth 2 on, and backward
    // level 2 from depth 3 on.
    if (P == 4)
        blocProduits(entrees[1], "Number of different products of the level 2 input reactions = ",
                     "Total number of products of the level 2 input reactions = ");
    if (P >= 2) {
        static const char* const textes[4] = {
            "Number of different substrates of level 1 output reactions = ",
            "Total number of substrates of level 1 output reactions = ",
            "Number of different inhibitors of level 1 output reactions = ",
            "Total number of inhibitors of level 1 output reactions = ",
        };
        blocSubstratsInhibiteurs(sorties[0], textes);
    }
    if (P >= 3) {
        static const char* const textes[4] = {
            "Number of different substrates of level 2 output reactions = ",
            "Total number of substrates of level 2 output reactions = ",
            "Number of different inhibitors of level 2 output reactions = ",
            "Total number of inhibitors of level 2 output reactions = ",
        };
        blocSubstratsInhibiteurs(sorties[1], textes);
    }
    ligne("Number of level 1 input reactions =", entrees[0].size());
    // A level that the depth leaves unreported prints 0, and its vector is never read.
    ligne("Number of level 2 input reactions =", P == 4 ? entrees[1].size() : 0);
    ligne("Number of level 1 output reactions =", P >= 2 ? sorties[0].size() : 0);
    ligne("Number of level 2 output reactions =", P >= 3 ? sorties[1].size() : 0);
    // False when any write of the report left std::cerr in a failed state.
    return static_cast<bool>(std::cerr);
}
