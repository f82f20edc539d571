#include "records/Nom.h"

#include <algorithm>
#include <deque>
#include <ostream>

namespace {

// The texts, each once, looked up in an open addressing table kept at most
// half full: a large reactions file holds hundreds of thousands of names,
// each met many times.
class Table {
public:
    Table() { recommencer(); }

    const Nom::Entree* trouver(std::string_view texte, std::size_t hash) const
    {
        const Case& c = cases_[place(texte, hash)];
        return c.entree;
    }

    const Nom::Entree* ajouter(std::string_view texte)
    {
        const std::size_t hash = std::hash<std::string_view>()(texte);
        const std::size_t k = place(texte, hash);
        if (cases_[k].entree != nullptr)
            return cases_[k].entree;
        Nom::Entree& e = entrees_.emplace_back(Nom::Entree{std::string(texte), numero(), 0});
        e.replie = e.numero;
        cases_[k] = Case{hash, &e};
        if (2 * entrees_.size() > cases_.size())
            agrandir();
        const std::string replie = plier(e.texte);
        if (replie != e.texte)
            e.replie = ajouter(replie)->numero;
        return &e;
    }

    std::uint32_t numero() const { return static_cast<std::uint32_t>(entrees_.size()); }
    const Nom::Entree* vide() const { return vide_; }

    void recommencer()
    {
        entrees_.clear();
        cases_.assign(1024, Case{});
        vide_ = ajouter(std::string_view());
    }

private:
    struct Case {
        std::size_t hash = 0;
        const Nom::Entree* entree = nullptr;
    };
    std::deque<Nom::Entree> entrees_;
    std::vector<Case> cases_;
    const Nom::Entree* vide_ = nullptr;

    std::size_t place(std::string_view texte, std::size_t hash) const
    {
        const std::size_t masque = cases_.size() - 1;
        std::size_t k = hash & masque;
        while (cases_[k].entree != nullptr && (cases_[k].hash != hash || cases_[k].entree->texte != texte))
            k = (k + 1) & masque;
        return k;
    }

    void agrandir()
    {
        std::vector<Case> anciennes(2 * cases_.size());
        anciennes.swap(cases_);
        const std::size_t masque = cases_.size() - 1;
        for (const Case& c : anciennes) {
            if (c.entree == nullptr)
                continue;
            std::size_t k = c.hash & masque;
            while (cases_[k].entree != nullptr)
                k = (k + 1) & masque;
            cases_[k] = c;
        }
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

bool Nom::trouver(std::string_view texte, Nom& nom)
{
    const Entree* e = table().trouver(texte, std::hash<std::string_view>()(texte));
    if (e == nullptr)
        return false;
    nom.e_ = e;
    return true;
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
