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

// A fingerprint of a text: equal texts have equal fingerprints; rarely,
// two texts do too. empreinteRepliee is that of the text as the comparisons
// that ignore letter case see it (A-Z lowered).
std::uint64_t empreinteExacte(std::string_view texte);
std::uint64_t empreinteRepliee(std::string_view texte);

// Line numbers by fingerprint. A lookup gives every line of the text, and
// now and then a line of another text with the same fingerprint: the
// caller tests the lines it gets.
class IndexEmpreintes {
public:
    // Adds line k under the fingerprint, lines coming in ascending order.
    void ajouter(std::uint64_t empreinte, std::uint32_t k);
    const Postings& lignes(std::uint64_t empreinte) const;

private:
    std::vector<std::uint64_t> cles_; // open addressing, at most half full; 0 for a free slot
    std::vector<std::uint32_t> places_;
    std::vector<Postings> postings_;
    size_t place(std::uint64_t cle) const;
};

// Lines of the reactions text by the names they hold (folded), by their raw
// product tokens (folded) and by EC number (exact), all by fingerprint.
struct IndexReactions {
    // Which lookups a later level will make; only those are indexed.
    bool substrats = true;
    bool produits = true;
    bool jetons = true;
    bool numerosEC = true;

    IndexEmpreintes parSubstrat;
    IndexEmpreintes parProduit;
    IndexEmpreintes parJetonProduit; // raw "-+-" pieces of the product column
    IndexEmpreintes parEC;
};

// Lines of the inhibitions text by EC number (column 0) and by inhibitor
// name (column 2), both exact (Nom::numero); a line without a column 2 has
// no name.
struct IndexInhibitions {
    Index parEC;
    Index parNom;

    explicit IndexInhibitions(const LignesTexte& lignes);
};
