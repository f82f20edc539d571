// Ordered lists of reactions: the fast twin of the ordered insertion of
// insertReaction (fonctions.h), used by the fast search and processing.
//
// A list must end exactly as insertReaction leaves it: the same order, the
// same refusals, and the same in-place sorts of the name lists of the stored
// reactions that the insertion's comparisons sort. The list is held as runs
// of reactions with equal keys (EC number, qualifier, substrate count,
// product count) in key order. A reaction with other keys is never compared
// beyond its keys, so an insertion only walks the run of its own keys: it is
// refused when the first reaction of that run has the same names (each
// passed reaction was "less", so the one before the stop point is equal),
// and otherwise goes to the front of the run. The unit test of this class
// compares it with insertReaction on random sequences, side effects
// included; the differential families "random" and "layered" check it in
// whole runs.
#pragma once

#include "records/Reaction.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The keys but the product count: the runs of one group stand side by side
// in the list, ordered by product count.
struct CleGroupe {
    Nom numeroEC;
    Nom contexte;
    size_t substrats;

    bool operator==(const CleGroupe& o) const
    {
        return substrats == o.substrats && numeroEC == o.numeroEC && contexte == o.contexte;
    }
    // The order of the list: EC number, then qualifier (texts in byte order),
    // then substrate count.
    bool operator<(const CleGroupe& o) const;
};

struct HachageCleGroupe {
    size_t operator()(const CleGroupe& c) const;
};

// Element is Reaction (a level held by value) or Reaction* (the result list).
template <typename Element>
class ListeOrdonnee {
public:
    struct Serie {
        // The run, last first: a reaction enters a run at its front, here
        // at the end of the vector.
        std::vector<Element> elements;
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
    bool vide() const { return groupes_.empty(); }

    // Replaces the content by a list already in order (as insertReaction left it).
    void charger(const std::vector<Element>& liste);
    std::vector<Element> aplatir() const;
    std::vector<Element> aplatirEtVider();

private:
    // Runs by group, then by product count. Only a run of the same group can
    // stand just before a run in the list with the same EC number,
    // qualifier and substrate count, which is all that the insertion's
    // comparison with the reaction before the stop point can sort.
    std::unordered_map<CleGroupe, std::map<size_t, Serie>, HachageCleGroupe> groupes_;
    std::vector<const CleGroupe*> groupesTries() const;
    // The run where r goes, or null when r is refused.
    Serie* placer(Reaction& r);
    std::unordered_set<const Reaction*> adresses_; // addresses only
};

extern template class ListeOrdonnee<Reaction>;
extern template class ListeOrdonnee<Reaction*>;
