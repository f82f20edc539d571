// A hash table for the search's many small lookups by number: open
// addressing over one array of slots, the entries side by side in the order
// they came. A lookup touches a slot and, when the slot's hash matches, its
// entry: no node per entry, no allocation per insertion. Unlike TablePlate
// (records/), whose entries sit in its slots and which is never walked, its
// entries can be walked, in the order they came, so that a walk follows the
// data and never the hash.
#pragma once

#include "records/TablePlate.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// Numbers (name numbers, pairs of them, identities) hash as the flat table
// of the ordered lists hashes them.
struct HachageEntier {
    std::uint64_t operator()(std::uint64_t cle) const { return melanger(cle); }
};

template <typename Cle, typename Valeur, typename Hachage = HachageEntier>
class TableHachee {
public:
    using Entree = std::pair<Cle, Valeur>;

    // The value under the key, nullptr when there is none.
    Valeur* trouver(const Cle& cle)
    {
        if (entrees_.empty())
            return nullptr;
        const std::uint64_t h = Hachage()(cle);
        const size_t k = place(cle, h);
        return cases_[k] == 0 ? nullptr : &entrees_[(cases_[k] & 0xffffffffu) - 1].second;
    }
    const Valeur* trouver(const Cle& cle) const { return const_cast<TableHachee*>(this)->trouver(cle); }

    // The value under the key, made (Valeur{}) when there was none, and
    // whether it was made. The reference holds until the next insertion.
    std::pair<Valeur&, bool> inserer(const Cle& cle)
    {
        if (2 * (entrees_.size() + 1) > cases_.size())
            agrandir(std::max<size_t>(64, 2 * cases_.size()));
        const std::uint64_t h = Hachage()(cle);
        const size_t k = place(cle, h);
        if (cases_[k] != 0)
            return {entrees_[(cases_[k] & 0xffffffffu) - 1].second, false};
        entrees_.emplace_back(cle, Valeur{});
        cases_[k] = (h & 0xffffffff00000000ULL) | entrees_.size();
        return {entrees_.back().second, true};
    }
    Valeur& operator[](const Cle& cle) { return inserer(cle).first; }

    void vider()
    {
        entrees_.clear();
        cases_.assign(cases_.empty() ? 0 : 64, 0);
    }
    size_t size() const { return entrees_.size(); }
    bool empty() const { return entrees_.empty(); }
    // The entries in the order they came.
    typename std::vector<Entree>::iterator begin() { return entrees_.begin(); }
    typename std::vector<Entree>::iterator end() { return entrees_.end(); }
    typename std::vector<Entree>::const_iterator begin() const { return entrees_.begin(); }
    typename std::vector<Entree>::const_iterator end() const { return entrees_.end(); }

private:
    // A slot: the high half of the key's hash and the entry's position + 1;
    // 0 for a free slot. At most half the slots are used.
    std::vector<std::uint64_t> cases_;
    std::vector<Entree> entrees_;

    size_t place(const Cle& cle, std::uint64_t h) const
    {
        const size_t masque = cases_.size() - 1;
        for (size_t k = h & masque;; k = (k + 1) & masque) {
            const std::uint64_t c = cases_[k];
            if (c == 0 || ((c ^ h) >> 32 == 0 && entrees_[(c & 0xffffffffu) - 1].first == cle))
                return k;
        }
    }

    void agrandir(size_t taille)
    {
        cases_.assign(taille, 0);
        const size_t masque = taille - 1;
        for (size_t e = 0; e < entrees_.size(); ++e) {
            const std::uint64_t h = Hachage()(entrees_[e].first);
            size_t k = h & masque;
            while (cases_[k] != 0)
                k = (k + 1) & masque;
            cases_[k] = (h & 0xffffffff00000000ULL) | (e + 1);
        }
    }
};
