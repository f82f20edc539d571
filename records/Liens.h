// The links of a level-1 reaction to the reactions of level 0 of its side,
// held as a recipe rather than a list of addresses: a hub metabolite would
// otherwise link tens of thousands of reactions to each of tens of thousands
// of others.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Reaction;

// Lists of positions in one level 0 (ascending position is ascending
// address), frozen when level 1 is searched.
struct ListesNiveau0 {
    Reaction* base = nullptr; // the first reaction of the level
    std::vector<std::vector<std::uint32_t>> listes;
};

struct RecetteLiens {
    // Held by every recipe made from it, so that it lives as long as they do.
    std::shared_ptr<const ListesNiveau0> source;
    // false: the union of the lists, in ascending address order, each
    // reaction once; true: the lists one after the other, repeats kept.
    bool sequence = false;
    std::vector<std::uint32_t> listes;

    std::vector<Reaction*> materialiser() const;
};
