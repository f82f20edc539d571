// Ordered lists of reactions: the fast twin of the ordered insertion of
// insertReaction (insertReaction.h), used by the fast search and processing.
//
// A list must end exactly as insertReaction leaves it: the same order, the
// same refusals, and the same in-place sorts of the name lists of the stored
// reactions that the insertion's comparisons sort. The list is held as runs
// of reactions with equal keys (EC number, qualifier, substrate count,
// product count), kept in key order only when the list is flattened. A
// reaction with other keys is never compared beyond its keys, so an
// insertion only walks the run of its own keys: it is refused when the
// first reaction of that run has the same names (each passed reaction was
// "less", so the one before the stop point is equal), and otherwise goes to
// the front of the run. The runs of one EC number, qualifier and
// substrate count are chained and found through one flat table entry, which
// also gives the run before r's in the list (the one whose last reaction
// the insertion's comparisons sort). Flattening puts the runs in order by
// the ranks of their texts, each distinct text compared once. The unit test
// of this class compares it with insertReaction on random sequences, side
// effects included; the differential families "random" and "layered" check
// it in whole runs.
#pragma once

#include "records/Reaction.h"
#include "records/TablePlate.h"

#include <cstdint>
#include <vector>

// Element is Reaction (a level held by value) or Reaction* (the result list).
template <typename Element>
class ListeOrdonnee {
public:
    ListeOrdonnee() = default;
    // Room for n elements in all, taken at once: the room not used is never
    // touched and costs no memory, but it costs address space, which a
    // limit on it (ulimit -v) counts; n is best a close bound.
    void reserver(size_t n)
    {
        elements_.reserve(n);
        suivants_.reserve(n);
    }

    struct Serie {
        // The elements of the run are chained from its front (tete) to its
        // back (queue), the last one inserted first.
        std::uint32_t tete;
        std::uint32_t queue;
        // Grows with every insertion into the run (each one changes its first element).
        std::uint64_t version = 0;
        // The runs of one EC number, qualifier and substrate count are
        // chained from the last one made: the product count of this run,
        // and the next run of the chain.
        std::uint32_t produits = 0;
        std::uint32_t voisine = 0xffffffffu;
    };
    // Runs are numbered from 0 in the order they are made; a number stays
    // the same run until the list is loaded or emptied.
    static constexpr std::uint32_t AUCUN = 0xffffffffu;

    // Inserts r (a copy, or its address), as insertReaction does; false when
    // r is refused as a repeat. For addresses, an address already in the
    // list is not inserted again and counts as true.
    bool inserer(Reaction& r);
    // The same for a reaction that the caller no longer needs: stored by move.
    bool inserer(Reaction&& r);
    bool contient(const Reaction* r) const { return adresses_.contient(r); }
    // The number of the run in which r would stand, or AUCUN.
    std::uint32_t serie(const Reaction& r) const;
    const Serie& serie(std::uint32_t numero) const { return series_[numero]; }

    // Replaces the content by a list already in order (as insertReaction left it).
    void charger(const std::vector<Element>& liste);
    std::vector<Element> aplatir() const;
    // The same, the elements moved out; the list returned has at most twice
    // the room it needs (room reserved beyond that is given back).
    std::vector<Element> aplatirEtVider();

private:
    // The four keys of a run.
    struct CleSerie {
        Nom numeroEC;
        Nom contexte;
        std::uint32_t substrats;
        std::uint32_t produits;
        bool operator==(const CleSerie& o) const = default;
    };
    // The keys of a chain of runs: all but the product count, names by
    // number.
    struct CleChaine {
        std::uint32_t numeroEC;
        std::uint32_t contexte;
        std::uint32_t substrats;
        bool operator==(const CleChaine& o) const = default;
    };
    struct HachageCleChaine {
        std::uint64_t operator()(const CleChaine& c) const noexcept;
        // No name has this number: the table of names would not fit in memory.
        static constexpr CleChaine vide() noexcept { return {AUCUN, AUCUN, AUCUN}; }
    };
    static CleSerie cleDe(const Reaction& r);
    static CleChaine chaineDe(const CleSerie& cle);

    std::vector<Element> elements_;      // in the order they came
    std::vector<std::uint32_t> suivants_; // per element, the next one of its run
    // Per run number, its keys and its chain.
    std::vector<CleSerie> cles_;
    std::vector<Serie> series_;
    // The last run made of each chain, by the keys of the chain.
    TablePlate<CleChaine, std::uint32_t, HachageCleChaine> chaines_;
    EnsemblePlat<const Reaction*, HachageAdresse> adresses_;        // addresses only

    // The run of these keys, made when new; precedente gets the run of the
    // chain with the largest product count below cle's, or AUCUN.
    std::uint32_t numeroDe(const CleSerie& cle, std::uint32_t& precedente);
    // The run where r goes, or null when r is refused.
    Serie* placer(Reaction& r);
    void ajouterDevant(Serie& s, Element&& e);
    // The places of the elements in list order: runs by EC number, then
    // qualifier (texts in byte order), then substrate count, then product
    // count.
    std::vector<std::uint32_t> ordre() const;
};

extern template class ListeOrdonnee<Reaction>;
extern template class ListeOrdonnee<Reaction*>;
