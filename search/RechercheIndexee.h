// The indexed level search: the fast form of the search of Recherche.h.
//
// It fills the fields of a Recherche exactly as the level loop does, byte
// for byte in everything that later reaches an output: the same levels in
// the same order, the same refusals of repeated reactions and the same
// in-place sorts of name lists (ListeOrdonnee.h), the same inhibition
// lists, Metabolite records and inhibitors attached, and links that list
// the same reactions in the same order (held as recipes, Liens.h). Instead
// of reading every line at every level, it parses every line once (on all
// cores, creating no name), leaves out the lines whose Km, kcat or pH fail
// the query's intervals (no handler can take them), indexes the others by
// the names and EC numbers that a later level looks up, and then visits
// only the lines that some handler can take, in text order, their names
// looked up on all cores and made on this one. What nothing reads it does
// not build: at distance 3 with outputs, the forward side of level 1 (see
// entrees1Lues_); after the last level, the Metabolite records of the
// backward scan's inhibitor names.
// Names are compared by their numbers (Nom.h): equal ignoring letter case
// exactly when their folded numbers are. The differential check
// (tests/differential) compares it with the level loop on generated cases;
// the families "random", "layered", "index" and "level2" aim at it.
#pragma once

#include "records/Inhibiteur.h"
#include "records/Liens.h"
#include "records/ListeInhibiteurs.h"
#include "records/ListeOrdonnee.h"
#include "records/Reaction.h"
#include "search/IndexTexte.h"
#include "search/TableHachee.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Recherche;

class RechercheIndexee {
public:
    explicit RechercheIndexee(Recherche& recherche);
    // Runs the level loop over the index.
    void executer();

private:
    Recherche& r_;
    // Whether anything reads the forward side of level 1: not at distance 3
    // with outputs, where the join (at every distance it makes) reads
    // forward level 0 and backward levels 0 and 1 alone, unless -stat
    // reports on the search. Unread, that side is not built: forward level
    // 1 and the forward inhibition list of level 1 stay empty, the forward
    // Metabolite records of level 0 products are not made; the inhibitions
    // lines that list would read are still read, for the same failures.
    bool entrees1Lues_ = true;
    int niveaux_ = 0; // levels searched on each side
    // The query's names, folded, for the validity test.
    EnsembleNumeros entreesRepliees_;
    EnsembleNumeros sortiesRepliees_;
    std::uint32_t inconnu_; // "?"
    // Name number -> position in metabolitesEntrees / metabolitesSorties,
    // and the reactions waiting to join the record at each position: they
    // join all at once at the end of each step (ranger), as a union.
    TableHachee<std::uint32_t, size_t> positionsEntrees_;
    TableHachee<std::uint32_t, size_t> positionsSorties_;
    std::vector<std::vector<Reaction*>> attenteEntrees_;
    std::vector<std::vector<Reaction*>> attenteSorties_;
    std::unique_ptr<LignesTexte> lignesReactions_;
    std::unique_ptr<IndexReactions> indexReactions_;
    std::unique_ptr<LignesTexte> lignesInhibitions_;
    std::unique_ptr<IndexInhibitions> indexInhibitions_;
    // The reaction of the line being read, read again for every line.
    Reaction lecture_;

    // What the links of level-1 reactions are made of, for one side: lists
    // of level-0 positions by folded name (for the union of the tables'
    // records that a handler's names match) and by table record (for the
    // handlers that follow the table's order).
    struct HachageListe {
        std::uint64_t operator()(const std::vector<std::uint32_t>& listes) const;
    };
    struct SourceLiens {
        std::shared_ptr<ListesNiveau0> listes = std::make_shared<ListesNiveau0>();
        TableHachee<std::uint32_t, std::uint32_t> parNomReplie;
        TableHachee<std::uint32_t, std::vector<std::uint32_t>> enregistrementsParNomReplie;
        // By the list ids of the union.
        TableHachee<std::vector<std::uint32_t>, std::shared_ptr<const RecetteLiens>, HachageListe> unions;
        // The same for a union of one list (most of them), by its id: one
        // read where the table takes three far apart.
        std::vector<std::shared_ptr<const RecetteLiens>> unionsSimples;
    };
    std::unique_ptr<SourceLiens> liensEntrees_;
    std::unique_ptr<SourceLiens> liensSorties_;

