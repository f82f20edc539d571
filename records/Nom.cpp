#include "records/Nom.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <ostream>
#include <thread>

namespace {

// The texts, each once, looked up in an open addressing table kept at most
// half full: a large reactions file holds hundreds of thousands of names,
// each met many times. A slot holds the high half of the text's hash and
// its entry's number + 1, so that a lookup touches little memory.
class Table {
public:
    Table() { recommencer(); }

    // Names are made on one thread only, the one that made the table: the
    // steps of the search that run on several threads only look names up
    // (trouver), and they are free of races only because of that.
    void verifierFil() const
    {
        assert(std::this_thread::get_id() == fil_ && "a name was made off the thread that holds the table of names");
    }

    const Nom::Entree* trouver(std::string_view texte) const { return trouver(texte, hacher(texte)); }

    const Nom::Entree* trouver(std::string_view texte, std::uint64_t hash) const
    {
        const std::uint64_t c = cases_[place(texte, hash)];
        return c == 0 ? nullptr : entrees_[(c & 0xffffffffu) - 1];
    }

    const Nom::Entree* ajouter(std::string_view texte) { return ajouter(texte, hacher(texte)); }

    const Nom::Entree* ajouter(std::string_view texte, std::uint64_t hash)
    {
        verifierFil();
        const std::size_t k = place(texte, hash);
        if (cases_[k] != 0)
            return entrees_[(cases_[k] & 0xffffffffu) - 1];
        Nom::Entree& e = stock_.emplace_back(Nom::Entree{std::string(texte), numero(), 0, prefixe(texte)});
        e.replie = e.numero;
        entrees_.push_back(&e);
        // The entry does not move, nor does its text: a view of it stays valid.
        vues_.push_back(e.texte);
        cases_[k] = (hash & 0xffffffff00000000ULL) | entrees_.size();
        if (2 * entrees_.size() > cases_.size())
            agrandir();
        const std::string replie = plier(e.texte);
        if (replie != e.texte)
            e.replie = ajouter(replie)->numero;
        return &e;
    }

    std::uint32_t numero() const { return static_cast<std::uint32_t>(entrees_.size()); }

    static std::uint64_t hacher(std::string_view texte)
    {
        const std::uint64_t h = std::hash<std::string_view>()(texte);
        // The high half tells texts apart in a slot; it must not be 0 there.
        return h | 0x100000000ULL;
    }
    const Nom::Entree* entree(std::uint32_t numero) const { return entrees_[numero]; }
    const Nom::Entree* vide() const { return vide_; }

    void recommencer()
    {
        stock_.clear();
        entrees_.clear();
        vues_.clear();
        cases_.assign(1024, 0);
        vide_ = ajouter(std::string_view());
    }

private:
    std::thread::id fil_ = std::this_thread::get_id();
    std::deque<Nom::Entree> stock_;
    std::vector<const Nom::Entree*> entrees_; // by number
    std::vector<std::string_view> vues_;      // by number
    std::vector<std::uint64_t> cases_;
    const Nom::Entree* vide_ = nullptr;

    std::size_t place(std::string_view texte, std::uint64_t hash) const
    {
        const std::size_t masque = cases_.size() - 1;
        std::size_t k = hash & masque;
        for (;; k = (k + 1) & masque) {
            const std::uint64_t c = cases_[k];
            if (c == 0)
                return k;
            if ((c >> 32) == (hash >> 32) && vues_[(c & 0xffffffffu) - 1] == texte)
                return k;
        }
    }

    void agrandir()
    {
        std::vector<std::uint64_t> anciennes(2 * cases_.size(), 0);
        anciennes.swap(cases_);
        const std::size_t masque = cases_.size() - 1;
        for (const std::uint64_t c : anciennes) {
            if (c == 0)
                continue;
            const std::string_view texte = vues_[(c & 0xffffffffu) - 1];
            std::size_t k = hacher(texte) & masque;
            while (cases_[k] != 0)
                k = (k + 1) & masque;
            cases_[k] = c;
        }
    }

    static std::uint64_t prefixe(std::string_view texte)
    {
        std::uint64_t p = 0;
        for (std::size_t k = 0; k < 8; ++k)
            p = (p << 8) | (k < texte.size() ? static_cast<unsigned char>(texte[k]) : 0u);
        return p;
    }

    // The text as the comparisons that ignore letter case see it.
    static std::string plier(const std::string& texte)
    {
        std::string replie(texte.c_str());
        for (char& c : replie)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return replie;
    }
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

Nom::Nom() noexcept : e_(table().vide()) {}

Nom::Nom(std::string_view texte) : e_(table().ajouter(texte)) {}

Nom::Nom(std::string_view texte, std::uint64_t hash) : e_(table().ajouter(texte, hash)) {}

std::uint64_t Nom::hacher(std::string_view texte)
{
    return Table::hacher(texte);
}

const Nom::Entree* Nom::chercher(std::string_view texte, std::uint64_t hash)
{
    return table().trouver(texte, hash);
}

bool Nom::trouver(std::string_view texte, Nom& nom)
{
    const Entree* e = table().trouver(texte);
    if (e == nullptr)
        return false;
    nom.e_ = e;
    return true;
}

const std::string& Nom::texteDe(std::uint32_t numero)
{
    return table().entree(numero)->texte;
}

std::uint32_t Nom::nombre()
{
    return table().numero();
}

void Nom::recommencer()
{
    table().recommencer();
}

bool EnsembleNumeros::ajouter(std::uint32_t numero)
{
    if (presents_.size() <= numero)
        presents_.resize(std::max<std::size_t>(numero + 1, 2 * presents_.size()), 0);
    if (presents_[numero])
        return false;
    presents_[numero] = 1;
    numeros_.push_back(numero);
    return true;
}

std::ostream& operator<<(std::ostream& flux, const Nom& nom)
{
    return flux << nom.texte();
}

bool operator==(const std::vector<Nom>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}
