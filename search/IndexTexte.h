// Indexes of the loaded data texts, so that a level visits only the lines
// that can concern it, in the order of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Reaction;

using Postings = std::vector<std::uint32_t>; // line numbers (0-based), ascending

// The lines of a text as getline reads them: separated by "\n", a last line
// without "\n" included when it is not empty.
class LignesTexte {
public:
    explicit LignesTexte(std::string_view texte);
    size_t taille() const { return debuts_.size(); }
    std::string_view ligne(size_t k) const;

private:
    std::string_view texte_;
    std::vector<size_t> debuts_;
    std::vector<size_t> fins_;
};

// Adds line k to the postings of key, once.
void ajouterPosting(std::unordered_map<std::string, Postings>& index, const std::string& cle, std::uint32_t k);

// Texts numbered in the order they first come, looked up in an open
// addressing table: a large reactions file holds hundreds of thousands of
// names, each met many times.
class Numerotation {
public:
    static constexpr std::uint32_t ABSENT = 0xffffffffu;
    // The number of texte, given to it when it is new.
    std::uint32_t numero(std::string_view texte);
    // The number of texte, or ABSENT.
    std::uint32_t trouver(std::string_view texte) const;
    size_t taille() const { return textes_.size(); }

private:
    std::vector<std::string> textes_;
    // Per slot: the text's hash in the high half and its number + 1 in the
    // low half (0 for a free slot); the size is a power of two.
    std::vector<std::uint64_t> table_;
    size_t case_(std::string_view texte, size_t hash) const;
};

// Lines of the reactions text by the names they hold (folded to lower case,
// as the case-insensitive tests compare them) and by EC number (exact).
struct IndexReactions {
    // Which lookups a later level will make; only those are indexed.
    bool substrats = true;
    bool produits = true;
    bool jetons = true;
    bool numerosEC = true;

    Numerotation noms; // folded names and product tokens
    Numerotation ecs;
    std::vector<Postings> parSubstrat;     // by name number
    std::vector<Postings> parProduit;      // by name number
    std::vector<Postings> parJetonProduit; // raw "-+-" pieces of the product column, by name number
    std::vector<Postings> parEC;           // by EC number

    void ajouter(std::uint32_t k, const std::vector<std::string>& champs, const Reaction& r);
    // The lines of a folded name (or of an EC number), none when unknown.
    const Postings& lignes(const std::vector<Postings>& index, const Numerotation& n, std::string_view cle) const;
};

// Lines of the inhibitions text by EC number (column 0) and by inhibitor
// name (column 2), both exact; a line without a column 2 has no name.
struct IndexInhibitions {
    std::unordered_map<std::string, Postings> parEC;
    std::unordered_map<std::string, Postings> parNom;

    explicit IndexInhibitions(const LignesTexte& lignes);
};
