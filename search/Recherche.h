// The level search: forward levels grow from the input metabolites, backward
// levels towards the output metabolites. The whole search runs in the
// constructor; the object then owns every Reaction of the run.
#pragma once

#include "records/Inhibiteur.h"
#include "records/ListeOrdonnee.h"
#include "records/Liens.h"
#include "records/Metabolite.h"
#include "records/Reaction.h"
#include "search/IndexTexte.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Requete;

// Folded names (see nomReplie), for the case-insensitive candidate tests.
using NomsReplies = std::unordered_set<std::string>;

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
    // The line handlers, given the split line, the reaction read from it and
    // the level under construction. The forward one stores the reaction when
    // one of its substrates is a name of the level; the backward one when
    // one of its products is.
    void rechercheReactionEntrees(int L, const Reaction& r, const NomsReplies& noms, ListeOrdonnee<Reaction>& niveau);
    void rechercheReactionSorties(int L, const Reaction& r, const NomsReplies& noms, ListeOrdonnee<Reaction>& niveau);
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
    // Stores the line's reaction when its EC number carries records of the
    // forward inhibition list of level L, with those records as inhibitors.
    void rechercheReactionsInhibees(int L, const std::vector<std::string>& champs, const Reaction& r,
                                    ListeOrdonnee<Reaction>& niveau);
    // From level 1 on, stores the line's reaction when a raw product token
    // names an inhibitor of the backward inhibition list of level L-1.
    void rechercheReactionsProduisantInhibiteur(int L, const std::vector<std::string>& champs, const Reaction& r,
                                                ListeOrdonnee<Reaction>& niveau);
    // Ki and IC50 inside the active intervals.
    bool inhibiteurValide(const Inhibiteur& i) const;

    // Operations the run itself does not need.
    void affichage();
    void rechercheEnzymesSortieAInhiber(int L, std::set<std::string>& numerosEC);
    void recherchePotentielsInhibiteurs(int L, std::set<std::string>& noms);
    void rechercheInhibiteursSorties(int L);

    // The lines of the inhibitions text and their index, built at first use.
    const LignesTexte& lignesInhibitions();
    const IndexInhibitions& indexInhibitions();

private:
    // Exact name -> position in metabolitesEntrees / metabolitesSorties.
    std::unordered_map<std::string, size_t> positionsEntrees_;
    std::unordered_map<std::string, size_t> positionsSorties_;
    std::unique_ptr<LignesTexte> lignesReactions_;
    std::unique_ptr<IndexReactions> indexReactions_;
    std::unique_ptr<LignesTexte> lignesInhibitions_;
    std::unique_ptr<IndexInhibitions> indexInhibitions_;

    // What the links of level-1 reactions are made of, for one side: lists
    // of level-0 positions by folded name (for the union of the tables'
    // records that a handler's names match) and by table record (for the
    // handlers that follow the table's order).
    struct SourceLiens {
        ListesNiveau0 listes;
        std::unordered_map<std::string, std::uint32_t> parNomReplie;
        std::unordered_map<std::string, std::vector<std::uint32_t>> enregistrementsParNomReplie;
        std::unordered_map<std::string, std::shared_ptr<const RecetteLiens>> unions; // key: the list ids' bytes
    };
    std::unique_ptr<SourceLiens> liensEntrees_;
    std::unique_ptr<SourceLiens> liensSorties_;

    // Per level: the forward inhibition list of the level by EC number, and
    // the first record of each folded name of the backward list of L-1.
    std::unordered_map<std::string, std::vector<Inhibiteur>> inhibitionsParEC_;
    // The inhibitor lists of the inhibited reactions of the level, built once
    // per EC number and qualifier and shared by all their reactions.
    struct InhibiteursDeLigne {
        ListeInhibiteurs memeContexte;
        ListeInhibiteurs autreContexte;
        std::shared_ptr<const RecetteLiens> liens;
    };
    std::unordered_map<std::string, InhibiteursDeLigne> inhibiteursParECContexte_; // key: EC "\t" qualifier
    std::unordered_map<std::string, size_t> inhibiteurSortieParNom_;

    // The two line handlers but for their side: nomsCote are the reaction's
    // substrates (forward) or products (backward).
    void rechercheReactionCote(int L, const Reaction& r, const std::vector<std::string>& nomsCote,
                               const NomsReplies& noms, SourceLiens* liens, ListeOrdonnee<Reaction>& niveau);
    void ajoutMetaboliteEntree(const std::string& nom, Reaction* r);
    void ajoutMetaboliteSortie(const std::string& nom, Reaction* r);
    void preparerLiens(int L);
    std::shared_ptr<const RecetteLiens> recetteUnion(SourceLiens& source, const std::vector<std::string>& noms);
    std::shared_ptr<const RecetteLiens> recetteSequence(const SourceLiens& source,
                                                        const std::vector<const Inhibiteur*>& inhibiteurs);
};
