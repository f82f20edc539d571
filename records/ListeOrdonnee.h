// Ordered lists of reactions: the fast twin of the ordered insertion of
// insertReaction (fonctions.h), used by the fast search and processing.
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
// the front of the run. The unit test of this class compares it with
// insertReaction on random sequences, side effects included; the
// differential families "random" and "layered" check it in whole runs.
#pragma once

#include "records/Reaction.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Element is Reaction (a level held by value) or Reaction* (the result list).
template <typename Element>
class ListeOrdonnee {
public:
    ListeOrdonnee() = default;
    // A list that will hold at most capacite elements: room for them is
    // taken at once, so that the list never grows by copying itself (the
    // room not used is never touched, and costs no memory).
    explicit ListeOrdonnee(size_t capacite)
    {
        elements_.reserve(capacite);
        suivants_.reserve(capacite);
    }

    struct Serie {
        // The elements of the run are chained from its front (tete) to its
        // back (queue), the last one inserted first.
        std::uint32_t tete;
        std::uint32_t queue;
        // Grows with every insertion into the run (each one changes its first element).
        std::uint64_t version = 0;
    };

    // Inserts r (a copy, or its address), as insertReaction does; false when
    // r is refused as a repeat. For addresses, an address already in the
    // list is not inserted again and counts as true.
    bool inserer(Reaction& r);
    // The same for a reaction that the caller no longer needs: stored by move.
    bool inserer(Reaction&& r);
    bool contient(const Reaction* r) const { return adresses_.count(r) != 0; }
    // The run in which r would stand, or null.
    const Serie* serie(const Reaction& r) const;

    // Replaces the content by a list already in order (as insertReaction left it).
    void charger(const std::vector<Element>& liste);
    std::vector<Element> aplatir() const;
    std::vector<Element> aplatirEtVider();

private:
    // The four keys of a run.
    struct CleSerie {
        Nom numeroEC;
        Nom contexte;
        std::uint32_t substrats;
        std::uint32_t produits;
        bool operator==(const CleSerie& o) const = default;
        // The order of the list: EC number, then qualifier (texts in byte
        // order), then substrate count, then product count.
        bool operator<(const CleSerie& o) const;
    };
    struct HachageCleSerie {
        size_t operator()(const CleSerie& c) const;
    };
    static constexpr std::uint32_t AUCUN = 0xffffffffu;
    static CleSerie cleDe(const Reaction& r);

    std::vector<Element> elements_;      // in the order they came
    std::vector<std::uint32_t> suivants_; // per element, the next one of its run
    std::unordered_map<CleSerie, Serie, HachageCleSerie> series_;
    std::unordered_set<const Reaction*> adresses_; // addresses only

    // The run where r goes, or null when r is refused.
    Serie* placer(Reaction& r);
    void ajouterDevant(Serie& s, Element&& e);
    // The places of the elements in list order.
    std::vector<std::uint32_t> ordre() const;
};

extern template class ListeOrdonnee<Reaction>;
extern template class ListeOrdonnee<Reaction*>;
