/*
 * Holds the reactions recorded under a name as a vector of addresses, sorted and without repeats,
 * and merges metabolite records by name. A single address is found by binary search and inserted
 * in place; a batch is sorted, stripped of repeats, then merged with the present set in one linear
 * pass.
 */
#include "records/Metabolite.h"

#include <algorithm>
#include <functional>

EnsembleReactions::EnsembleReactions(std::initializer_list<Reaction*> reactions)
{
    std::vector<Reaction*> ajout(reactions);
    fusionner(ajout);
}

void EnsembleReactions::insert(Reaction* r)
{
    const auto place = std::lower_bound(reactions_.begin(), reactions_.end(), r, std::less<Reaction*>());
    // lower_bound stops at the first address not below r, so an equal one could only stand there.
    if (place == reactions_.end() || *place != r)
        reactions_.insert(place, r);
}

void EnsembleReactions::fusionner(std::vector<Reaction*>& ajout)
{
    if (ajout.empty())
        return;
    std::sort(ajout.begin(), ajout.end(), std::less<Reaction*>());
    // set_union keeps as many copies as the longer of the two ranges holds, so repeats within
    // ajout must go first.
    ajout.erase(std::unique(ajout.begin(), ajout.end()), ajout.end());
    std::vector<Reaction*> union_;
    union_.reserve(reactions_.size() + ajout.size());
    std::set_union(reactions_.begin(), reactions_.end(), ajout.begin(), ajout.end(), std::back_inserter(union_),
                   std::less<Reaction*>());
    reactions_ = std::move(union_);
}

size_t EnsembleReactions::count(Reaction* r) const
{
    return std::binary_search(reactions_.begin(), reactions_.end(), r, std::less<Reaction*>()) ? 1 : 0;
}

void ajoutMetabolite(std::vector<Metabolite>& v, const Metabolite& m)
{
    for (Metabolite& present : v) {
        // The first record of the same name takes the reactions; none is added.
        if (present.nom == m.nom) {
            present.reactionsImpliquees.insert(m.reactionsImpliquees.begin(), m.reactionsImpliquees.end());
            return;
        }
    }
    v.push_back(m);
}
