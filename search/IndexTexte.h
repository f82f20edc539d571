// Indexes of the loaded data texts, so that a level of the indexed search
// visits only the lines that can concern it, in the order of the text.
#pragma once

#include "records/fonctions.h"

#include <cstdint>
#include <functional>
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

// An IndexEmpreintes in parts by the high bits of the fingerprint, built
// part by part on all cores from what slices of the text gave.
class IndexParties {
public:
    static constexpr size_t PARTIES = 16;
    using Paires = std::vector<std::pair<std::uint64_t, std::uint32_t>>; // fingerprint, line

    // What one slice of the text gives, by part.
    struct Ajouts {
        Paires parties[PARTIES];
        void ajouter(std::uint64_t empreinte, std::uint32_t k) { parties[partie(empreinte)].emplace_back(empreinte, k); }
    };

    // Adds what the slices gave (slices in text order, lines ascending in
    // each), and empties them.
    void construire(const std::vector<Ajouts*>& tranches);
    const Postings& lignes(std::uint64_t empreinte) const { return parties_[partie(empreinte)].lignes(empreinte); }

private:
    IndexEmpreintes parties_[PARTIES];
    static size_t partie(std::uint64_t empreinte) { return static_cast<size_t>(empreinte >> 60); }
};

// Lines of the reactions text by the names they hold (folded), by their raw
// product tokens (folded) and by EC number (exact), all by fingerprint.
struct IndexReactions {
    // Which lookups a later level will make; only those are indexed.
    bool substrats = true;
    bool produits = true;
    bool jetons = true;
    bool numerosEC = true;

    IndexParties parSubstrat;
    IndexParties parProduit;
    IndexParties parJetonProduit; // raw "-+-" pieces of the product column
    IndexParties parEC;
};

// Lines of the inhibitions text by EC number (column 0) and by inhibitor
// name (column 2), both exact, by fingerprint; a line without a column 2 has
// no name. Built on all cores: reading a line creates no name.
struct IndexInhibitions {
    IndexParties parEC;
    IndexParties parNom;

    explicit IndexInhibitions(const LignesTexte& lignes);
    // The lines whose column (0 or 2) is the text of one of the names
    // (Nom numbers), ascending, each once.
    std::vector<std::uint32_t> lignesDe(const LignesTexte& lignes, size_t colonne,
                                        const std::vector<std::uint32_t>& numeros) const;
};

// Calls travail(i, debut, fin) for the slices i of [0, n), parTranche items
// each, on all cores; returns once all are done. travail must create no Nom
// and write only what belongs to its slice. When a slice throws, no slice
// starts after it, and once the slices under way have ended, the first
// exception thrown goes on from here.
void enTranches(size_t n, size_t parTranche, const std::function<void(size_t, size_t, size_t)>& travail);