    // Per level: the forward inhibition list of the level by EC number, and
    // the first record of each folded name of the backward list of L-1.
    TableHachee<std::uint32_t, std::vector<Inhibiteur>> inhibitionsParEC_;
    // The inhibitor lists of the inhibited reactions of the level, built once
    // per EC number and qualifier and shared by all their reactions.
    struct InhibiteursDeLigne {
        ListeInhibiteurs memeContexte;
        ListeInhibiteurs autreContexte;
        std::shared_ptr<const RecetteLiens> liens;
    };
    TableHachee<std::uint64_t, InhibiteursDeLigne> inhibiteursParECContexte_;
    TableHachee<std::uint32_t, size_t> inhibiteurSortieParNom_;
    // The links that a record of that list gives, by its position there.
    TableHachee<std::uint64_t, std::shared_ptr<const RecetteLiens>> recettesInhibiteursSorties_;
    // Marks by name number, for the two sets of names of listesCompletees:
    // a number is in set e when marques_[e] holds the current mark there.
    std::vector<std::uint32_t> marques_[2];
    std::uint32_t marque_ = 0;
    // Empties both sets.
    void viderMarques();
    // True when the number is new to set e.
    bool marquer(int e, std::uint32_t numero);

    // The lines of each text, split once, when first needed.
    const LignesTexte& lignesReactions();
    const LignesTexte& lignesInhibitions();
    const IndexInhibitions& indexInhibitions();
    // The numbers of texts of the query: folded, or exact.
    static EnsembleNumeros numerosRepliesDe(const std::vector<std::string>& textes);

    void rechercheReactions(int L);
    void nomsDuNiveau(int L, EnsembleNumeros& entrees, EnsembleNumeros& sorties);
    void preparerInhibitions(int L);
    // The first pass: every line is parsed (so that the first unreadable
    // line ends the run whatever the query) and indexed; returns the lines
    // that some handler can take.
    std::vector<std::uint32_t> premierPassage();
    // Later passes: the lines that some handler can take, by the index.
    std::vector<std::uint32_t> passageIndexe(const EnsembleNumeros& entrees, const EnsembleNumeros& sorties);
    // Reads the lines (ascending numbers, all read once by the first pass)
    // whole and gives each to traiter(fields, reaction), in order. Their
    // names are looked up on all cores, a batch of lines at a time; the
    // names that no record holds yet are then made here, in text order.
    template <typename Traiter>
    void lireLignes(const std::vector<std::uint32_t>& lignes, Traiter& traiter);
    // Recherche::reactionValide, with the names compared by number.
    bool valide(const Reaction& r) const;

    // The two line handlers but for their side: nomsCote are the reaction's
    // substrates (forward) or products (backward).
    void rechercheReactionCote(int L, const Reaction& r, const ListeNoms& nomsCote,
                               const EnsembleNumeros& noms, SourceLiens* liens, ListeOrdonnee<Reaction>& niveau);
    void rechercheReactionsInhibees(int L, const ChampsLigne& champs, const Reaction& r,
                                    ListeOrdonnee<Reaction>& niveau);
    void rechercheReactionsProduisantInhibiteur(int L, const ChampsLigne& champs, const Reaction& r,
                                                ListeOrdonnee<Reaction>& niveau);
    void rechercheInhibitions(int L);
    // What rechercheInhibitions(L) reads, read for the same failures only,
    // where nothing reads the forward side of level L.
    void verifierInhibitions(int L);
    void rechercheInhibiteursSorties(int L);
    template <typename Prendre>
    std::vector<Inhibiteur> inhibitionsSelectionnees(const std::vector<std::uint32_t>& lignes, Prendre prendre);
    // enregistrer: whether the names of the records are recorded as
    // Metabolite records; only the next level reads them.
    void attacherInhibiteursSorties(std::vector<Reaction>& niveau, const std::vector<Inhibiteur>& liste,
                                    bool enregistrer);
    // The lists of r completed with the records of its EC number, as
    // ajoutInhibitions_S and ajoutInhibitions_NS would complete them.
    std::pair<ListeInhibiteurs, ListeInhibiteurs> listesCompletees(const Reaction& r,
                                                                   const std::vector<const Inhibiteur*>& inhibiteurs);

    void ajoutMetaboliteEntree(const Nom& nom, Reaction* r);
    void ajoutMetaboliteSortie(const Nom& nom, Reaction* r);
    // The waiting reactions join their records.
    void ranger();
    void preparerLiens(int L);
    std::shared_ptr<const RecetteLiens> recetteUnion(SourceLiens& source, const ListeNoms& noms);
    std::shared_ptr<const RecetteLiens> recetteSequence(const SourceLiens& source,
                                                        const std::vector<const Inhibiteur*>& inhibiteurs);
};
