// A metabolite or inhibitor name with the reactions under which the search
// met it.
#pragma once

#include "records/Nom.h"

#include <initializer_list>
#include <set>
#include <vector>

class Reaction;

// The reactions recorded under a name: each once, in address order, held
// side by side (a hub name of a large search gathers tens of thousands).
class EnsembleReactions {
public:
    using value_type = Reaction*;
    using const_iterator = std::vector<Reaction*>::const_iterator;

    EnsembleReactions() = default;
    EnsembleReactions(std::initializer_list<Reaction*> reactions);

    void insert(Reaction* r);
    template <typename It>
    void insert(It debut, It fin)
    {
        std::vector<Reaction*> ajout(debut, fin);
        fusionner(ajout);
    }
    // Adds the reactions of ajout (any order, repeats allowed).
    void fusionner(std::vector<Reaction*>& ajout);

    const_iterator begin() const { return reactions_.begin(); }
    const_iterator end() const { return reactions_.end(); }
    size_t size() const { return reactions_.size(); }
    bool empty() const { return reactions_.empty(); }
    size_t count(Reaction* r) const;

    friend bool operator==(const EnsembleReactions& a, const EnsembleReactions& b) = default;
    friend bool operator==(const EnsembleReactions& a, const std::set<Reaction*>& b)
    {
        return std::vector<Reaction*>(b.begin(), b.end()) == a.reactions_;
    }

private:
    std::vector<Reaction*> reactions_; // ascending addresses
};

struct Metabolite {
    Nom nom;
    EnsembleReactions reactionsImpliquees; // ordered by address
};

// Merges m into v by exact name: the reactions of m join the record of the
// same name, or m is appended when there is none.
void ajoutMetabolite(std::vector<Metabolite>& v, const Metabolite& m);
