// Indexes of the loaded data texts, so that a level of the indexed search
// visits only the lines that can concern it, in the order of the text.
#pragma once

#include "records/fonctions.h"

#include <cstdint>
#include <string_view>
#include <vector>

class Reaction;

using Postings = std::vector<std::uint32_t>; // line numbers (0-based), ascending

// The lines of a text as getline reads them: separated by "\n", a last line
// without "\n" included when it is not empty.
class LignesTexte {
public:
    explicit LignesTexte(std::string_view texte);
    size_t taille() const { return debuts_.size() - 1; }
    std::string_view ligne(size_t k) const
    {
        return texte_.substr(debuts_[k], debuts_[k + 1] - debuts_[k] - 1);
    }

private:
    std::string_view texte_;
    // Where each line starts, then one past the end of the text as if it
    // ended with "\n".
    std::vector<size_t> debuts_;
};

// Line numbers by the number of a name (Nom::numero or Nom::replie).
class Index {
public:
    // Adds line k under the number, once.
    void ajouter(std::uint32_t numero, std::uint32_t k);
    // The lines under the number, none when there are none.
    const Postings& lignes(std::uint32_t numero) const;

private:
    std::vector<Postings> postings_;
};

// Lines of the reactions text by the names they hold, folded as the
// comparisons that ignore letter case see them (Nom::replie), and by EC
// number (exact, Nom::numero).
struct IndexReactions {
    // Which lookups a later level will make; only those are indexed.
    bool substrats = true;
    bool produits = true;
    bool jetons = true;
    bool numerosEC = true;

    Index parSubstrat;
    Index parProduit;
    Index parJetonProduit; // raw "-+-" pieces of the product column
    Index parEC;

    void ajouter(std::uint32_t k, const ChampsLigne& champs, const Reaction& r);
};

// Lines of the inhibitions text by EC number (column 0) and by inhibitor
// name (column 2), both exact (Nom::numero); a line without a column 2 has
// no name.
struct IndexInhibitions {
    Index parEC;
    Index parNom;

    explicit IndexInhibitions(const LignesTexte& lignes);
};
