// A name of the data: a metabolite, an enzyme, an EC number, a qualifier.
// Each text is held once per process, in a table, and every record that
// names it holds the same entry: two names are equal when their entries
// are, a name has a number by which tables are indexed, and the records
// stay small. Names order as their texts do (bytes as unsigned values, a
// prefix first), and read as a const std::string& wherever one is wanted.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class Nom {
public:
    struct Entree {
        std::string texte;
        std::uint32_t numero;
        // The number of the text as the comparisons that ignore letter case
        // see it (A-Z lowered, cut at a NUL byte): two names are equal
        // ignoring case exactly when their folded numbers are.
        std::uint32_t replie;
        // The first eight bytes of the text as a big-endian number, 0 past
        // its end: texts whose prefixes differ order as their prefixes do.
        std::uint64_t prefixe;
    };

    // The empty name.
    Nom() noexcept;
    explicit Nom(std::string_view texte);
    explicit Nom(const std::string& texte) : Nom(std::string_view(texte)) {}
    explicit Nom(const char* texte) : Nom(std::string_view(texte)) {}

    // The name of this text when some record already holds it, or false:
    // looking a text up never adds it to the table.
    static bool trouver(std::string_view texte, Nom& nom);

    // For a reader that looks texts up on several threads while no thread
    // creates a name, then makes the names on one thread: the hash of a
    // text, the entry of a text of that hash (nullptr when no record holds
    // it), the name of an entry that chercher gave, and the name of a text
    // of that hash (created when new, as Nom(texte) would).
    static std::uint64_t hacher(std::string_view texte);
    static const Entree* chercher(std::string_view texte, std::uint64_t hash);
    explicit Nom(const Entree* entree) noexcept : e_(entree) {}
    Nom(std::string_view texte, std::uint64_t hash);
    // Numbers are given from 0 in the order the texts first come.
    static std::uint32_t nombre();
    // The text of a number.
    static const std::string& texteDe(std::uint32_t numero);
    // Empties the table. Only a harness that runs many whole runs in one
    // process calls it, between two runs, when no name is held any more.
    static void recommencer();

    const std::string& texte() const noexcept { return e_->texte; }
    operator const std::string&() const noexcept { return e_->texte; }
    std::string_view vue() const noexcept { return e_->texte; }
    const char* c_str() const noexcept { return e_->texte.c_str(); }
    std::size_t size() const noexcept { return e_->texte.size(); }
    bool empty() const noexcept { return e_->texte.empty(); }
    std::uint32_t numero() const noexcept { return e_->numero; }
    std::uint32_t replie() const noexcept { return e_->replie; }
    int compare(const Nom& o) const noexcept
    {
        if (e_ == o.e_)
            return 0;
        if (e_->prefixe != o.e_->prefixe)
            return e_->prefixe < o.e_->prefixe ? -1 : 1;
        return e_->texte.compare(o.e_->texte);
    }

    friend bool operator==(const Nom& a, const Nom& b) noexcept { return a.e_ == b.e_; }
    friend bool operator==(const Nom& a, const std::string& b) noexcept { return a.e_->texte == b; }
    friend bool operator==(const Nom& a, const char* b) noexcept { return a.e_->texte == b; }
    friend std::strong_ordering operator<=>(const Nom& a, const Nom& b) noexcept
    {
        return a.compare(b) <=> 0;
    }

private:
    const Entree* e_;
};

// A set of name numbers (folded or exact), with their list in the order
// they came.
class EnsembleNumeros {
public:
    // True when the number is new to the set.
    bool ajouter(std::uint32_t numero);
    bool contient(std::uint32_t numero) const { return numero < presents_.size() && presents_[numero]; }
    const std::vector<std::uint32_t>& numeros() const { return numeros_; }

private:
    std::vector<std::uint32_t> numeros_;
    std::vector<char> presents_;
};

std::ostream& operator<<(std::ostream& flux, const Nom& nom);

// A list of names against a list of texts, element by element.
bool operator==(const std::vector<Nom>& a, const std::vector<std::string>& b);

template <>
struct std::hash<Nom> {
    std::size_t operator()(const Nom& n) const noexcept { return std::hash<std::uint32_t>()(n.numero()); }
};
